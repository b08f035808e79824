#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

#include "core/text/utf8.h"

namespace kova {
namespace atomic_file_detail {

std::string system_text(int err) { return std::generic_category().message(err); }

tl::unexpected<Error> io_failure(std::string_view what, const std::filesystem::path& path,
                                 int err) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += system_text(err);
  return fail(std::move(text), err == ENOENT ? ErrorKind::not_found : ErrorKind::io);
}

// Writes to the same temporary file must not interleave: one mutex per stripe
// of temporary paths.
std::mutex& temp_path_lock(const std::filesystem::path& tmp) {
  static std::array<std::mutex, 16> locks;
  return locks[std::hash<std::string>{}(tmp.string()) % locks.size()];
}

// Creates the folder and the missing folders above it, each 0700. Failures
// are left for the file creation to report.
void make_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return;
  make_folders(folder.parent_path() == folder ? std::filesystem::path() : folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

void sync_folder(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems refuse to flush a folder; the rename itself has happened.
  (void)::fsync(fd);
  ::close(fd);
}

// Creates `tmp` new, writes all bytes and flushes them. On failure the partial
// temporary file is removed.
Result<void> write_temp_file(const std::filesystem::path& tmp, std::string_view bytes,
                             unsigned mode) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(tmp.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0 && errno == EEXIST) {
    // A temporary file left behind by an earlier failed write.
    ::unlink(tmp.c_str());
    fd = ::open(tmp.c_str(), flags, static_cast<mode_t>(mode));
  }
  if (fd < 0) return io_failure("cannot create", tmp, errno);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  int err = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      err = EIO;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return io_failure("cannot write", tmp, err);
  }
  return {};
}

Result<void> move_into_place(const std::filesystem::path& tmp, const std::filesystem::path& path) {
  if (::rename(tmp.c_str(), path.c_str()) != 0) return io_failure("cannot replace", path, errno);
  sync_folder(path);
  return {};
}

// Writes a companion through its own temporary name ("alerts.bak.tmp"), so it
// never shares one with the main file's writes.
bool write_companion_copy(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  if (!write_temp_file(tmp, bytes, 0600)) return false;
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  sync_folder(target);
  return true;
}

}  // namespace atomic_file_detail

std::filesystem::path companion_path(const std::filesystem::path& path,
                                     std::string_view extension) {
  std::filesystem::path out = path;
  out.replace_extension(std::string(extension));
  return out;
}

namespace atomic_file_detail {

// Writes the new bytes beside the file, then moves them into place; between
// the two, a previous file that `keep_previous` (when given) accepts is copied
// to the ".bak" companion.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                          const std::function<bool(std::string_view)>* keep_previous,
                          AtomicWriteOptions options) {
  make_folders(path.parent_path());
  const std::filesystem::path tmp = companion_path(path, "tmp");
  std::lock_guard<std::mutex> hold(temp_path_lock(tmp));
  if (auto written = write_temp_file(tmp, bytes, options.mode); !written) return written;
  if (keep_previous && *keep_previous) {
    if (Result<std::string> previous = read_file_bytes(path);
        previous && (*keep_previous)(*previous))
      write_companion_copy(companion_path(path, "bak"), *previous);
  }
  return move_into_place(tmp, path);
}

}  // namespace atomic_file_detail

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                               AtomicWriteOptions options) {
  return atomic_file_detail::replace_file(path, bytes, nullptr, options);
}

Result<void> write_file_keeping_backup(const std::filesystem::path& path, std::string_view bytes,
                                       const std::function<bool(std::string_view)>& keep_previous,
                                       AtomicWriteOptions options) {
  return atomic_file_detail::replace_file(path, bytes, &keep_previous, options);
}

Result<std::string> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes) {
  namespace d = atomic_file_detail;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return d::io_failure("cannot open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return d::io_failure("cannot read", path, err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return d::io_failure("cannot read", path, EISDIR);
  }
  std::string out;
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return d::io_failure("cannot read", path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (max_bytes != 0 && out.size() > max_bytes) {
      ::close(fd);
      return fail("file larger than " + std::to_string(max_bytes) + " bytes: " + path.string(),
                  ErrorKind::limit);
    }
  }
  ::close(fd);
  return out;
}

bool bytes_are_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Char ch = utf8_char_at(bytes, i);
    // A byte that starts no valid sequence reads as one replacement character.
    if (ch.len == 1 && static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    i += ch.len;
  }
  return true;
}

bool set_aside_bad_file(const std::filesystem::path& path, SetAside how) {
  // The bytes are always copied into a new private file: a rename would keep
  // the damaged file's permissions, or move a link instead of the content.
  Result<std::string> bytes = read_file_bytes(path);
  if (!bytes || !atomic_file_detail::write_companion_copy(companion_path(path, "bad"), *bytes))
    return false;
  if (how == SetAside::move) {
    // Removes a link itself, never the file it names.
    if (::unlink(path.c_str()) != 0) return false;
    atomic_file_detail::sync_folder(path);
  }
  return true;
}

}  // namespace kova
