#include "platform/instance_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "platform/clock.h"
#include "platform/folders.h"

namespace kova {
namespace instance_guard_detail {

constexpr const char* kLockName = "kova-terminal-main-window.lock";
constexpr const char* kSocketName = "kova-terminal-main-window.sock";
constexpr std::string_view kProtocol = "kova-terminal 1 ";
constexpr size_t kMaxLine = 64;
// How long the answerer waits for a connected copy to send its request.
constexpr int kRequestWaitMs = 1000;

int64_t monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// $XDG_RUNTIME_DIR when it is absolute, a folder, ours and private, as the
// base directory rules require; otherwise nothing.
std::optional<std::filesystem::path> usable_runtime_dir() {
  const char* v = std::getenv("XDG_RUNTIME_DIR");
  if (!v || v[0] != '/') return std::nullopt;
  struct stat st {};
  if (::stat(v, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  return std::filesystem::path(v);
}

bool fill_socket_address(const std::filesystem::path& p, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = p.string();
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

// Reads one line of at most kMaxLine bytes before the deadline.
std::optional<std::string> read_line(int fd, int64_t deadline_ms) {
  std::string line;
  char buf[kMaxLine];
  for (;;) {
    int64_t left = deadline_ms - monotonic_ms();
    if (left <= 0) return std::nullopt;
    pollfd pfd{fd, POLLIN, 0};
    int n = ::poll(&pfd, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    ssize_t got = ::recv(fd, buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    line.append(buf, static_cast<size_t>(got));
    size_t nl = line.find('\n');
    if (nl != std::string::npos) {
      line.resize(nl);
      return line;
    }
    if (line.size() > kMaxLine) return std::nullopt;
  }
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::optional<ucred> peer_of(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return cred;
}

constexpr std::string_view kStartingLine = "kova-terminal 1 starting";

// The window count of an answer line; kStillStarting for "starting".
std::optional<int> parse_windows(std::string_view line) {
  if (line == kStartingLine) return kStillStarting;
  constexpr std::string_view kPrefix = "kova-terminal 1 windows ";
  if (!line.starts_with(kPrefix)) return std::nullopt;
  line.remove_prefix(kPrefix.size());
  if (line.empty() || line.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace instance_guard_detail

struct InstanceGuard::State {
  InstancePaths paths;
  int lock_fd = -1;
  int listen_fd = -1;
  int wake_pipe[2] = {-1, -1};
  std::thread answerer;
  std::mutex handler_mu;
  FrontHandler handler;

  ~State() {
    bool listening = listen_fd >= 0;
    stop();
    // The socket goes before the lock, so it never removes a later holder's.
    if (listening) ::unlink(paths.socket_file.c_str());
    if (lock_fd >= 0) ::close(lock_fd);  // releases the flock
  }

  void stop() {
    if (answerer.joinable()) {
      char c = 0;
      (void)!::write(wake_pipe[1], &c, 1);
      answerer.join();
    }
    for (int* fd : {&listen_fd, &wake_pipe[0], &wake_pipe[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  void serve() {
    using namespace instance_guard_detail;
    pthread_setname_np(pthread_self(), "kova-instance");
    for (;;) {
      pollfd pfds[2] = {{listen_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
      int n = ::poll(pfds, 2, -1);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (pfds[1].revents) return;
      if (!(pfds[0].revents & POLLIN)) continue;
      int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      FrontHandler current;
      {
        std::lock_guard lock(handler_mu);
        current = handler;
      }
      answer_one(client, current);
      ::close(client);
    }
  }

  static void answer_one(int client, const FrontHandler& handler) {
    using namespace instance_guard_detail;
    auto cred = peer_of(client);
    if (!cred || cred->uid != ::geteuid()) return;  // only this user's copies are answered
    auto line = read_line(client, monotonic_ms() + kRequestWaitMs);
    if (!line) return;
    FrontRequest request;
    if (*line == "kova-terminal 1 ask")
      request = FrontRequest::ask;
    else if (*line == "kova-terminal 1 front")
      request = FrontRequest::bring_to_front;
    else
      return;
    // Until the terminal hands over a handler it is starting: saying so keeps
    // a copy started at the same moment from offering to end this one.
    int windows = kStillStarting;
    try {
      if (handler) windows = handler(request);
    } catch (...) {
      windows = 0;
    }
    if (windows < 0) {
      send_all(client, fmt::format("{}\n", kStartingLine));
      return;
    }
    if (windows > 999'999) windows = 999'999;
    send_all(client, fmt::format("kova-terminal 1 windows {}\n", windows));
  }
};

InstanceGuard::InstanceGuard(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceGuard::InstanceGuard(InstanceGuard&&) noexcept = default;
InstanceGuard& InstanceGuard::operator=(InstanceGuard&&) noexcept = default;
InstanceGuard::~InstanceGuard() = default;

const InstancePaths& InstanceGuard::paths() const { return state_->paths; }

Result<InstancePaths> instance_paths() {
  using namespace instance_guard_detail;
  std::filesystem::path dir;
  if (auto runtime = usable_runtime_dir()) {
    dir = *runtime;
  } else {
    auto local = local_program_dir();
    if (!local) return tl::unexpected(local.error());
    dir = *local;
  }
  return InstancePaths{dir / kLockName, dir / kSocketName};
}

Result<std::optional<InstanceGuard>> InstanceGuard::try_claim(const InstancePaths& paths) {
  // Close-on-exec: a copy started again from here must not inherit the lock.
  int fd = ::open(paths.lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return fail(fmt::format("cannot open the instance lock {}: {}", paths.lock_file.string(), std::strerror(errno)),
                ErrorKind::io);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::optional<InstanceGuard>();
    return fail(fmt::format("cannot lock {}: {}", paths.lock_file.string(), std::strerror(err)), ErrorKind::io);
  }
  auto state = std::make_unique<State>();
  state->paths = paths;
  state->lock_fd = fd;
  return std::optional<InstanceGuard>(InstanceGuard(std::move(state)));
}

Result<void> InstanceGuard::start_answerer(FrontHandler handler) {
  using namespace instance_guard_detail;
  State& s = *state_;
  if (s.answerer.joinable()) {
    set_front_handler(std::move(handler));
    return {};
  }
  s.stop();
  sockaddr_un addr{};
  if (!fill_socket_address(s.paths.socket_file, addr))
    return fail(fmt::format("the instance socket path {} is too long", s.paths.socket_file.string()), ErrorKind::io);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(fmt::format("cannot make the instance socket: {}", std::strerror(errno)), ErrorKind::io);
  // Holding the lock makes this the only copy that binds here, so a socket
  // file left by a copy that crashed can be removed safely.
  ::unlink(s.paths.socket_file.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    std::string err = fmt::format("cannot listen on {}: {}", s.paths.socket_file.string(), std::strerror(errno));
    ::close(fd);
    return fail(std::move(err), ErrorKind::io);
  }
  ::chmod(s.paths.socket_file.c_str(), 0600);
  if (::pipe2(s.wake_pipe, O_CLOEXEC) != 0) {
    ::close(fd);
    return fail(fmt::format("cannot make a pipe: {}", std::strerror(errno)), ErrorKind::io);
  }
  s.listen_fd = fd;
  set_front_handler(std::move(handler));
  try {
    s.answerer = std::thread([&s] { s.serve(); });
  } catch (const std::system_error& e) {
    s.stop();
    return fail(fmt::format("cannot start the instance answerer: {}", e.what()));
  }
  return {};
}

void InstanceGuard::set_front_handler(FrontHandler handler) {
  std::lock_guard lock(state_->handler_mu);
  state_->handler = std::move(handler);
}

void InstanceGuard::stop_answerer() {
  if (!state_) return;
  bool was_listening = state_->listen_fd >= 0;
  state_->stop();
  if (was_listening) ::unlink(state_->paths.socket_file.c_str());
}

std::optional<CopyAnswer> ask_running_copy(const InstancePaths& paths, FrontRequest request, int timeout_ms) {
  using namespace instance_guard_detail;
  sockaddr_un addr{};
  if (!fill_socket_address(paths.socket_file, addr)) return std::nullopt;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<CopyAnswer> answer;
  // A local connect completes at once or fails at once (no server, stale file).
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    auto cred = peer_of(fd);
    const int64_t deadline = monotonic_ms() + timeout_ms;
    if (cred && cred->uid == ::geteuid() &&
        send_all(fd, request == FrontRequest::ask ? "kova-terminal 1 ask\n" : "kova-terminal 1 front\n")) {
      if (auto line = read_line(fd, deadline)) {
        if (auto windows = parse_windows(*line))
          answer = *windows == kStillStarting ? CopyAnswer{static_cast<uint32_t>(cred->pid), 0, true}
                                              : CopyAnswer{static_cast<uint32_t>(cred->pid), *windows, false};
      }
    }
  }
  ::close(fd);
  return answer;
}

std::optional<uint32_t> instance_lock_holder(const InstancePaths& paths) {
  struct stat st {};
  if (::stat(paths.lock_file.c_str(), &st) != 0) return std::nullopt;
  // Lines look like "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10952804 0 EOF";
  // waiters are marked "->" and skipped.
  const std::string want = fmt::format("{:02x}:{:02x}:{}", major(st.st_dev), minor(st.st_dev), st.st_ino);
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream f(line);
    std::string num, kind, mode, access, pid, dev;
    if (!(f >> num >> kind)) continue;
    if (kind == "->") continue;
    if (kind != "FLOCK" || !(f >> mode >> access >> pid >> dev)) continue;
    if (dev != want) continue;
    char* end = nullptr;
    unsigned long v = std::strtoul(pid.c_str(), &end, 10);
    if (end && *end == '\0' && v > 0 && v <= 0xffffffffUL) return static_cast<uint32_t>(v);
  }
  return std::nullopt;
}

std::optional<CopyAnswer> wait_for_running_copy(const InstancePaths& paths, FrontRequest request, Clock& clock,
                                                const CopyWait& wait) {
  const int64_t start = clock.monotonic_ms();
  for (;;) {
    std::optional<CopyAnswer> answer = ask_running_copy(paths, request, wait.answer_timeout_ms);
    const int64_t waited = clock.monotonic_ms() - start;
    if (answer && !answer->starting) return answer;
    if (answer && waited >= wait.starting_ms) return answer;
    // Nobody answers: a holder whose answerer is a moment from listening is
    // worth a few more questions, a free lock or a silent holder is not.
    if (!answer && (waited >= wait.unanswered_ms || !instance_lock_holder(paths))) return std::nullopt;
    clock.sleep_ms(wait.poll_ms);
  }
}

namespace instance_guard_detail {

std::mutex& slot_lock() {
  static std::mutex m;
  return m;
}
std::optional<InstanceGuard>& slot() {
  static std::optional<InstanceGuard> g;
  return g;
}

}  // namespace instance_guard_detail

Result<InstanceClaim> claim_single_instance() {
  using namespace instance_guard_detail;
  std::lock_guard lock(slot_lock());
  if (slot()) return InstanceClaim::first_copy;
  auto paths = instance_paths();
  if (!paths) return tl::unexpected(paths.error());
  auto guard = InstanceGuard::try_claim(*paths);
  if (!guard) return tl::unexpected(guard.error());
  if (!*guard) return InstanceClaim::another_copy_runs;
  slot() = std::move(*guard);
  (void)slot()->start_answerer(nullptr);
  return InstanceClaim::first_copy;
}

Result<void> start_instance_answerer(FrontHandler handler) {
  using namespace instance_guard_detail;
  std::lock_guard lock(slot_lock());
  if (!slot()) return fail("the single-instance lock is not held");
  return slot()->start_answerer(std::move(handler));
}

Result<void> set_instance_front_handler(FrontHandler handler) {
  using namespace instance_guard_detail;
  std::lock_guard lock(slot_lock());
  if (!slot()) return fail("the single-instance lock is not held");
  slot()->set_front_handler(std::move(handler));
  return {};
}

void release_single_instance() {
  using namespace instance_guard_detail;
  std::lock_guard lock(slot_lock());
  if (slot()) slot()->stop_answerer();
  slot().reset();
}

bool holds_single_instance() {
  using namespace instance_guard_detail;
  std::lock_guard lock(slot_lock());
  return slot().has_value();
}

std::optional<CopyAnswer> ask_running_copy(FrontRequest request, int timeout_ms) {
  auto paths = instance_paths();
  if (!paths) return std::nullopt;
  return ask_running_copy(*paths, request, timeout_ms);
}

std::optional<uint32_t> instance_lock_holder() {
  auto paths = instance_paths();
  if (!paths) return std::nullopt;
  return instance_lock_holder(*paths);
}

std::optional<CopyAnswer> wait_for_running_copy(FrontRequest request, const CopyWait& wait) {
  auto paths = instance_paths();
  if (!paths) return std::nullopt;
  return wait_for_running_copy(*paths, request, system_clock(), wait);
}

}  // namespace kova
