#include <gtest/gtest.h>

#include "core/tape/journal.h"
#include "core/tape/store.h"
#include "core/tape/tape_test_util.h"

namespace kova::tape {
namespace {

using namespace kova::tape::testing;

// 12,288 rows of one ticker spread from 09:30 to 14:30: two closed chunks and a tail.
std::vector<FeedPrint> busy_day(const std::string& ticker) {
  std::vector<FeedPrint> out;
  const int64_t start = kHourUs * 9 + kHourUs / 2;
  for (int i = 0; i < 12'288; ++i) {
    out.push_back(feed_print(ticker, start + i * (5 * kHourUs / 12'288)));
    out.back().trade_sequence = i;
  }
  return out;
}

TEST(TapeTrim, SmallBudgetDropsOldestClosedChunksOfUnwatchedTickersFirst) {
  auto ctx = make_context(kLiveTapeBudget);
  const std::vector<std::string> watched = {"QQQ"};
  set_watched_tickers(*ctx, watched, watched);  // a focus ticker keeps its rings
  ingest(*ctx, busy_day("SPY"));
  ingest(*ctx, busy_day("QQQ"));
  TapeStore& store = *ctx->store;
  const uint64_t spy_chunks = tape_ticker_entry(store, "SPY")->data.closed_chunks.size();
  ASSERT_EQ(spy_chunks, 2u);
  {
    std::lock_guard g(store.cache_lock);
    store.tape_answer_caches.queues[1].push_back(CachedAnswer{"k", nullptr, 1});
  }
  store.cache_bytes = 1;
  const uint64_t before = store.memory_total();
  const uint64_t seq = store.tape_event_seq;
  // Just over budget: the caches go, then SPY's chunks older than an hour.
  store.memory_budget = before - 1;
  refresh_tape_aggregates(*ctx);

  EXPECT_TRUE(store.tape_answer_caches.queues[1].empty());
  EXPECT_TRUE(ctx->rings_dropped);
  const TickerData& spy = tape_ticker_entry(store, "SPY")->data;
  const TickerData& qqq = tape_ticker_entry(store, "QQQ")->data;
  EXPECT_TRUE(qqq.rings);
  EXPECT_EQ(qqq.closed_chunks.size(), 2u);  // the watched ticker keeps its rows
  EXPECT_LT(spy.closed_chunks.size(), 2u);
  EXPECT_EQ(spy.tail.rows(), 4'096u);  // the tail is never trimmed
  EXPECT_GT(spy.trimmed_before_us, 0u);
  EXPECT_EQ(spy.print_count, 12'288u);  // figures stay
  EXPECT_EQ(spy.stored_prints + spy.unstored_prints, 12'288u);
  EXPECT_LE(store.memory_total(), store.memory_budget - store.memory_budget / 10);
  const auto events = tape_events_since(store, seq);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(std::get<MemoryTrimmedEvent>(events.back().data).rows, spy.unstored_prints);
  EXPECT_EQ(store.counters.prints_counted_only.load(), spy.unstored_prints);
  EXPECT_EQ(ctx->trim_mark, 0u);
  EXPECT_FALSE(store.over_budget);

  // An old print new by number only updates the figures now.
  FeedPrint old = feed_print("SPY", kHourUs * 9 + kHourUs / 2 + 1);
  old.n = 5;
  EXPECT_EQ(ingest(*ctx, {old}).applied, 1u);
  EXPECT_EQ(spy.print_count, 12'289u);
}

TEST(TapeTrim, LastPassDropsEveryClosedChunk) {
  auto ctx = make_context();
  ingest(*ctx, busy_day("SPY"));
  TapeStore& store = *ctx->store;
  store.memory_budget = 16'777'216;
  store.index_bytes += 20'000'000;  // more than any chunk trim can give back
  refresh_tape_aggregates(*ctx);
  const TickerData& spy = tape_ticker_entry(store, "SPY")->data;
  EXPECT_TRUE(spy.closed_chunks.empty());
  EXPECT_EQ(spy.tail.rows(), 4'096u);
  EXPECT_TRUE(store.over_budget);
  EXPECT_EQ(ctx->trim_mark, store.memory_total());
}

TEST(TapeTrim, WaitsForGrowthAfterARunThatMissedItsTarget) {
  auto ctx = make_context(16'777'216);
  TapeStore& store = *ctx->store;
  ingest(*ctx, {feed_print("SPY", kHourUs)});
  store.index_bytes += 17'000'000;
  refresh_tape_aggregates(*ctx);
  const uint64_t mark = ctx->trim_mark;
  ASSERT_GT(mark, 17'000'000u);
  store.cache_bytes = 1'048'575;  // below the 1 MiB growth step: not run
  refresh_tape_aggregates(*ctx);
  EXPECT_EQ(store.cache_bytes.load(), 1'048'575u);
  store.cache_bytes = 1'048'576;
  refresh_tape_aggregates(*ctx);
  EXPECT_EQ(store.cache_bytes.load(), 0u);
}

}  // namespace
}  // namespace kova::tape
