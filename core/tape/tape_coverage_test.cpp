#include "core/tape/tape_coverage.h"

#include <gtest/gtest.h>

#include "core/tape/tape_test_util.h"

namespace kova::tape {
namespace {

using testing::kEpochUs;
using testing::kMinuteUs;

TEST(TapeCoverage, OffsetAndMillisecondConversions) {
  EXPECT_EQ(tape_ms_from_offset(-2500, 1000), -2);  // −1.5 ms rounds down
  EXPECT_EQ(tape_ms_from_offset(0, kOffsetCap + 5), int64_t(kOffsetCap / 1000));
  EXPECT_EQ(tape_offset_from_ms(kEpochUs, kEpochUs / 1000 + 3), 3000u);
  EXPECT_EQ(tape_offset_from_ms(kEpochUs, 0), 0u);
  EXPECT_EQ(tape_offset_from_ms(kEpochUs, INT64_MAX), kOffsetCap);
  EXPECT_EQ(tape_offset_from_ms(kEpochUs, INT64_MIN), 0u);
}

StreamStatus live_status(int64_t since_us, int64_t floor_cents = 0,
                         std::optional<std::vector<std::string>> tickers = std::nullopt) {
  StreamStatus s;
  s.state = StatusState::live;
  s.value1 = since_us;
  s.premium_floor_cents = floor_cents;
  s.tickers = std::move(tickers);
  return s;
}

TEST(TapeCoverage, LogCases) {
  const int64_t t0 = kEpochUs, t10 = kEpochUs + 10 * kMinuteUs, t20 = kEpochUs + 20 * kMinuteUs,
                t30 = kEpochUs + 30 * kMinuteUs;
  {  // never covered: one not-recorded gap over the window
    StatusBook log;
    const auto c = coverage_from_log(log, "AAPL", t0, t20, t30);
    EXPECT_FALSE(c.since);
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0], (CoverageGap{0, 0, 0, t0 / 1000, t20 / 1000}));
    EXPECT_FALSE(c.complete);
  }
  {  // covered from t10: the stretch before is not received; floors
    StatusBook log;
    log.statuses.push_back(live_status(t10, 50'000));
    auto c = coverage_from_log(log, "AAPL", t0, t20, t30);
    EXPECT_EQ(c.since, t10 / 1000);
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0].kind, 0u);  // before coverage began
    EXPECT_EQ(c.floor_usd, 500.0);
    c = coverage_from_log(log, "AAPL", t10, t20, t30);
    EXPECT_TRUE(c.gaps.empty());
    EXPECT_FALSE(c.complete);  // a floor applied
    log.statuses.push_back(live_status(t10, 0, std::vector<std::string>{"AAPL", "MSFT"}));
    c = coverage_from_log(log, "AAPL", t10, t20, t30);
    EXPECT_FALSE(c.floor_usd);
    EXPECT_TRUE(c.complete);
    EXPECT_TRUE(coverage_from_log(log, "", t10, t20, t30).floor_usd);  // the list does not apply
  }
  {  // an outage between two live spans; a stored record describes it once
    StatusBook log;
    auto s = live_status(t20);
    s.live_spans.emplace_back(t0, t10);
    log.statuses.push_back(s);
    auto c = coverage_from_log(log, "X", t0, t30, t30);
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0], (CoverageGap{1, 0, 0, t10 / 1000, t20 / 1000}));
    add_coverage(log.statuses[0].coverage, t10, t20, gap_span(kGapMissingRows, 42));
    c = coverage_from_log(log, "X", t0, t30, t30);
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0].b, 42u);
    EXPECT_EQ(c.missed, 42u);
    // A made-good record (known count 0) is ignored: the outage shows again.
    log.statuses[0].coverage.spans[0].word1 = 0;
    c = coverage_from_log(log, "X", t0, t30, t30);
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0].a, 0u);
  }
  {  // dropped and lost counts; 70 gaps list 64
    StatusBook log;
    log.statuses.push_back(live_status(t0));
    add_coverage(log.statuses[0].coverage, t10, t10 + 1, left_out_span(7, 250.0));
    for (int i = 0; i < 69; ++i)
      add_coverage(log.lost_rows, t10 + 10'000'000 * (i + 1), t10 + 10'000'000 * (i + 1) + 5,
                   skipped_span(2));
    const auto c = coverage_from_log(log, "X", t0, t30, t30);
    EXPECT_EQ(c.gap_total, 70u);
    EXPECT_EQ(c.gaps.size(), 64u);
    EXPECT_EQ(c.skipped, 7u);
    EXPECT_EQ(c.missed, 138u);
  }
  {  // empty window: a point gap unless an interval holds it
    StatusBook log;
    auto c = coverage_from_log(log, "X", t20, t30, t10);
    ASSERT_EQ(c.gaps.size(), 1u);
    EXPECT_EQ(c.gaps[0].start_ms, c.gaps[0].end_ms);
    log.statuses.push_back(live_status(t0));
    EXPECT_TRUE(coverage_from_log(log, "X", t20, t30, t10).gaps.empty());
  }
  {  // the day summary's window and the filling marker
    StatusBook log;
    log.summary_cover = {t0, t10, 1'000, 1, true};
    const auto c = coverage_from_log(log, "X", t0 - kMinuteUs, t20, t30);
    ASSERT_TRUE(c.day_summary);
    EXPECT_EQ(c.day_summary->floor_usd, 10.0);
    EXPECT_EQ(c.day_summary->kind, 1);
    EXPECT_TRUE(c.filling);  // waiting, and a not-recorded stretch lies in the window
  }
}

TEST(TapeCoverage, LeadingGapsOfHeldRowsAndSinglePrints) {
  auto ctx = testing::make_context();
  std::vector<FeedPrint> prints{testing::feed_print("AAPL", 5 * kMinuteUs),
                                testing::feed_print("AAPL", 20 * kMinuteUs)};
  testing::ingest(*ctx, prints);
  TapeStore& store = *ctx->store;
  store.status.statuses.push_back(live_status(kEpochUs));
  auto entry = tape_ticker_entry(store, "AAPL");
  ASSERT_TRUE(entry);
  const uint64_t m = kMinuteUs;

  // Held from minute 10, single prints from minute 15.
  {
    auto lock = lock_ticker(*entry);
    entry->data.trimmed_before_us = 10 * m;
  }
  entry->summary_to_us = 15 * m;
  const HeldSpan span = ticker_facts(*entry);
  EXPECT_EQ(span.state, 1);
  auto c = tape_window_coverage(store, "AAPL", 0, 20 * m + 1, span, true);
  ASSERT_EQ(c.gaps.size(), 2u);
  EXPECT_EQ(c.gaps[0].kind, 4u);
  EXPECT_EQ(c.gaps[0].end_ms, (kEpochUs + 10 * kMinuteUs) / 1000);
  EXPECT_EQ(c.gaps[1].kind, 5u);
  EXPECT_EQ(c.gaps[1].end_ms, (kEpochUs + 15 * kMinuteUs) / 1000);
  EXPECT_EQ(c.gap_total, 2u);
  EXPECT_FALSE(c.complete);
  EXPECT_EQ(c.newest_print, (kEpochUs + 20 * kMinuteUs) / 1000);
  EXPECT_EQ(c.held_from, (kEpochUs + 10 * kMinuteUs) / 1000);

  // A window after both marks: what the log says.
  c = tape_window_coverage(store, "AAPL", 16 * m, 20 * m + 1, span, true);
  EXPECT_TRUE(c.gaps.empty());
  EXPECT_TRUE(c.complete);
  // A ticker not held: no kind-5 gap and no newest print.
  c = tape_window_coverage(store, "MSFT", 0, 20 * m + 1, std::nullopt, true);
  EXPECT_FALSE(c.newest_print);
  EXPECT_TRUE(c.gaps.empty());
  // Without the leading gaps (the "coverage" metric).
  c = tape_ticker_coverage(store, "AAPL", 0, 2305843009213693);
  EXPECT_TRUE(c.gaps.empty());
}

TEST(TapeCoverage, RowViewsSkipTickersWithoutRowsSince) {
  auto ctx = testing::make_context();
  testing::ingest(*ctx, {testing::feed_print("A", kMinuteUs), testing::feed_print("B", 9 * kMinuteUs)});
  const auto views = tickers_with_rows_since(tape_all_tickers(*ctx->store), 5 * kMinuteUs);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(*views[0].name, "B");
}

}  // namespace
}  // namespace kova::tape
