#include "core/replay/checkpoints.h"

#include <gtest/gtest.h>

#include "core/tape/journal.h"
#include "core/tape/tape_test_util.h"
#include "core/vault/vault_test_support.h"

namespace kova::replay {
namespace {

using tape::testing::feed_print;
using tape::testing::kEpochUs;
using tape::testing::kMinuteUs;

constexpr int64_t kTen = kEpochUs / 1000 + 10 * 3'600'000;  // 10:00 New York

class CheckpointTest : public ::testing::Test {
 public:
  void prints(const std::string& ticker, int minute, int count) {
    std::vector<tape::FeedPrint> v;
    for (int i = 0; i < count; ++i) v.push_back(feed_print(ticker, minute * kMinuteUs + i, 100 + i % 5));
    tape::testing::ingest(*ctx, v);
  }
  std::unique_ptr<tape::TapeContext> ctx = tape::testing::make_context(tape::kReplayTapeBudget);
  ManualClock clock;
  CheckpointList list;
};

TEST_F(CheckpointTest, ARestoreBringsTheSavedTapeBackWithHigherRevisions) {
  tape::note_server_run(*ctx, "run-1");
  prints("SPX", 600, 50);
  save_replay_checkpoint(list, *ctx, "2026-03-09", 1, kTen, clock);
  const std::string saved = vault::testing::tape_digest(*ctx->store);
  const uint64_t spx_revision = tape::tape_ticker_entry(*ctx->store, "SPX")->revision.load();

  prints("SPX", 601, 30);  // late rows land beside the shared chunks, never in them
  prints("QQQ", 602, 10);
  tape::note_server_run(*ctx, "run-2");
  {
    std::lock_guard g(ctx->store->event_lock);
    ctx->store->tape_event_seq = 900;
  }
  const uint64_t now_revision = tape::tape_ticker_entry(*ctx->store, "SPX")->revision.load();
  ASSERT_GT(now_revision, spx_revision);

  std::optional<uint64_t> answered;
  auto minute = restore_replay_checkpoint(list, *ctx, "2026-03-09", kTen + 30'000, clock,
                                          [&](std::optional<uint64_t> m) { answered = m; });
  EXPECT_EQ(minute, 1u);
  EXPECT_EQ(answered, 1u);
  EXPECT_EQ(vault::testing::tape_digest(*ctx->store), saved);
  EXPECT_EQ(tape::tape_ticker_entry(*ctx->store, "SPX")->revision.load(), now_revision + 1);
  EXPECT_FALSE(tape::tape_ticker_entry(*ctx->store, "QQQ"));
  EXPECT_EQ(ctx->changed_tickers.size(), 1u);
  {
    std::lock_guard g(ctx->store->run_lock);
    EXPECT_EQ(ctx->store->run.run_id, "run-1");
  }
  {
    std::lock_guard g(ctx->store->event_lock);
    EXPECT_EQ(ctx->store->tape_event_seq, 900u);  // never goes back
  }
  // The restored tape goes on from there, and a second restore is the same.
  prints("SPX", 603, 5);
  restore_replay_checkpoint(list, *ctx, "2026-03-09", kTen, clock);
  EXPECT_EQ(vault::testing::tape_digest(*ctx->store), saved);
  EXPECT_EQ(tape::tape_ticker_entry(*ctx->store, "SPX")->revision.load(), now_revision + 3);
}

TEST_F(CheckpointTest, ChoosingAndReplacing) {
  prints("SPX", 600, 3);
  save_replay_checkpoint(list, *ctx, "2026-03-09", 12, kTen, clock);
  save_replay_checkpoint(list, *ctx, "2026-03-09", 12, kTen + 60'000, clock);  // same minute: replaced
  save_replay_checkpoint(list, *ctx, "2026-03-09", 13, kTen + 120'000, clock);
  EXPECT_EQ(list.times(),
            (std::vector<std::pair<std::string, int64_t>>{{"2026-03-09", kTen + 60'000},
                                                          {"2026-03-09", kTen + 120'000}}));
  const std::string before = vault::testing::tape_digest(*ctx->store);
  EXPECT_FALSE(restore_replay_checkpoint(list, *ctx, "2026-03-09", kTen + 59'999, clock));
  EXPECT_FALSE(restore_replay_checkpoint(list, *ctx, "2026-03-10", kTen + 999'999, clock));
  EXPECT_EQ(vault::testing::tape_digest(*ctx->store), before);
  save_replay_checkpoint(list, *ctx, "2026-03-10", 1, kTen, clock);  // another day empties the list
  EXPECT_EQ(list.times().size(), 1u);
}

TEST_F(CheckpointTest, ThinningKeepsTwentyFourAndTheAnchors) {
  for (int m = 0; m <= 24; ++m) save_replay_checkpoint(list, *ctx, "2026-03-09", m, kTen + m * 60'000, clock);
  const auto times = list.times();
  ASSERT_EQ(times.size(), 24u);
  EXPECT_EQ(times.front().second, kTen + 60'000);  // 10:00, the oldest non-anchor, went

  // Over the memory limit: 10:01 goes first, then 10:02, then 10:00, then 10:03.
  std::vector<ReplayCheckpoint> list;
  for (int m = 0; m < 4; ++m) {
    ReplayCheckpoint c;
    c.time_ms = kTen + m * 60'000;
    list.push_back(std::move(c));
  }
  std::vector<std::vector<int64_t>> seen;
  thin_checkpoints(list, [&](const std::vector<ReplayCheckpoint>& l) {
    std::vector<int64_t> t;
    for (const auto& c : l) t.push_back((c.time_ms - kTen) / 60'000);
    seen.push_back(t);
    return kCheckpointBytes + 1;
  });
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(seen, (std::vector<std::vector<int64_t>>{{0, 1, 2, 3}, {0, 2, 3}, {0, 3}, {3}}));
}

}  // namespace
}  // namespace kova::replay
