#include "core/tapeq/rule_hits.h"

#include <algorithm>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "core/tape/tape_scan.h"
#include "core/tapeq/tapeq_test_util.h"
#include "platform/clock.h"

namespace kova::tapeq {
namespace {

using namespace testing;

alerts::Rule hits_rule(std::vector<std::string> tickers, double threshold = 1) {
  alerts::Rule r;
  r.id = "t";
  r.name = "T";
  r.scope.tickers = std::move(tickers);
  r.measure = alerts::Measure::total_premium;
  r.threshold = threshold;
  r.cooldown_secs = 0;
  return r;
}

const uint64_t kKey = tape::make_contract_key(static_cast<uint32_t>(kDay), false, 100'000);
constexpr uint64_t kOpen = 34'200'000'000;  // 09:30 as an offset

TEST(RuleHits, MergesTickersInTimeThenSequenceOrder) {
  TapeFixture f;
  PlainPrint a = plain_print("SPY", kOpen + 5'000'000, kKey, 2);
  a.seq = 9;
  PlainPrint b = plain_print("QQQ", kOpen + 5'000'000, kKey, 3);
  b.seq = 4;
  PlainPrint c = plain_print("SPY", kOpen + 1'000'000, kKey, 4);
  f.add({a, b, c});
  const RuleTapeTest t = run_rule_on_tape(f.store(), hits_rule({"SPY", "QQQ", "IWM"}), 0);
  ASSERT_EQ(t.summary.events.size(), 3u);
  EXPECT_EQ(t.summary.events[0].facts.contracts, 4);
  EXPECT_EQ(t.summary.events[1].ticker, "QQQ");  // same time: the lower trade sequence first
  EXPECT_EQ(t.summary.events[2].ticker, "SPY");
  EXPECT_EQ(t.summary.prints_considered, 3u);
  EXPECT_EQ(t.summary.in_scope, 3u);
  EXPECT_EQ(t.first_print_ms, (kEpochUs + static_cast<int64_t>(kOpen) + 1'000'000) / 1000);
  EXPECT_EQ(t.summary.events[0].contract->expiry, expiry_text(kDay));
  EXPECT_FALSE(t.started_late);
}

// Eleven tickers (the merge pads to sixteen), one spread over several
// chunks, one the tape lacks, many sharing a time and some a time and a
// trade sequence too: the rows come out by time, then sequence, then the
// ticker's place in the rule's list.
TEST(RuleHits, MergesManyTickersAcrossChunks) {
  TapeFixture f;
  const std::vector<std::string> tickers = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "ABSENT"};
  std::mt19937_64 rng(3);
  struct Want {
    uint64_t t;
    uint32_t seq;
    size_t place;
    uint32_t size;
  };
  std::vector<Want> want;
  std::vector<PlainPrint> batch;
  uint32_t size = 0;
  // Step by step through time, so each ticker's rows arrive in order.
  for (uint64_t step = 0; step < 9'000; ++step) {
    for (size_t k = 0; k + 1 < tickers.size(); ++k) {
      if (k > 0 && rng() % 40 != 0) continue;  // "A" prints at every step
      PlainPrint p = plain_print(tickers[k], kOpen + step * 1'000, kKey, ++size);
      p.seq = static_cast<uint32_t>(step * 4 + rng() % 2);
      want.push_back({p.t, p.seq, k, size});
      batch.push_back(p);
    }
    if (batch.size() >= 1'000) {
      f.add(batch);
      batch.clear();
    }
  }
  f.add(batch);
  std::sort(want.begin(), want.end(), [](const Want& a, const Want& b) {
    return std::tie(a.t, a.seq, a.place) < std::tie(b.t, b.seq, b.place);
  });
  alerts::Rule r = hits_rule(tickers);
  r.window_secs = 0;
  const RuleTapeTest t = run_rule_on_tape(f.store(), r, 0);
  ASSERT_EQ(t.summary.events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(t.summary.events[i].facts.contracts, want[i].size) << i;
}

// The alerts name each contract as the tape scan writes its symbol: short
// roots padded, long ones not, strikes of one to ten digits, expiries that
// share a place in the writer's day cache.
TEST(RuleHits, ContractSymbolsAsTheScanWritesThem) {
  TapeFixture f;
  const uint32_t day = static_cast<uint32_t>(kDay);
  const uint64_t keys[] = {kKey, tape::make_contract_key(day + 16, true, 5),
                           tape::make_contract_key(day + 32, false, 123'456'789),
                           tape::make_contract_key(day, true, 4'294'967'295u)};
  std::vector<PlainPrint> prints;
  uint64_t t = kOpen;
  for (const char* ticker : {"SPY", "LONGROOT"})
    for (uint64_t key : keys) prints.push_back(plain_print(ticker, t += 1'000'000, key));
  f.add(prints);
  const RuleTapeTest test = run_rule_on_tape(f.store(), hits_rule({"SPY", "LONGROOT"}), 0);
  ASSERT_EQ(test.summary.events.size(), prints.size());
  for (size_t i = 0; i < prints.size(); ++i)
    EXPECT_EQ(test.summary.events[i].contract->occ, tape::scan_contract_symbol(prints[i].ticker, prints[i].key, true));
}

TEST(RuleHits, ATickerTheTapeDoesNotHoldFeedsNothing) {
  TapeFixture f;
  f.add({plain_print("SPY", kOpen, kKey)});
  const RuleTapeTest t = run_rule_on_tape(f.store(), hits_rule({"NVDA"}), 0);
  EXPECT_EQ(t.summary.prints_considered, 0u);
  EXPECT_FALSE(t.first_print_ms);
  EXPECT_FALSE(t.note_en.empty());
  EXPECT_FALSE(t.note_ar.empty());
}

// Every ticker: only the newest whole minutes holding at most 3,000,000
// prints are fed, and the test says it started late.
TEST(RuleHits, AllTickersStartAtAMinuteBoundary) {
  TapeFixture f;
  f.add({plain_print("SPY", kOpen, kKey), plain_print("SPY", kOpen + 120'000'000, kKey)});
  tape::TapeStore& s = f.store();
  const size_t m = kOpen / 60'000'000;
  s.minute_counts[m + 1].store(2'000'000);
  s.minute_counts[m + 2].store(1'999'999);
  const RuleTapeTest t = run_rule_on_tape(s, hits_rule({}), 0);
  EXPECT_EQ(t.summary.prints_considered, 1u);  // the 09:30 print lies before minute m + 2
  EXPECT_GE(t.since_ms, (kEpochUs + static_cast<int64_t>(m + 2) * 60'000'000) / 1000);
  EXPECT_TRUE(t.started_late);
}

TEST(RuleHits, SharedFor30SecondsPerKeyAndFloor) {
  TapeFixture f;
  f.add({plain_print("SPY", kOpen, kKey)});
  ManualClock clock;
  auto first = rule_hits_on_tape(f.store(), "k", hits_rule({"SPY"}), 0, clock);
  clock.advance_ms(29'999);
  EXPECT_EQ(rule_hits_on_tape(f.store(), "k", hits_rule({"SPY"}), 0, clock), first);
  EXPECT_NE(rule_hits_on_tape(f.store(), "k", hits_rule({"SPY"}), -0.0, clock), first);  // floor bits differ
  auto other = rule_hits_on_tape(f.store(), "k", hits_rule({"SPY"}), 0, clock);
  clock.advance_ms(30'000);
  EXPECT_NE(rule_hits_on_tape(f.store(), "k", hits_rule({"SPY"}), 0, clock), other);
}

}  // namespace
}  // namespace kova::tapeq
