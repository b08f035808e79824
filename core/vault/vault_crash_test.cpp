// Crash safety: a child journals the synthetic stream and is killed with
// SIGKILL at random moments; every batch it acknowledged more than one write
// interval plus one write before the kill must come back with the same
// figures, and nothing else may.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "core/tape/tape_test_util.h"
#include "core/vault/crash_child/synthetic_stream.h"
#include "core/vault/vault_open.h"
#include "core/vault/vault_test_support.h"

namespace kova::vault {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kIntervalMs = 100;
// What one write may take on a busy machine, beyond the interval.
constexpr int kWriteSlackMs = 1000;

fs::path child_program() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "vault_crash_child";
}

struct ChildRun {
  std::vector<Clock::time_point> acks;  // by batch number
  Clock::time_point killed;
};

ChildRun run_and_kill(const fs::path& root, int kill_after_ms) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const std::string program = child_program().string(), folder = root.string(),
                    interval = std::to_string(kIntervalMs);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(program.c_str(), program.c_str(), folder.c_str(), interval.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  ChildRun run;
  std::mutex mu;
  std::thread reader([&] {
    FILE* f = ::fdopen(out[0], "r");
    char line[64];
    while (std::fgets(line, sizeof line, f)) {
      std::lock_guard g(mu);
      run.acks.push_back(Clock::now());
    }
    std::fclose(f);
  });
  // Start the clock at the first acknowledgement (the child has opened).
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard g(mu);
      if (!run.acks.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms));
  {
    std::lock_guard g(mu);
    run.killed = Clock::now();
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  reader.join();
  return run;
}

class VaultCrashTest : public testing::VaultFolderTest {};

TEST_F(VaultCrashTest, EveryBatchAcknowledgedBeforeTheLastWriteComesBack) {
  ASSERT_TRUE(fs::exists(child_program()));
  std::mt19937 rng(20260309);
  for (int round = 0; round < 5; ++round) {
    const int kill_after = std::uniform_int_distribution<int>(200, 2600)(rng);
    SCOPED_TRACE("killed after " + std::to_string(kill_after) + " ms");
    fs::remove_all(root_);
    const ChildRun run = run_and_kill(root_, kill_after);
    ASSERT_FALSE(run.acks.empty());
    const auto safe_before =
        run.killed - std::chrono::milliseconds(kIntervalMs + kWriteSlackMs);
    size_t must_have = 0;
    while (must_have < run.acks.size() && run.acks[must_have] < safe_before) ++must_have;

    tape::TapeContext ctx(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    VaultOptions o;
    o.fixed_day = crash::kDay;
    o.root = root_;
    o.protector = std::make_shared<testing::TestProtector>();
    o.member_tag = crash::kMemberTag;
    o.start_writer = false;
    const VaultOpenReport report = open_day_vault(ctx, o);
    ASSERT_FALSE(report.refusal) << *report.refusal;
    ASSERT_EQ(report.prints_replayed % crash::kBatchPrints, 0u);
    const size_t replayed = report.prints_replayed / crash::kBatchPrints;
    EXPECT_GE(replayed, must_have);
    EXPECT_LE(replayed, run.acks.size() + 1);

    tape::TapeContext reference(std::make_shared<tape::TapeStore>(tape::kLiveTapeBudget));
    for (size_t i = 0; i < replayed; ++i) {
      const auto batch = crash::synthetic_batch(static_cast<int>(i));
      tape::start_tape_day(reference, "tape:all", batch, {}, 0);
    }
    EXPECT_EQ(testing::tape_digest(*ctx.store), testing::tape_digest(*reference.store));
  }
}

}  // namespace
}  // namespace kova::vault
