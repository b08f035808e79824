#include "core/summary/apply_summary.h"

#include <gtest/gtest.h>

#include "core/tape/journal.h"
#include "core/tape/tape_test_util.h"
#include "core/time/market_calendar.h"

namespace kova::summary {
namespace {

using tape::testing::feed_print;
using tape::testing::kDay;
using tape::testing::kEpochUs;
using tape::testing::kExpiry;
using tape::testing::kMinuteUs;

constexpr int64_t kBuiltMs = kEpochUs / 1000 + 10 * 3'600'000;  // 10:00 New York

// A summary of one contract of SPX (strike 100, call, the test expiry).
DaySummary spx_summary(uint64_t head_n, std::array<uint32_t, 7> totals,
                       const std::string& day = "2026-03-09") {
  DaySummary s;
  s.header.v = 1;
  s.header.day = day;
  s.header.head_n = head_n;
  s.header.epoch = "run-1";
  s.header.built_ms = kBuiltMs;
  s.roots = {"spx"};
  s.contract_entries = {ContractEntry{0, tape::make_contract_key(kExpiry, false, 100'000)}};
  for (int c = 0; c < 7; ++c) s.totals[c] = {totals[c]};
  return s;
}

struct Figures {
  uint64_t prints = 0;
  int64_t ask_premium = 0;
  uint32_t ask_size = 0;
};

Figures spx(const tape::TapeStore& store) {
  auto t = tape::tape_ticker_entry(store, "SPX");
  if (!t) return {};
  auto g = tape::lock_ticker(*t);
  Figures f;
  f.prints = t->data.print_count;
  if (!t->data.contract_stats.empty()) {
    f.ask_premium = t->data.contract_stats[0].premium_by_side[0];
    f.ask_size = t->data.contract_stats[0].size_by_side[0];
  }
  return f;
}

class ApplySummaryTest : public ::testing::Test {
 public:
  void SetUp() override { tape::note_server_run(*ctx, "run-1"); }
  // An SPX print at 09:30 New York with row number n: premium 100 dollars.
  void print(uint64_t n, int64_t size = 1) {
    auto p = feed_print("SPX", 570 * kMinuteUs, 100.0, size, 1.0);
    p.n = n;
    std::vector<tape::FeedPrint> v = {p};
    tape::testing::ingest(*ctx, v);
  }
  std::unique_ptr<tape::TapeContext> ctx = tape::testing::make_context();
};

TEST_F(ApplySummaryTest, TodayRaisesFiguresOnceAndAgainAddsNothing) {
  print(1);
  const auto s = spx_summary(50, {10, 0, 0, 1000, 0, 0, 7});
  auto r = apply_day_summary(*ctx, s, SummaryDay::today);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->contracts, 1u);
  EXPECT_EQ(r->prints, 6u);  // 7 in the summary, 1 held
  EXPECT_EQ(spx(*ctx->store).prints, 7u);
  EXPECT_EQ(spx(*ctx->store).ask_premium, 100'000);
  EXPECT_EQ(spx(*ctx->store).ask_size, 10u);
  ASSERT_TRUE(ctx->resume_mark);
  EXPECT_EQ(ctx->resume_mark->n, 50u);

  auto again = apply_day_summary(*ctx, s, SummaryDay::today);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->contracts, 0u);
  EXPECT_EQ(again->prints, 0u);
  EXPECT_EQ(spx(*ctx->store).prints, 7u);
  EXPECT_EQ(ctx->store->counters.summary_prints.load(), 6u);
}

TEST_F(ApplySummaryTest, CapturedPrintsAfterTheHeadAreAddedOnce) {
  begin_capture(*ctx, "run-1");
  {
    std::lock_guard g(ctx->store->status_lock);
    EXPECT_TRUE(ctx->store->status.summary_cover.waiting);
  }
  print(50, 2);  // at the head: in the summary already
  print(51, 3);  // after it
  auto r = apply_day_summary(*ctx, spx_summary(50, {2, 0, 0, 200, 0, 0, 1}), SummaryDay::today);
  ASSERT_TRUE(r) << r.error();
  // Summary (1 print, 2 contracts) + the print after the head (1, 3): 2 prints, size 5.
  EXPECT_EQ(spx(*ctx->store).prints, 2u);
  EXPECT_EQ(spx(*ctx->store).ask_size, 5u);
  EXPECT_FALSE(ctx->capture);
  std::lock_guard g(ctx->store->status_lock);
  EXPECT_FALSE(ctx->store->status.summary_cover.waiting);
  EXPECT_EQ(ctx->store->status.summary_cover.state, 0);
}

TEST_F(ApplySummaryTest, RefusalsLeaveTheTapeAsItWas) {
  struct Case {
    const char* name;
    std::function<void(tape::TapeContext&, DaySummary&)> setup;
    SummaryDay which;
    std::string text;
    bool capture_after = true;
  };
  auto previous = [](tape::TapeContext&, DaySummary& s) { s.header.which = "previous"; };
  const std::vector<Case> cases = {
      {"another run", [](tape::TapeContext&, DaySummary& s) { s.header.epoch = ""; },
       SummaryDay::today, "it was built by another run of the server"},
      {"not marked previous", [](tape::TapeContext&, DaySummary&) {}, SummaryDay::previous,
       "it is not the previous day's summary"},
      {"previous before today's", previous, SummaryDay::previous,
       "today's summary is not applied yet"},
      {"previous twice",
       [](tape::TapeContext& c, DaySummary& s) {
         s.header.which = "previous";
         c.resume_mark = tape::ResumeMark{"run-1", 500};
         c.previous_applied = "run-1";
       },
       SummaryDay::previous, "it was applied already"},
      {"the capture overflowed",
       [](tape::TapeContext& c, DaySummary&) { c.capture->overflowed = true; }, SummaryDay::today,
       "too much arrived while it was built", false},
      {"older than held",
       [](tape::TapeContext& c, DaySummary&) { c.capture->held_n = 51; }, SummaryDay::today,
       "it is older than the prints already held"},
      {"no day", [](tape::TapeContext&, DaySummary& s) { s.header.day = "soon"; },
       SummaryDay::today, "it names no day"},
      {"another day", [](tape::TapeContext&, DaySummary& s) { s.header.day = "2026-03-11"; },
       SummaryDay::today, "it is of another day"},
      {"an earlier day",
       [](tape::TapeContext&, DaySummary& s) {
         s.header.day = "2026-03-08";
         s.header.built_ms = kBuiltMs - 86'400'000;
       },
       SummaryDay::today, "it is of an earlier day than the one held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx = tape::testing::make_context();
    tape::note_server_run(*ctx, "run-1");
    begin_capture(*ctx, "run-1");
    print(3);
    DaySummary s = spx_summary(50, {10, 0, 0, 1000, 0, 0, 7});
    c.setup(*ctx, s);
    const uint64_t revision = tape::tape_ticker_entry(*ctx->store, "SPX")->revision.load();
    auto r = apply_day_summary(*ctx, s, c.which);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.text);
    EXPECT_EQ(spx(*ctx->store).prints, 1u);
    EXPECT_EQ(tape::tape_ticker_entry(*ctx->store, "SPX")->revision.load(), revision);
    EXPECT_EQ(ctx->capture.has_value(), c.capture_after);
  }
}

TEST_F(ApplySummaryTest, DeltasAreClampedAndNamesChecked) {
  print(1, 5);
  DaySummary s = spx_summary(10, {UINT32_MAX, 0, 0, 0, 0, 0, 1});
  s.roots.push_back("ABCDEFGHIJKLM");  // 13 bytes
  s.contract_entries.push_back(ContractEntry{1, tape::make_contract_key(kExpiry, true, 5'000)});
  s.contract_entries.push_back(std::nullopt);
  for (auto& col : s.totals) col.resize(3, 9);
  auto r = apply_day_summary(*ctx, s, SummaryDay::today);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->skipped_contracts, 2u);
  EXPECT_EQ(spx(*ctx->store).ask_size, UINT32_MAX);      // saturated, not wrapped
  EXPECT_EQ(spx(*ctx->store).ask_premium, 50'000);       // the summary's 0 never subtracts
  EXPECT_EQ(spx(*ctx->store).prints, 1u);
  EXPECT_FALSE(tape::tape_ticker_entry(*ctx->store, "ABCDEFGHIJKLM"));
}

TEST_F(ApplySummaryTest, MinuteRowsInsideTheTapeDayOnly) {
  print(1);
  DaySummary s = spx_summary(10, {0, 0, 0, 0, 0, 0, 0});
  s.minute_names = {"SPX", "qqq"};
  s.minute_counts = {3, 1};
  // 03:59 UTC is before the New York midnight epoch; 13:30 and 23:59 UTC are in.
  s.minute_of_day = {239, 810, 1439, 810};
  s.minute_values[call_ask_prem] = {5, 150, 0, 0};
  s.minute_values[call_bid_prem] = {0, 0, 0, 0};
  s.minute_values[put_ask_prem] = {0, 0, 4, 3};
  s.minute_values[put_bid_prem] = {0, 0, 0, 0};
  auto r = apply_day_summary(*ctx, s, SummaryDay::today);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->minute_rows, 3u);
  auto t = tape::tape_ticker_entry(*ctx->store, "SPX");
  auto g = tape::lock_ticker(*t);
  // 13:30 UTC is minute 570 of the New York day (09:30), where the tape holds
  // a print of 100 dollars: the slot rises to the summary's 150.
  EXPECT_EQ(tape::minute_slot(t->data, 570).premium[0], 15'000);
  EXPECT_EQ(tape::minute_slot(t->data, 1199).premium[3], 400);  // 23:59 UTC
}

TEST_F(ApplySummaryTest, GapsShortenUpToTheHeadAndResetsClearThem) {
  tape::open_tape_stream(*ctx, {"s1", {}, 0, true});
  print(1);
  print(10);  // rows 2-9 missing
  ASSERT_EQ(ctx->streams["s1"].gaps.size(), 1u);
  const uint64_t missing = ctx->store->counters.missing_rows.load();
  ASSERT_EQ(missing, 8u);
  auto r = apply_day_summary(*ctx, spx_summary(6, {0, 0, 0, 0, 0, 0, 2}), SummaryDay::today);
  ASSERT_TRUE(r) << r.error();
  const auto& gaps = ctx->streams["s1"].gaps;
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].first, 7u);
  EXPECT_EQ(gaps[0].last, 9u);
  EXPECT_EQ(ctx->store->counters.missing_rows.load(), 3u);
  {
    std::lock_guard g(ctx->store->status_lock);
    auto* status = tape::find_status(ctx->store->status.statuses, gaps[0].status_id);
    ASSERT_TRUE(status);
    auto* span = tape::find_coverage(status->coverage, gaps[0].span_id);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->word1, 3u);
  }
  EXPECT_EQ(ctx->streams["s1"].last_row, 10u);

  // A summary of the next day rolls the tape: the old gap records go too.
  DaySummary next = spx_summary(20, {0, 0, 0, 0, 0, 0, 1}, "2026-03-10");
  next.header.built_ms = kBuiltMs + 86'400'000;
  auto rolled = apply_day_summary(*ctx, next, SummaryDay::today);
  ASSERT_TRUE(rolled) << rolled.error();
  EXPECT_EQ(ctx->store->day.load(), kDay + 1);
  EXPECT_TRUE(ctx->streams["s1"].gaps.empty());
}

TEST_F(ApplySummaryTest, ThePreviousDayNeverCountsHeldPrintsTwice) {
  print(1, 4);
  ASSERT_TRUE(apply_day_summary(*ctx, spx_summary(20, {4, 0, 0, 400, 0, 0, 1}), SummaryDay::today));
  ctx->resume_mark->n = 30;
  // The tape holds the summary's day (as after a vault replay of it).
  DaySummary prev = spx_summary(25, {4, 0, 0, 400, 0, 0, 1});
  prev.header.which = "previous";
  auto r = apply_day_summary(*ctx, prev, SummaryDay::previous);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->prints, 0u);
  EXPECT_EQ(spx(*ctx->store).prints, 1u);
  EXPECT_EQ(spx(*ctx->store).ask_premium, 40'000);
  EXPECT_EQ(ctx->previous_applied, "run-1");
}

TEST_F(ApplySummaryTest, BuildTimeZeroAndTheRefillRow) {
  // No tape day yet; the summary is dated the day after the New York day of
  // its build time's end: the tape rolls to the New York day.
  DaySummary s = spx_summary(40, {1, 0, 0, 1, 0, 0, 1}, "2026-03-10");
  s.header.built_ms = 0;
  ctx->first_snapshot_head = 60;
  auto r = apply_day_summary(*ctx, s, SummaryDay::today);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(ctx->store->day.load(), ny_day_from_ms(20'522LL * 86'400'000 + 86'399'999));
  EXPECT_EQ(r->refill_from, 41u);
  ctx->first_snapshot_head = 40;
  auto again = apply_day_summary(*ctx, s, SummaryDay::today);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->refill_from);
}

TEST_F(ApplySummaryTest, AbandonedCapturesEndTheWait) {
  begin_capture(*ctx, "run-1");
  abandon_capture(*ctx, "no answer from the server");
  EXPECT_FALSE(ctx->capture);
  auto events = tape::tape_events_since(*ctx->store, 0);
  ASSERT_FALSE(events.empty());
  auto* e = std::get_if<tape::CaptureAbandonedEvent>(&events.back().data);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->reason, "no answer from the server");
  std::lock_guard g(ctx->store->status_lock);
  EXPECT_FALSE(ctx->store->status.summary_cover.waiting);
}

}  // namespace
}  // namespace kova::summary
