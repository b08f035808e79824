#include "platform/instance_guard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/test_home.h"

namespace kova {
namespace {

using test_support::TestHome;
namespace fs = std::filesystem;

// A private runtime folder inside the test home.
InstancePaths runtime_paths(const TestHome& home) {
  fs::path run = home.root() / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::owner_all);
  TestHome::set("XDG_RUNTIME_DIR", run.string());
  return instance_paths().value();
}

TEST(InstanceGuard, PathsPreferAPrivateRuntimeFolder) {
  TestHome home;
  InstancePaths p = runtime_paths(home);
  EXPECT_EQ(p.lock_file, home.root() / "run/kova-terminal-main-window.lock");
  EXPECT_EQ(p.socket_file, home.root() / "run/kova-terminal-main-window.sock");

  // A runtime folder open to others, a relative one, or none: the local
  // program folder instead.
  for (const char* how : {"open", "relative", "unset"}) {
    SCOPED_TRACE(how);
    if (std::string(how) == "open") {
      fs::permissions(home.root() / "run", fs::perms::owner_all | fs::perms::others_exec);
    } else if (std::string(how) == "relative") {
      TestHome::set("XDG_RUNTIME_DIR", "run");
    } else {
      TestHome::unset("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(instance_paths()->lock_file,
              home.root() / ".local/state/kova-terminal/kova-terminal-main-window.lock");
  }
  TestHome::unset("HOME");
  EXPECT_FALSE(instance_paths());
}

TEST(InstanceGuard, OnlyOneHolderAtATime) {
  TestHome home;
  InstancePaths p = runtime_paths(home);
  auto first = InstanceGuard::try_claim(p);
  ASSERT_TRUE(first && *first);
  struct stat st {};
  ASSERT_EQ(::stat(p.lock_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(instance_lock_holder(p), static_cast<uint32_t>(::getpid()));

  auto second = InstanceGuard::try_claim(p);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);

  first->reset();
  EXPECT_EQ(instance_lock_holder(p), std::nullopt);
  auto third = InstanceGuard::try_claim(p);
  ASSERT_TRUE(third && *third);
}

TEST(InstanceGuard, ProgramsStartedByTheHolderDoNotInheritTheLock) {
  TestHome home;
  InstancePaths p = runtime_paths(home);
  auto guard = InstanceGuard::try_claim(p);
  ASSERT_TRUE(guard && *guard);

  // Start a program that keeps running until its input closes.
  int in[2], exec_seen[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(exec_seen, O_CLOEXEC), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(in[0], 0);
    ::execl("/bin/cat", "cat", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(exec_seen[1]);
  // The close-on-exec pipe reads end-of-file once the child has exec'd.
  char c;
  EXPECT_EQ(::read(exec_seen[0], &c, 1), 0);
  ::close(exec_seen[0]);
  guard->reset();
  // Were the descriptor inherited, the running child would still hold the lock.
  auto again = InstanceGuard::try_claim(p);
  EXPECT_TRUE(again && *again);
  ::close(in[1]);
  ::waitpid(child, nullptr, 0);
}

TEST(InstanceGuard, LaterCopyAsksTheHolder) {
  TestHome home;
  InstancePaths p = runtime_paths(home);

  // Nobody listening: no answer, no error.
  EXPECT_FALSE(ask_running_copy(p, FrontRequest::ask, 100));

  auto guard = InstanceGuard::try_claim(p);
  ASSERT_TRUE(guard && *guard);
  std::mutex mu;
  std::vector<FrontRequest> seen;
  ASSERT_TRUE((*guard)->start_answerer([&](FrontRequest r) {
    std::lock_guard lock(mu);
    seen.push_back(r);
    return r == FrontRequest::bring_to_front ? 2 : 1;
  }));
  struct stat st {};
  ASSERT_EQ(::stat(p.socket_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto front = ask_running_copy(p, FrontRequest::bring_to_front);
  ASSERT_TRUE(front);
  EXPECT_EQ(front->pid, static_cast<uint32_t>(::getpid()));
  EXPECT_EQ(front->windows, 2);
  EXPECT_EQ(ask_running_copy(p, FrontRequest::ask)->windows, 1);

  // A malformed request gets no answer and does not stop the answerer.
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, p.socket_file.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char junk[] = "GET / HTTP/1.1\r\n\r\n";
    ASSERT_GT(::send(fd, junk, sizeof junk - 1, 0), 0);
    char c;
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0) << "closed without an answer";
    ::close(fd);
  }
  EXPECT_EQ(ask_running_copy(p, FrontRequest::ask)->windows, 1);
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(seen, (std::vector<FrontRequest>{FrontRequest::bring_to_front, FrontRequest::ask,
                                               FrontRequest::ask}));
  }

  // A handler that throws answers "no window".
  ASSERT_TRUE((*guard)->start_answerer([](FrontRequest) -> int { throw std::runtime_error("window thread gone"); }));
  EXPECT_EQ(ask_running_copy(p, FrontRequest::bring_to_front)->windows, 0);

  (*guard)->stop_answerer();
  EXPECT_FALSE(fs::exists(p.socket_file));
  EXPECT_FALSE(ask_running_copy(p, FrontRequest::ask, 100));
}

TEST(InstanceGuard, StaleSocketOfACrashedCopyIsReplaced) {
  TestHome home;
  InstancePaths p = runtime_paths(home);
  {
    // A socket file nobody listens on any more.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, p.socket_file.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  EXPECT_FALSE(ask_running_copy(p, FrontRequest::ask, 100));
  auto guard = InstanceGuard::try_claim(p);
  ASSERT_TRUE(guard && *guard);
  ASSERT_TRUE((*guard)->start_answerer([](FrontRequest) { return 1; }));
  EXPECT_EQ(ask_running_copy(p, FrontRequest::ask)->windows, 1);
}

TEST(InstanceGuard, ProcessWideSlot) {
  TestHome home;
  InstancePaths p = runtime_paths(home);
  EXPECT_FALSE(holds_single_instance());
  EXPECT_FALSE(start_instance_answerer([](FrontRequest) { return 1; }));
  ASSERT_EQ(claim_single_instance().value(), InstanceClaim::first_copy);
  EXPECT_EQ(claim_single_instance().value(), InstanceClaim::first_copy);
  EXPECT_TRUE(holds_single_instance());
  EXPECT_EQ(instance_lock_holder(), static_cast<uint32_t>(::getpid()));
  // Started before the window exists, told about it later.
  ASSERT_TRUE(start_instance_answerer([](FrontRequest) { return 0; }));
  EXPECT_EQ(ask_running_copy(FrontRequest::bring_to_front)->windows, 0);
  ASSERT_TRUE(set_instance_front_handler([](FrontRequest) { return 3; }));
  EXPECT_EQ(ask_running_copy(FrontRequest::bring_to_front)->windows, 3);

  // Another process sees the lock taken.
  pid_t child = ::fork();
  if (child == 0) {
    auto other = InstanceGuard::try_claim(p);
    ::_exit(other && !*other ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  release_single_instance();
  EXPECT_FALSE(holds_single_instance());
  EXPECT_FALSE(set_instance_front_handler([](FrontRequest) { return 1; }));
  EXPECT_FALSE(fs::exists(p.socket_file));
  EXPECT_EQ(instance_lock_holder(), std::nullopt);
  release_single_instance();
}

// A clock whose waits do not block and that runs a step at a given wait.
class SteppedClock final : public Clock {
 public:
  int64_t wall_us() const override { return mono_ns_ / 1000; }
  int64_t monotonic_ns() const override { return mono_ns_; }
  void sleep_ms(int64_t ms) override {
    mono_ns_ += ms * 1'000'000;
    ++sleeps;
    if (sleeps == step_at && step) step();
  }
  int sleeps = 0;
  int step_at = 0;
  std::function<void()> step;

 private:
  int64_t mono_ns_ = 1'000'000'000;
};

// Two copies started together: the one that lost the lock must never take
// the winner for a copy without a window while the winner is still opening.
TEST(InstanceGuard, DoubleStartWaitsForTheWindowThenBringsItForward) {
  TestHome home;
  InstancePaths p = runtime_paths(home);
  ASSERT_EQ(claim_single_instance().value(), InstanceClaim::first_copy);

  // The lock is hardly held, no window exists yet: the answer is "starting".
  auto early = ask_running_copy(FrontRequest::bring_to_front, 500);
  ASSERT_TRUE(early);
  EXPECT_TRUE(early->starting);
  EXPECT_EQ(early->windows, 0);
  EXPECT_EQ(early->pid, static_cast<uint32_t>(::getpid()));

  // The later copy keeps asking; the window comes at the third wait, and the
  // one request that reaches it brings it forward.
  std::mutex mu;
  std::vector<FrontRequest> seen;
  SteppedClock clock;
  clock.step_at = 3;
  clock.step = [&] {
    ASSERT_TRUE(start_instance_answerer([&](FrontRequest r) {
      std::lock_guard lock(mu);
      seen.push_back(r);
      return 1;
    }));
  };
  auto brought = wait_for_running_copy(p, FrontRequest::bring_to_front, clock);
  ASSERT_TRUE(brought);
  EXPECT_FALSE(brought->starting);
  EXPECT_EQ(brought->windows, 1);
  EXPECT_EQ(clock.sleeps, 3);
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(seen, std::vector<FrontRequest>{FrontRequest::bring_to_front});
  }

  // A copy that stays in its start is waited for up to the limit, and still
  // reported as starting, not as a copy without a window.
  ASSERT_TRUE(set_instance_front_handler([](FrontRequest) { return kStillStarting; }));
  SteppedClock slow;
  auto still = wait_for_running_copy(p, FrontRequest::bring_to_front, slow, {.starting_ms = 2'000, .poll_ms = 500});
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->starting);
  EXPECT_EQ(slow.sleeps, 4);
  release_single_instance();

  // A lock holder that never answers is given up after the grace; a free
  // lock at once.
  auto silent = InstanceGuard::try_claim(p);
  ASSERT_TRUE(silent && *silent);
  SteppedClock grace;
  EXPECT_FALSE(wait_for_running_copy(p, FrontRequest::ask, grace, {.unanswered_ms = 1'000, .poll_ms = 250}));
  EXPECT_EQ(grace.sleeps, 4);
  silent->reset();
  SteppedClock none;
  EXPECT_FALSE(wait_for_running_copy(p, FrontRequest::ask, none));
  EXPECT_EQ(none.sleeps, 0);
}

}  // namespace
}  // namespace kova
