#include "native/src/start/start_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "core/base/version.h"
#include "core/diag/program_folders.h"
#include "core/diag/utc_text.h"

namespace kova::start_records_detail {

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  // A stale temporary file from a failed save is replaced, never followed.
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return fail(fmt::format("cannot write {}: {}", path.string(), std::strerror(errno)),
                ErrorKind::io);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return fail(fmt::format("cannot write {}: {}", path.string(), std::strerror(err)),
                  ErrorKind::io);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    return fail(fmt::format("cannot write {}: {}", path.string(), std::strerror(err)),
                ErrorKind::io);
  }
  return {};
}

std::filesystem::path in_local_folder(const char* name) {
  auto folder = local_program_folder();
  return folder.empty() ? folder : folder / name;
}

}  // namespace kova::start_records_detail

namespace kova {

std::filesystem::path start_json_path() {
  return start_records_detail::in_local_folder("start.json");
}

std::filesystem::path render_json_path() {
  return start_records_detail::in_local_folder("render.json");
}

std::filesystem::path kova_tmp_path(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  if (target.has_extension()) {
    tmp.replace_extension(".kova-tmp");
  } else {
    tmp += ".kova-tmp";
  }
  return tmp;
}

Result<void> save_via_temp_file(const std::filesystem::path& target, std::string_view bytes) {
  const auto tmp = kova_tmp_path(target);
  if (auto written = start_records_detail::write_new_file(tmp, bytes); !written) return written;
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return fail(fmt::format("cannot replace {}: {}", target.string(), std::strerror(err)),
                ErrorKind::io);
  }
  return {};
}

std::string start_record_json(int64_t at_ms, bool ok, uint32_t pid, bool software) {
  return fmt::format(R"({{"at_ms":{},"ok":{},"pid":{},"software":{},"version":"{}"}})",
                     at_ms < 0 ? 0 : at_ms, ok, pid, software, kVersion);
}

void write_start_record(bool ok, bool software) {
  // local_program_folder() makes the folder when it is missing.
  const auto path = start_json_path();
  if (path.empty()) return;
  (void)save_via_temp_file(
      path, start_record_json(utc_now_ms(), ok, static_cast<uint32_t>(::getpid()), software));
}

}  // namespace kova
