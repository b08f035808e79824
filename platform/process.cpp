#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/folders.h"
#include "platform/instance_guard.h"

namespace kova {
namespace process_detail {

constexpr std::string_view kDeletedMark = " (deleted)";

std::optional<std::string> read_link(const std::string& path) {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  // An upgraded or removed binary shows as "<path> (deleted)".
  if (buf.size() > kDeletedMark.size() && buf.ends_with(kDeletedMark)) buf.resize(buf.size() - kDeletedMark.size());
  return buf;
}

std::optional<std::string> read_small_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string_view file_name_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Field 22 of /proc/<pid>/stat (start time in clock ticks since boot). The
// command name in field 2 may hold blanks and parentheses, so fields are
// counted from the last ')'.
std::optional<uint64_t> start_ticks_of(uint32_t pid) {
  auto text = read_small_file(fmt::format("/proc/{}/stat", pid));
  if (!text) return std::nullopt;
  size_t close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text->substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
    if (i == 3 && field == "Z") return std::nullopt;  // a zombie runs nothing
  }
  uint64_t ticks = 0;
  auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  if (ec != std::errc() || p != field.data() + field.size()) return std::nullopt;
  return ticks;
}

// The effective user id of a process (second number of the "Uid:" line).
std::optional<uint32_t> effective_uid_of(uint32_t pid) {
  auto text = read_small_file(fmt::format("/proc/{}/status", pid));
  if (!text) return std::nullopt;
  size_t at = text->find("\nUid:");
  if (at == std::string::npos) return std::nullopt;
  std::istringstream line(text->substr(at + 5));
  uint32_t real = 0, effective = 0;
  if (!(line >> real >> effective)) return std::nullopt;
  return effective;
}

// System boot time in seconds since 1970 ("btime" of /proc/stat).
std::optional<int64_t> boot_time_s() {
  auto text = read_small_file("/proc/stat");
  if (!text) return std::nullopt;
  size_t at = text->find("\nbtime ");
  if (at == std::string::npos) return std::nullopt;
  return std::strtoll(text->c_str() + at + 7, nullptr, 10);
}

int pidfd_open(uint32_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)); }

int pidfd_send_signal(int fd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

int64_t monotonic_ms_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace process_detail

std::string own_exe_path() {
  auto path = process_detail::read_link("/proc/self/exe");
  return path ? *path : std::string("kova-terminal");
}

std::string windows_version_text() {
  struct utsname u {};
  if (::uname(&u) != 0) return "Linux (version unknown)";
  return fmt::format("Linux {} ({})", u.release, u.machine);
}

std::optional<uint32_t> parse_main_pid(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<uint32_t> read_main_pid() {
  auto dir = local_program_dir();
  if (!dir) return std::nullopt;
  auto text = process_detail::read_small_file((*dir / "main.pid").string());
  if (!text) return std::nullopt;
  return parse_main_pid(*text);
}

Result<void> write_main_pid(uint32_t pid) {
  auto dir = local_program_dir();
  if (!dir) return tl::unexpected(dir.error());
  const std::filesystem::path path = *dir / "main.pid";
  // A name of its own per process: two copies starting together never share it.
  const std::filesystem::path tmp = *dir / fmt::format("main.pid.{}.tmp", ::getpid());
  const std::string text = std::to_string(pid);
  auto failed = [&](int err) {
    ::unlink(tmp.c_str());
    return fail(fmt::format("cannot write {}: {}", path.string(), std::strerror(err)), ErrorKind::io);
  };
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failed(errno);
  size_t put = 0;
  int err = 0;
  while (put < text.size()) {
    const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    put += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return failed(err);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return failed(errno);
  return {};
}

std::vector<RunningCopy> running_copies(const MainCopyMarks& marks) {
  using namespace process_detail;
  std::vector<RunningCopy> out;
  const std::string own = own_exe_path();
  const std::string_view own_name = file_name_of(own);
  const uint32_t own_pid = static_cast<uint32_t>(::getpid());
  const uint32_t own_uid = static_cast<uint32_t>(::geteuid());
  const long hz = ::sysconf(_SC_CLK_TCK);
  const std::optional<int64_t> boot_s = boot_time_s();

  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (dirent* e = ::readdir(proc)) {
    uint32_t pid = 0;
    std::string_view name(e->d_name);
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || p != name.data() + name.size() || pid == own_pid) continue;
    // Another user's process is not ours to list (root can read their links).
    if (effective_uid_of(pid) != own_uid) continue;
    auto image = read_link(fmt::format("/proc/{}/exe", pid));
    if (!image || file_name_of(*image) != own_name) continue;
    auto ticks = start_ticks_of(pid);
    if (!ticks) continue;  // ended meanwhile, or a zombie
    RunningCopy c;
    c.image_path = *image;
    c.pid = pid;
    c.start_ticks = *ticks;
    if (boot_s && hz > 0) c.started_ms = *boot_s * 1000 + static_cast<int64_t>(*ticks * 1000 / static_cast<uint64_t>(hz));
    c.background = pid != marks.main_pid && pid != marks.lock_holder;
    out.push_back(std::move(c));
  }
  ::closedir(proc);
  std::sort(out.begin(), out.end(), [](const RunningCopy& a, const RunningCopy& b) { return a.pid < b.pid; });
  return out;
}

std::vector<RunningCopy> running_copy_pid() {
  MainCopyMarks marks;
  marks.main_pid = read_main_pid();
  marks.lock_holder = instance_lock_holder();
  return running_copies(marks);
}

Result<EndOutcome> end_copy(const RunningCopy& copy, int timeout_ms) {
  using namespace process_detail;
  if (copy.pid == 0 || copy.pid == static_cast<uint32_t>(::getpid()))
    return fail("refusing to end this process itself", ErrorKind::refused);
  int fd = pidfd_open(copy.pid);
  if (fd < 0) {
    if (errno == ESRCH) return EndOutcome::already_gone;
    return fail(fmt::format("cannot open process {}: {}", copy.pid, std::strerror(errno)), ErrorKind::io);
  }
  // The pidfd now pins one process. If that is no longer the process that
  // was listed (the pid was reused), its start time differs: leave it alone.
  if (copy.start_ticks != 0 && start_ticks_of(copy.pid) != copy.start_ticks) {
    ::close(fd);
    return EndOutcome::already_gone;
  }
  if (pidfd_send_signal(fd, SIGTERM) != 0) {
    int err = errno;
    ::close(fd);
    if (err == ESRCH) return EndOutcome::already_gone;
    return fail(fmt::format("cannot signal process {}: {}", copy.pid, std::strerror(err)), ErrorKind::refused);
  }
  const int64_t deadline = monotonic_ms_now() + std::max(timeout_ms, 0);
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    int64_t left = std::max<int64_t>(deadline - monotonic_ms_now(), 0);
    int n = ::poll(&pfd, 1, static_cast<int>(left));
    if (n > 0) {
      ::close(fd);
      return EndOutcome::ended;
    }
    if (n == 0) {
      ::close(fd);
      return EndOutcome::still_running;
    }
    if (errno != EINTR) {
      int err = errno;
      ::close(fd);
      return fail(fmt::format("cannot wait for process {}: {}", copy.pid, std::strerror(err)), ErrorKind::io);
    }
  }
}

}  // namespace kova
