#include "core/diag/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kova::log_file_detail {

// Writes the whole buffer, retrying short writes and interruptions.
void write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// The log folder is private to the user, like the program folder above it.
void make_log_folder(const std::filesystem::path& log) {
  const auto folder = log.parent_path();
  if (folder.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  std::filesystem::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
}

int open_for_append(const std::filesystem::path& log) {
  int fd;
  do {
    fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void rotate_when_larger(const std::filesystem::path& log, uint64_t max_bytes) {
  struct stat st {};
  if (::stat(log.c_str(), &st) != 0) return;
  if (static_cast<uint64_t>(st.st_size) <= max_bytes) return;
  std::error_code ec;
  std::filesystem::rename(log, kova::old_generation_path(log), ec);
}

}  // namespace kova::log_file_detail

namespace kova {

std::filesystem::path old_generation_path(const std::filesystem::path& log) {
  std::filesystem::path out = log;
  if (log.extension() == ".log") {
    out.replace_extension(".old.log");
  } else {
    out += ".old";
  }
  return out;
}

void append_log_line(const std::filesystem::path& log, uint64_t max_bytes, std::string_view line) {
  if (log.empty()) return;
  log_file_detail::make_log_folder(log);
  log_file_detail::rotate_when_larger(log, max_bytes);
  const int fd = log_file_detail::open_for_append(log);
  if (fd < 0) return;
  log_file_detail::write_all(fd, line);
  ::close(fd);
}

HeldLogFile::~HeldLogFile() { close(); }

void HeldLogFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool HeldLogFile::open(const std::filesystem::path& path) {
  log_file_detail::make_log_folder(path);
  fd_ = log_file_detail::open_for_append(path);
  if (fd_ < 0) return false;
  path_ = path;
  struct stat st {};
  written_ = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

void HeldLogFile::append(const std::filesystem::path& path, uint64_t max_bytes,
                         std::string_view line) {
  if (path.empty()) return;
  if (fd_ >= 0 && path != path_) close();
  // The size is checked before a write to a file already held: a file left
  // large by an earlier run takes this line and is rotated on the next one.
  const bool held = fd_ >= 0;
  if (!held && !open(path)) return;
  if (held && written_ > max_bytes) {
    close();
    std::error_code ec;
    std::filesystem::rename(path, old_generation_path(path), ec);
    if (!open(path)) return;
  }
  log_file_detail::write_all(fd_, line);
  written_ += line.size();
}

}  // namespace kova
