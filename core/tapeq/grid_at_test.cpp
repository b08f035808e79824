#include <gtest/gtest.h>

#include "core/tapeq/grid.h"
#include "core/tapeq/series.h"
#include "core/tapeq/tapeq_test_util.h"

namespace kova::tapeq {
namespace {

using namespace testing;

constexpr uint64_t kAtOpen = 9 * kHourUs + 30 * kMinuteUs;

int64_t at_grid_ms(uint64_t offset) { return (kEpochUs + static_cast<int64_t>(offset)) / 1000; }

// `rows` prints of one ticker, one every 100 ms from 09:30, over a few contracts.
std::vector<PlainPrint> steady_prints(const std::string& ticker, size_t rows) {
  std::vector<PlainPrint> out;
  for (size_t i = 0; i < rows; ++i)
    out.push_back(plain_print(ticker, kAtOpen + i * 100'000,
                              tape::make_contract_key(kExpiry, i % 2, static_cast<uint32_t>(95'000 + 1'000 * (i % 5))),
                              static_cast<uint32_t>(1 + i % 9)));
  return out;
}

TEST(TapeStrikeGridAt, CheckpointsFromThe33rdSealedChunkAndStayExact) {
  TapeFixture f;
  f.add(steady_prints("SPY", 150'000));
  const size_t sealed = tape::tape_ticker_entry(f.store(), "SPY")->data.closed_chunks.size();
  ASSERT_GE(sealed, 33u);
  for (uint64_t at : {kAtOpen + 11 * kMinuteUs + 30'000'000, kAtOpen + 240 * kMinuteUs, uint64_t{0}}) {
    const auto g = tape_strike_grid_at(f.store(), "SPY", GridMeasure::contracts, at_grid_ms(at));
    const uint64_t cutoff = (at / kMinuteUs + 1) * kMinuteUs;
    EXPECT_EQ(grid_of_rows(g.rows), oracle_contract_grid(f.plain, "SPY", 0, cutoff)) << at;
    EXPECT_EQ(g.end_ms, at_grid_ms(cutoff));
    EXPECT_TRUE(g.available);
  }
  EXPECT_EQ(f.store().tape_answer_caches.queues[0].size(), 1u);
  EXPECT_GT(f.store().cache_bytes.load(), 0u);
  const auto day = tape_strike_grid_at(f.store(), "SPY", GridMeasure::contracts, std::nullopt);
  EXPECT_EQ(grid_of_rows(day.rows), oracle_contract_grid(f.plain, "SPY", 0, UINT64_MAX));

  // Late prints into sealed chunks give new chunk objects: still exact.
  std::vector<PlainPrint> late;
  for (uint64_t i = 0; i < 50; ++i)
    late.push_back(plain_print("SPY", kAtOpen + i * 7'000'000 + 50'001, tape::make_contract_key(kExpiry, false, 95'000), 3));
  f.add(late);
  const auto again = tape_strike_grid_at(f.store(), "SPY", GridMeasure::contracts,
                                         at_grid_ms(kAtOpen + 200 * kMinuteUs));
  EXPECT_EQ(grid_of_rows(again.rows),
            oracle_contract_grid(f.plain, "SPY", 0, kAtOpen + 201 * kMinuteUs));
}

TEST(TapeStrikeGridAt, FewSealedChunksNeverCheckpoint) {
  TapeFixture f;
  f.add(steady_prints("T0", 8'000));
  const auto g = tape_strike_grid_at(f.store(), "T0", GridMeasure::contracts,
                                     at_grid_ms(kAtOpen + 5 * kMinuteUs));
  EXPECT_EQ(grid_of_rows(g.rows), oracle_contract_grid(f.plain, "T0", 0, kAtOpen + 6 * kMinuteUs));
  EXPECT_TRUE(f.store().tape_answer_caches.queues[0].empty());
}

TEST(TapeStrikeGridAt, TrimmedTickerAnswersBackwardsOrNotAtAll) {
  TapeFixture f;
  f.add(steady_prints("SPY", 60'000));
  f.trim(1);
  const uint64_t held_from = tape::tape_ticker_entry(f.store(), "SPY")->data.trimmed_before_us;
  ASSERT_GT(held_from, 0u);
  const uint64_t late = held_from + 2 * kMinuteUs;
  const auto g = tape_strike_grid_at(f.store(), "SPY", GridMeasure::contracts, at_grid_ms(late));
  EXPECT_TRUE(g.available);
  EXPECT_EQ(grid_of_rows(g.rows),
            oracle_contract_grid(f.plain, "SPY", 0, (late / kMinuteUs + 1) * kMinuteUs));
  const auto early = tape_strike_grid_at(f.store(), "SPY", GridMeasure::contracts, at_grid_ms(kAtOpen));
  EXPECT_FALSE(early.available);
  EXPECT_TRUE(early.rows.empty());
}

TEST(TapeContractSeries, MinuteAndSecondBuckets) {
  TapeFixture f;
  const uint64_t k = tape::make_contract_key(kExpiry, false, 100'000);
  auto p = [&](uint64_t t, uint32_t price, uint8_t code, uint32_t seq) {
    auto x = plain_print("SPY", t, k, 2, price);
    x.code8 = code;
    x.seq = seq;
    return x;
  };
  f.add({p(kAtOpen + 10'000'000, 30'000, 2, 5), p(kAtOpen + 10'000'000, 20'000, 1, 9),
         p(kAtOpen + 50'000'000, 50'000, 0, 1), p(kAtOpen + 70'000'000, 10'000, 0, 2),
         p(kAtOpen + 15 * kMinuteUs + 10'000'000, 40'000, 0, 3),
         plain_print("SPY", kAtOpen, tape::make_contract_key(kExpiry, true, 100'000))});
  auto s = tape_contract_series(f.store(), "SPY", k, 90, 0, local::kFarFutureMs);
  EXPECT_EQ(s.step_secs, 90u);
  ASSERT_EQ(s.buckets.size(), 3u);  // one-minute buckets
  EXPECT_EQ(s.buckets[0].open, 20'000u);  // same µs: the lower code opens
  EXPECT_EQ(s.buckets[0].close, 50'000u);
  EXPECT_EQ(s.buckets[0].high, 50'000u);
  EXPECT_EQ(s.buckets[0].low, 20'000u);
  EXPECT_EQ(s.prints, 5u);
  EXPECT_EQ(s.contract, "SPY   260318C00100000");
  // From 09:30:30 starts at 09:31; to 09:45:30 keeps the whole minute 09:45.
  s = tape_contract_series(f.store(), "SPY", k, 60, at_grid_ms(kAtOpen + 30'000'000),
                           at_grid_ms(kAtOpen + 15 * kMinuteUs + 30'000'000));
  ASSERT_EQ(s.buckets.size(), 2u);
  EXPECT_EQ(s.buckets[0].start_ms, at_grid_ms(kAtOpen + kMinuteUs));
  s = tape_contract_series(f.store(), "SPY", k, 100'000, 0, local::kFarFutureMs);
  EXPECT_EQ(s.step_secs, 86'400u);
  ASSERT_EQ(s.buckets.size(), 1u);
  EXPECT_EQ(s.buckets[0].close, 40'000u);
  // Below a minute the window is exact: the print at "to" is left out.
  s = tape_contract_series(f.store(), "SPY", k, 0, 0, at_grid_ms(kAtOpen + 70'000'000));
  EXPECT_EQ(s.step_secs, 1u);
  ASSERT_EQ(s.buckets.size(), 2u);
  EXPECT_EQ(s.buckets[0].prints, 2u);
  s = tape_contract_series(f.store(), "SPY", tape::make_contract_key(kExpiry, false, 1), 60, 0,
                           local::kFarFutureMs);
  EXPECT_TRUE(s.buckets.empty());
  EXPECT_TRUE(s.coverage.newest_print);
}

TEST(TapeContractSeries, CachedMinutesMatchAFreshFold) {
  TapeFixture f;
  f.add(steady_prints("SPY", 40'000));
  const uint64_t k = tape::make_contract_key(kExpiry, true, 96'000);
  const auto first = tape_contract_series(f.store(), "SPY", k, 300, 0, local::kFarFutureMs);
  ASSERT_EQ(f.store().tape_answer_caches.queues[1].size(), 1u);
  f.add(steady_prints("SPY", 1'000));  // repeats: same rows, new sequences
  const auto second = tape_contract_series(f.store(), "SPY", k, 300, 0, local::kFarFutureMs);
  {
    std::lock_guard g(f.store().cache_lock);
    f.store().tape_answer_caches.queues[1].clear();
  }
  const auto fresh = tape_contract_series(f.store(), "SPY", k, 300, 0, local::kFarFutureMs);
  ASSERT_EQ(second.buckets.size(), fresh.buckets.size());
  EXPECT_EQ(second.prints, fresh.prints);
  EXPECT_GT(second.prints, first.prints);
  for (size_t i = 0; i < fresh.buckets.size(); ++i) {
    EXPECT_EQ(second.buckets[i].open, fresh.buckets[i].open);
    EXPECT_EQ(second.buckets[i].close, fresh.buckets[i].close);
    EXPECT_EQ(second.buckets[i].size, fresh.buckets[i].size);
  }
}

}  // namespace
}  // namespace kova::tapeq
