#include "platform/process.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/test_home.h"

namespace kova {
namespace {

using test_support::TestHome;

// A forked copy of this test program that waits, without sleeping, until the
// test closes its pipe or signals it.
class ChildCopy {
 public:
  enum class Term { default_action, blocked };
  explicit ChildCopy(Term term = Term::default_action) {
    int ready[2];
    if (::pipe(hold_) != 0 || ::pipe(ready) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(hold_[1]);
      ::close(ready[0]);
      if (term == Term::blocked) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, nullptr);
      }
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(hold_[0], &c, 1);
      ::_exit(0);
    }
    ::close(hold_[0]);
    ::close(ready[1]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
  }
  ~ChildCopy() {
    ::close(hold_[1]);
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  uint32_t pid() const { return static_cast<uint32_t>(pid_); }
  int reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }
  bool still_running() {
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
  }

 private:
  int hold_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool reaped_ = false;
};

std::optional<RunningCopy> find_copy(const std::vector<RunningCopy>& copies, uint32_t pid) {
  for (const RunningCopy& c : copies)
    if (c.pid == pid) return c;
  return std::nullopt;
}

TEST(Process, OwnPathAndSystemVersion) {
  const std::string path = own_exe_path();
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(path.ends_with("/platform_tests")) << path;
  EXPECT_TRUE(std::regex_match(windows_version_text(), std::regex(R"(Linux \S+ \(\S+\))"))) << windows_version_text();
}

TEST(Process, MainPidText) {
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"4242", 4242u},        {" 4242\n", 4242u},      {"+4242", 4242u},     {"\t+17\r\n", 17u},
      {"4294967295", 4294967295u},
      {"", std::nullopt},     {"  \n", std::nullopt},  {"-4242", std::nullopt}, {"4242a", std::nullopt},
      {"4294967296", std::nullopt}, {"++1", std::nullopt}, {"+", std::nullopt},  {"12 34", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_main_pid(text), expected);
  }
  TestHome home;
  EXPECT_EQ(read_main_pid(), std::nullopt);
  std::ofstream(*local_program_dir() / "main.pid") << " 4242\n";
  EXPECT_EQ(read_main_pid(), 4242u);
}

TEST(Process, MainPidIsWrittenPrivateAndNeverThroughALink) {
  namespace fs = std::filesystem;
  TestHome home;
  const fs::path dir = *local_program_dir();
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep me";
  fs::permissions(victim, fs::perms(0644));
  fs::create_symlink(victim, dir / "main.pid");
  const mode_t old_mask = ::umask(022);  // the usual umask, which once gave 0644
  ASSERT_TRUE(write_main_pid(4242));
  ASSERT_TRUE(write_main_pid(31337));
  ::umask(old_mask);
  EXPECT_EQ(read_main_pid(), 31337u);
  EXPECT_FALSE(fs::is_symlink(dir / "main.pid"));
  EXPECT_EQ(fs::status(dir / "main.pid").permissions() & fs::perms::all, fs::perms(0600));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all, fs::perms(0644));
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
}

TEST(Process, ListsOtherCopiesWithTheirMarks) {
  ChildCopy child;
  auto copies = running_copies({});
  EXPECT_FALSE(find_copy(copies, static_cast<uint32_t>(::getpid()))) << "the own process is never listed";
  auto c = find_copy(copies, child.pid());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->image_path, own_exe_path());
  EXPECT_TRUE(c->background);
  EXPECT_NE(c->start_ticks, 0u);
  EXPECT_NEAR(static_cast<double>(c->started_ms), static_cast<double>(system_clock().wall_ms()), 120'000.0);

  EXPECT_FALSE(find_copy(running_copies({.main_pid = child.pid()}), child.pid())->background);
  EXPECT_FALSE(find_copy(running_copies({.lock_holder = child.pid()}), child.pid())->background);
  EXPECT_TRUE(find_copy(running_copies({.main_pid = child.pid() + 1}), child.pid())->background);
}

TEST(Process, EndCopyEndsTheListedProcessOnly) {
  ChildCopy child;
  RunningCopy c = *find_copy(running_copies({}), child.pid());

  // The same pid with another start time is another process: not signalled.
  RunningCopy stale = c;
  stale.start_ticks += 1;
  EXPECT_EQ(end_copy(stale, 0).value(), EndOutcome::already_gone);
  EXPECT_TRUE(child.still_running());

  EXPECT_EQ(end_copy(c).value(), EndOutcome::ended);
  // Ended but not yet reaped: no longer listed.
  EXPECT_FALSE(find_copy(running_copies({}), child.pid()));
  int status = child.reap();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(end_copy(c).value(), EndOutcome::already_gone);
}

TEST(Process, EndCopyReportsACopyThatKeepsRunning) {
  ChildCopy child(ChildCopy::Term::blocked);
  RunningCopy c = *find_copy(running_copies({}), child.pid());
  EXPECT_EQ(end_copy(c, 0).value(), EndOutcome::still_running);
  EXPECT_TRUE(child.still_running());

  RunningCopy self;
  self.pid = static_cast<uint32_t>(::getpid());
  EXPECT_EQ(end_copy(self).error().text, "refusing to end this process itself");
}

}  // namespace
}  // namespace kova
