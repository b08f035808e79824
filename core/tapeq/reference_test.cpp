#include "core/tapeq/reference.h"

#include <gtest/gtest.h>

#include "core/local/core_path.h"
#include "core/tapeq/tapeq_test_util.h"

namespace kova::tapeq {
namespace {

using namespace testing;

constexpr uint64_t kRefOpen = 9 * kHourUs + 30 * kMinuteUs;
constexpr int64_t kSecondUs = 1'000'000;

int64_t ref_ms(uint64_t offset) { return (kEpochUs + static_cast<int64_t>(offset)) / 1000; }

// Quotes at strikes 99, 100 and 101 whose parity says 101.00, at `t`.
std::vector<PlainPrint> parity_quotes(const std::string& ticker, uint64_t t) {
  std::vector<PlainPrint> out;
  for (uint32_t k : {99u, 100u, 101u}) {
    const uint32_t call = (k <= 101 ? 101 - k : 0) + 1, put = 1;
    out.push_back(plain_print(ticker, t++, tape::make_contract_key(kDay, false, k * 1000), 1,
                              call * 10'000));
    out.push_back(plain_print(ticker, t++, tape::make_contract_key(kDay, true, k * 1000), 1,
                              put * 10'000));
  }
  return out;
}

TEST(TapeReference, UnderlyingClassTable) {
  struct Case {
    const char* root;
    uint8_t cls;
  } cases[] = {{"SPX", 0}, {"SPXW", 0}, {"XSP", 0}, {"spx", 2}, {"ARKK", 1}, {"GLD", 1},
               {"SLV", 1}, {"MRUT", 2}, {"ARKF", 2}, {"", 2},   {"SPY", 1}};
  for (const auto& c : cases) EXPECT_EQ(underlying_class(c.root), c.cls) << c.root;
}

TEST(TapeReference, MidRuleNeverWrapsBelowZero) {
  tape::TapeChunk c;
  auto add = [&](uint32_t price, int16_t bid_off, int16_t ask_off) {
    c.words.push_back(0);
    c.contract_index.push_back(0);
    c.trade_sequence.push_back(0);
    c.size.push_back(1);
    c.price.push_back(price);
    c.bid_offset.push_back(bid_off);
    c.ask_offset.push_back(ask_off);
  };
  add(10'000, -5, 5);                  // $1 ± 5 cents
  add(100, -5, 5);                     // bid below zero
  add(10'000, tape::kAbsentOffset, 5);  // no bid
  add(10'000, 5, -5);                  // crossed
  add(4'294'967'000, 0, 32'767);       // mid past 32 bits
  EXPECT_EQ(row_quote_mid(c, 0), 10'000u);
  EXPECT_FALSE(row_quote_mid(c, 1));
  EXPECT_FALSE(row_quote_mid(c, 2));
  EXPECT_FALSE(row_quote_mid(c, 3));
  EXPECT_FALSE(row_quote_mid(c, 4));
}

TEST(TapeReference, StepsComputedThenHeldAndSeriesStartsAtTheStepInForce) {
  TapeFixture f;
  f.add(parity_quotes("SPY", kRefOpen + 55 * kSecondUs));
  f.add({plain_print("SPY", kRefOpen + 90 * kSecondUs, tape::make_contract_key(kDay, false, 150'000))});
  f.add({plain_print("SPY", kRefOpen + 190 * kSecondUs, tape::make_contract_key(kDay, false, 150'000))});
  auto a = tape_reference_level(f.store(), "SPY", 0, local::kFarFutureMs);
  EXPECT_EQ(a.bucket_secs, 60u);
  ASSERT_EQ(a.series.size(), 2u);
  EXPECT_EQ(a.series[0].kind, 0);
  EXPECT_DOUBLE_EQ(a.series[0].level_usd, 101.0);
  EXPECT_EQ(a.series[0].start_ms, ref_ms(kRefOpen + 60 * kSecondUs));
  EXPECT_EQ(a.series[1].kind, 1);
  EXPECT_EQ(a.series[1].start_ms, ref_ms(kRefOpen + 180 * kSecondUs));
  EXPECT_EQ(a.series[1].computed_ms, ref_ms(kRefOpen + 60 * kSecondUs));
  EXPECT_EQ(a.level.state, tape::RefState::held);
  EXPECT_DOUBLE_EQ(a.level.level, 101.0);
  EXPECT_EQ(a.level.age_s, 130u);

  a = tape_reference_level(f.store(), "SPY", ref_ms(kRefOpen + 120 * kSecondUs),
                           ref_ms(kRefOpen + 170 * kSecondUs));
  ASSERT_EQ(a.series.size(), 1u);
  EXPECT_EQ(a.series[0].kind, 0);

  // Unknown ticker: no level, no series, the coverage with its notes.
  a = tape_reference_level(f.store(), "NOPE", 0, local::kFarFutureMs);
  EXPECT_FALSE(a.level.has_level);
  EXPECT_TRUE(a.series.empty());
}

TEST(TapeReference, NoQuotesCollapseIntoOneStepAndWatchedTickersStepEachSecond) {
  TapeFixture f;
  const std::vector<std::string> watched{"QQQ"};
  tape::set_watched_tickers(*f.ctx, watched, {});
  std::vector<PlainPrint> prints;
  std::vector<std::pair<double, double>> quotes;
  for (uint64_t s = 0; s < 300; s += 7) {
    for (const char* t : {"SPY", "QQQ"}) {
      prints.push_back(plain_print(t, kRefOpen + s * kSecondUs, tape::make_contract_key(kDay, false, 100'000)));
      quotes.emplace_back(0.0, 0.0);  // no quote
    }
  }
  f.add(prints, quotes);
  auto spy = tape_reference_level(f.store(), "SPY", 0, local::kFarFutureMs);
  ASSERT_EQ(spy.series.size(), 1u);
  EXPECT_EQ(spy.series[0].kind, 2);
  EXPECT_EQ(spy.series[0].start_ms, ref_ms(kRefOpen + 60 * kSecondUs));
  auto qqq = tape_reference_level(f.store(), "QQQ", 0, local::kFarFutureMs);
  EXPECT_EQ(qqq.bucket_secs, 1u);
  ASSERT_EQ(qqq.series.size(), 1u);
  EXPECT_EQ(qqq.series[0].start_ms, ref_ms(kRefOpen + 7 * kSecondUs));
}

TEST(TapeReference, KeepsTheThreeNearestExpiries) {
  TapeFixture f;
  std::vector<PlainPrint> prints;
  for (int64_t e : {1, 2, 3, 9, 0, -1})
    prints.push_back(plain_print("SPY", kRefOpen + prints.size(),
                                 tape::make_contract_key(static_cast<uint32_t>(kDay + e), false, 100'000)));
  f.add(prints);
  auto range = tape::ticker_all_chunks(tape::tape_ticker_entry(f.store(), "SPY")->data);
  ReferenceState s = make_reference_state("SPY", kDay, 60);
  for (const auto& c : range.chunks) fold_reference_chunk(s, *c, *range.contract_keys);
  std::vector<uint32_t> kept;
  for (const auto& [e, strikes] : s.refs.by_expiry) kept.push_back(e);
  // +9 came after three were kept and is later: skipped; today then pushed +3 out;
  // yesterday is never kept.
  EXPECT_EQ(kept, (std::vector<uint32_t>{kDay, kDay + 1, kDay + 2}));
}

TEST(TapeReference, CachedFoldIsReusedUntilNewChunksSealAndMatchesAFreshFold) {
  TapeFixture f;
  auto quotes = [&](uint64_t from_s, uint64_t to_s) {
    std::vector<PlainPrint> out;
    for (uint64_t s = from_s; s < to_s; ++s)
      for (const auto& p : parity_quotes("SPX", kRefOpen + s * kSecondUs)) out.push_back(p);
    return out;
  };
  f.add(quotes(0, 4'000));  // 24,000 rows: several sealed chunks
  const auto& ring = f.store().tape_answer_caches.queues[2];
  const auto first = tape_reference_level(f.store(), "SPX", 0, local::kFarFutureMs);
  ASSERT_EQ(ring.size(), 1u);
  const auto entry = ring.front().answer;
  EXPECT_GT(f.store().cache_bytes.load(), 0u);
  const auto again = tape_reference_level(f.store(), "SPX", 0, local::kFarFutureMs);
  EXPECT_EQ(ring.front().answer, entry);  // nothing new sealed: reused, not replaced
  EXPECT_EQ(again.series.size(), first.series.size());

  f.add(quotes(4'000, 6'000));
  const auto later = tape_reference_level(f.store(), "SPX", 0, local::kFarFutureMs);
  EXPECT_NE(ring.front().answer, entry);
  {
    std::lock_guard g(f.store().cache_lock);
    f.store().tape_answer_caches.queues[2].clear();
  }
  const auto fresh = tape_reference_level(f.store(), "SPX", 0, local::kFarFutureMs);
  ASSERT_EQ(later.series.size(), fresh.series.size());
  for (size_t i = 0; i < later.series.size(); ++i) {
    EXPECT_EQ(later.series[i].start_ms, fresh.series[i].start_ms);
    EXPECT_EQ(later.series[i].kind, fresh.series[i].kind);
    EXPECT_EQ(later.series[i].level_usd, fresh.series[i].level_usd);
  }
  EXPECT_EQ(later.level.level, fresh.level.level);
  EXPECT_EQ(later.expiry, "2026-03-09");
}

}  // namespace
}  // namespace kova::tapeq
