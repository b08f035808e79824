#include "core/tape/journal.h"

#include <gtest/gtest.h>

#include "core/tape/tape_test_util.h"

namespace kova::tape {
namespace {

using namespace kova::tape::testing;

// Records what it is asked to journal, one line an entry.
class RecordingJournal final : public TapeJournal {
 public:
  std::vector<std::string> lines;
  void begin_day(int64_t day, const DayCarryover& c) override {
    lines.push_back("day " + std::to_string(day) + " run=" + c.run_id +
                    " streams=" + std::to_string(c.streams.size()));
  }
  void print_batch(std::string_view key, const BatchInfo&, uint64_t refused,
                   std::span<const FeedPrint> prints) override {
    lines.push_back("batch " + std::string(key) + " " + std::to_string(prints.size()) +
                    " refused " + std::to_string(refused));
  }
  void stream_opened(const StreamSubscription& s) override { lines.push_back("opened " + s.key); }
  void stream_closed(std::string_view key) override {
    lines.push_back("closed " + std::string(key));
  }
  void server_run(std::string_view run) override { lines.push_back("run " + std::string(run)); }
  void connection_lost() override { lines.push_back("lost"); }
  void status_row(uint64_t n) override { lines.push_back("status " + std::to_string(n)); }
  void watched_lists(std::span<const std::string> a, std::span<const std::string> b) override {
    lines.push_back("watched " + std::to_string(a.size()) + " " + std::to_string(b.size()));
  }
  void stream_gap_mark(std::string_view key) override {
    lines.push_back("gap " + std::string(key));
  }
  void streams_closed() override { lines.push_back("streams closed"); }
  void sign_out() override { lines.push_back("sign out"); }
};

struct JournalFixture : ::testing::Test {
  std::unique_ptr<TapeContext> ctx = make_context();
  std::shared_ptr<RecordingJournal> journal = std::make_shared<RecordingJournal>();
  JournalFixture() { ctx->vault = journal; }
  TapeStore& store() { return *ctx->store; }
  uint64_t last_event_kind() { return tape_events_since(store(), 0).back().kind(); }
};

TEST_F(JournalFixture, BatchesAreJournalledAfterTheDayRolls) {
  note_server_run(*ctx, "r1");
  open_tape_stream(*ctx, StreamSubscription{"s1", {"SPY"}, 5, false});
  start_tape_day(*ctx, "s1", std::vector<FeedPrint>{feed_print("SPY", kHourUs)}, {}, 2);
  start_tape_day(*ctx, "s1", std::vector<FeedPrint>{feed_print("SPY", kHourUs + 1)}, {}, 0);
  EXPECT_EQ(journal->lines,
            (std::vector<std::string>{"run r1", "opened s1", "day 20521 run=r1 streams=1",
                                      "batch s1 1 refused 2", "batch s1 1 refused 0"}));
  EXPECT_EQ(store().counters.refused_rows.load(), 2u);
}

TEST_F(JournalFixture, ReopeningAStreamResumesFromItsRowOrThePendingOne) {
  const StreamSubscription sub{"s1", {"SPY"}, 5, true};
  open_tape_stream(*ctx, sub);
  FeedPrint p = feed_print("SPY", kHourUs);
  p.n = 40;
  ingest(*ctx, {p});
  open_tape_stream(*ctx, sub);
  EXPECT_EQ(ctx->streams.at("s1").last_row, 40u);
  close_replayed_streams(*ctx);  // the pending subscription remembers row 40
  EXPECT_TRUE(ctx->streams.empty());
  StreamSubscription cheaper = sub;
  cheaper.min_premium = 1;
  open_tape_stream(*ctx, cheaper);
  EXPECT_EQ(ctx->streams.at("s1").last_row, 0u);
  open_tape_stream(*ctx, sub);
  EXPECT_EQ(ctx->streams.at("s1").last_row, 40u);
  std::lock_guard g(store().run_lock);
  EXPECT_EQ(store().run.last_rows.at("s1"), 40u);
}

TEST_F(JournalFixture, ServerRunReplacesMarksOnlyForAnotherRun) {
  open_tape_stream(*ctx, StreamSubscription{"s1", {}, 0, true});
  note_server_run(*ctx, "r1");
  FeedPrint p = feed_print("SPY", kHourUs);
  p.n = 7;
  ingest(*ctx, {p});
  note_server_run(*ctx, "r1");
  EXPECT_EQ(ctx->streams.at("s1").last_row, 7u);
  EXPECT_FALSE(std::get<RunSetEvent>(tape_events_since(store(), 0).back().data).replaced);
  note_server_run(*ctx, "r2");
  EXPECT_EQ(ctx->streams.at("s1").last_row, 0u);
  EXPECT_TRUE(ctx->seen_rows.words.empty());
  EXPECT_TRUE(std::get<RunSetEvent>(tape_events_since(store(), 0).back().data).replaced);
}

TEST_F(JournalFixture, StatusRowsCountLostRowsAndMergeWithinAMinute) {
  ingest(*ctx, {feed_print("SPY", kHourUs)});
  note_status_row(*ctx, std::nullopt);  // nothing at all
  note_status_row(*ctx, 10);
  note_status_row(*ctx, 8);  // lower: only moves the mark
  note_status_row(*ctx, 12);
  ingest(*ctx, {feed_print("SPY", kHourUs + 59'000'000)});
  note_status_row(*ctx, 15);  // 59 s later: merged
  ingest(*ctx, {feed_print("SPY", kHourUs + 120'000'000)});
  note_status_row(*ctx, 16);  // 61 s later: a new span
  std::lock_guard g(store().status_lock);
  const auto& spans = store().status.lost_rows.spans;
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].word0, 7u);
  EXPECT_EQ(spans[1].word0, 1u);
  EXPECT_EQ(store().counters.lost_rows.load(), 8u);
  EXPECT_EQ(journal->lines.size(), 9u);  // the day, three batches, five status rows
}

TEST_F(JournalFixture, StreamGapsAndConnectionLoss) {
  open_tape_stream(*ctx, StreamSubscription{"tracked", {}, 0, true});
  open_tape_stream(*ctx, StreamSubscription{"plain", {}, 0, false});
  ingest(*ctx, {feed_print("SPY", kHourUs)}, {}, "plain");
  mark_stream_gap(*ctx, "tracked");
  mark_stream_gap(*ctx, "plain");
  EXPECT_EQ(store().counters.stream_gaps.load(), 2u);
  EXPECT_EQ(last_event_kind(), 8u);
  note_connection_lost(*ctx);
  std::lock_guard g(store().status_lock);
  const StreamStatus* tracked = newest_open_status(store().status.statuses, "tracked");
  const StreamStatus* plain = newest_open_status(store().status.statuses, "plain");
  EXPECT_TRUE(tracked->coverage.spans.empty());
  ASSERT_EQ(plain->coverage.spans.size(), 1u);
  EXPECT_EQ(plain->state, StatusState::interrupted);
  EXPECT_EQ(plain->value2, kEpochUs + kHourUs);
}

TEST_F(JournalFixture, SignOutClearsTheTapeAndDetachesTheJournal) {
  open_tape_stream(*ctx, StreamSubscription{"s1", {}, 0, false});
  ingest(*ctx, {feed_print("SPY", kHourUs)});
  note_status_row(*ctx, 3);
  const uint64_t seq = store().tape_event_seq;
  close_tape_on_sign_out(*ctx);
  EXPECT_EQ(journal->lines.back(), "sign out");
  EXPECT_FALSE(ctx->vault);
  EXPECT_EQ(store().day.load(), kNoDay);
  EXPECT_TRUE(tape_all_tickers(store()).empty());
  EXPECT_TRUE(store().status.statuses.empty());
  EXPECT_TRUE(ctx->streams.empty());
  note_status_row(*ctx, 100);  // no mark any more: nothing lost
  EXPECT_EQ(store().counters.lost_rows.load(), 0u);
  log_tape_event(store(), StreamGapEvent{});
  const auto events = tape_events_since(store(), 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].seq, seq + 1);
  EXPECT_EQ(events[0].at_ms, 0);
}

}  // namespace
}  // namespace kova::tape

namespace kova::tape {
namespace {

using namespace kova::tape::testing;

TEST(StreamStatusLife, OpenLiveInterruptedRestartedLiveAgain) {
  auto ctx = make_context();
  TapeStore& store = *ctx->store;
  auto status = [&]() -> StreamStatus {
    std::lock_guard g(store.status_lock);
    return *newest_open_status(store.status.statuses, "s1");
  };
  auto numbered = [](uint64_t n, int64_t at) {
    FeedPrint p = feed_print("SPY", at);
    p.n = n;
    return p;
  };
  open_tape_stream(*ctx, StreamSubscription{"s1", {"SPY"}, 0, true});
  EXPECT_EQ(status().state, StatusState::opened);
  ingest(*ctx, {numbered(10, kHourUs + 1'500)});
  EXPECT_EQ(status().state, StatusState::live);
  EXPECT_EQ(status().value1, kEpochUs + kHourUs + 1'000);  // rounded down to the millisecond

  note_connection_lost(*ctx);
  EXPECT_EQ(status().state, StatusState::interrupted);
  // The stream starts over: its snapshot head says rows 11-14 were never sent.
  BatchInfo restart;
  restart.snapshot = true;
  restart.resumed = false;
  restart.head_n = 15;
  const uint64_t seq = store.tape_event_seq;
  ingest(*ctx, {numbered(15, kHourUs + 2 * kMinuteUs)}, restart);
  const auto events = tape_events_since(store, seq);
  ASSERT_EQ(events.size(), 1u);
  const auto restarted = std::get<StreamRestartedEvent>(events[0].data);
  EXPECT_TRUE(restarted.gap);
  EXPECT_EQ(restarted.missed, 4u);
  EXPECT_EQ(status().live_spans.size(), 1u);
  // The snapshot's own prints end the unknown stretch and the stream is live again.
  EXPECT_EQ(status().state, StatusState::live);
  ASSERT_EQ(status().coverage.spans.size(), 1u);
  EXPECT_EQ(status().coverage.spans[0].word0, static_cast<uint64_t>(StatusState::snapshot_missing));
  EXPECT_EQ(status().coverage.spans[0].word1, 4u);
  EXPECT_EQ(store.counters.missing_rows.load(), 4u);
  EXPECT_EQ(ctx->streams.at("s1").last_row, 15u);

  BatchInfo left_out;
  left_out.skipped = 3;
  ingest(*ctx, {numbered(16, kHourUs + 3 * kMinuteUs)}, left_out);
  const CoverageSpan last = status().coverage.spans.back();
  EXPECT_EQ(last.kind, CoverageKind::left_out);
  EXPECT_EQ(last.word0, 3u);
  EXPECT_DOUBLE_EQ(left_out_floor(last), 100.0);  // the smallest premium, in dollars
}

}  // namespace
}  // namespace kova::tape
