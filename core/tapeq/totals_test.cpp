#include "core/tapeq/totals.h"

#include <gtest/gtest.h>

#include "core/tapeq/print_record.h"
#include "core/tapeq/tapeq_test_util.h"

namespace kova::tapeq {
namespace {

using namespace testing;

constexpr uint64_t kOpen = 9 * kHourUs + 30 * kMinuteUs;  // 09:30 as an offset
const uint64_t kCall = tape::make_contract_key(kExpiry, false, 100'000);
const uint64_t kPut = tape::make_contract_key(kExpiry, true, 100'000);

WindowTotals oracle_totals(const std::vector<PlainPrint>& prints, std::string_view ticker,
                           uint64_t a, uint64_t b) {
  WindowTotals w;
  for (const auto& p : prints) {
    if (p.ticker != ticker || p.t < a || p.t >= b) continue;
    const unsigned slot = (tape::contract_is_put(p.key) ? 3 : 0) + p.side;
    w.size[slot] += p.size;
    w.premium[slot] += static_cast<uint64_t>(p.premium);
    ++w.prints;
  }
  return w;
}

void expect_same_totals(const WindowTotals& got, const WindowTotals& want) {
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.premium, want.premium);
  EXPECT_EQ(got.prints, want.prints);
}

TEST(TapeTotals, PrintRecordTexts) {
  TapeFixture f;
  f.add({plain_print("SPY", kOpen, kCall)});
  const auto name = std::make_shared<const std::string>("SPY");
  tape::OptionPrint row;
  row.time_us = kOpen + 1'234;  // 1,234 µs past a millisecond
  row.price = 12'345;
  row.bid = 0;
  row.ask = 12'500;
  row.premium = 123'456;
  row.trade_condition = 511;
  row.trade_exchange = 0;
  row.size = 3;
  row.side = 1;
  const auto r = print_record_from_row(f.store(), name, tape::make_contract_key(kExpiry, true, 5'500), row);
  EXPECT_EQ(r.contract, "SPY   260318P00005500");
  EXPECT_EQ(r.expiry, "2026-03-18");
  EXPECT_EQ(r.time_ms, (kEpochUs + static_cast<int64_t>(kOpen)) / 1000 + 1);
  EXPECT_EQ(r.time_micros, 234);
  EXPECT_FALSE(r.bid);
  EXPECT_DOUBLE_EQ(*r.ask, 1.25);
  EXPECT_FALSE(r.code9);
  EXPECT_EQ(r.code8, 0);
  EXPECT_DOUBLE_EQ(r.premium, 1'234.56);
  EXPECT_DOUBLE_EQ(r.price, 1.2345);
  EXPECT_DOUBLE_EQ(r.strike, 5.5);
  EXPECT_TRUE(r.is_put);
  EXPECT_EQ(r.side, 1);
  row.time_us = kOpen;
  row.trade_condition = 3;
  row.trade_exchange = 255;
  const auto long_name = std::make_shared<const std::string>("GOOGLEX");
  const auto big = print_record_from_row(f.store(), long_name,
                                         tape::make_contract_key(kExpiry, false, 123'456'789), row);
  EXPECT_EQ(big.contract, "GOOGLEX260318C123456789");
  EXPECT_EQ(big.time_micros, 0);
  EXPECT_EQ(big.code9, 3);
  EXPECT_FALSE(big.code8);
}

TEST(TapeTotals, WindowsReadMinuteSlotsAndEdgeRows) {
  TapeFixture f;
  std::vector<PlainPrint> prints;
  // One print every 10 s from 09:29 to 09:50, calls and puts, every side.
  for (uint64_t t = kOpen - kMinuteUs; t < kOpen + 20 * kMinuteUs; t += 10'000'000)
    prints.push_back(plain_print("SPY", t, (t / 10'000'000) % 2 ? kPut : kCall,
                                 static_cast<uint32_t>(1 + t % 7), 10'000,
                                 static_cast<unsigned>((t / 10'000'000) % 3)));
  f.add(prints);
  const tape::TickerTape& spy = *tape::tape_ticker_entry(f.store(), "SPY");
  struct Case {
    const char* name;
    uint64_t a, b;
  } cases[] = {
      {"day", 0, kOpen + kHourUs},
      {"whole minutes", kOpen, kOpen + 15 * kMinuteUs},
      {"half minute start", kOpen + 30'000'000, kOpen + 15 * kMinuteUs},
      {"inside one minute", kOpen + 10'000'000, kOpen + 50'000'000},
      {"both edges partial", kOpen + 5'000'000, kOpen + 7 * kMinuteUs + 1},
      {"empty", kOpen + 5'000'000, kOpen + 5'000'000},
      {"reversed", kOpen + 6 * kMinuteUs, kOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowTotals got = ticker_totals_between(spy, c.a, c.b);
    EXPECT_TRUE(got.exact);
    EXPECT_EQ(got.contract_count, 2u);
    EXPECT_EQ(got.facts.state, 1);
    expect_same_totals(got, oracle_totals(f.plain, "SPY", c.a, c.b));
  }
  const auto empty = ticker_totals_between(spy, kOpen, kOpen);
  EXPECT_EQ(empty.prints, 0u);
}

TEST(TapeTotals, WindowBeforeHeldFromWidensToWholeMinutes) {
  TapeFixture f;
  std::vector<PlainPrint> prints;
  for (uint64_t i = 0; i < 20'000; ++i)
    prints.push_back(plain_print("SPY", kOpen + i * 1'000'000, i % 2 ? kPut : kCall, 1, 10'000,
                                 static_cast<unsigned>(i % 3)));
  f.add(prints);
  f.trim(1);
  const tape::TickerTape& spy = *tape::tape_ticker_entry(f.store(), "SPY");
  const uint64_t held_from = spy.data.trimmed_before_us;
  ASSERT_GT(held_from, kOpen + kMinuteUs);
  const uint64_t a = kOpen + 30'000'000, b = kOpen + 5 * kMinuteUs + 10'000'000;
  const WindowTotals got = ticker_totals_between(spy, a, b);
  EXPECT_FALSE(got.exact);
  expect_same_totals(got, oracle_totals(f.plain, "SPY", kOpen, kOpen + 6 * kMinuteUs));
  // From 0 past the last print still answers from the day totals.
  const WindowTotals day = ticker_totals_between(spy, 0, UINT64_MAX);
  EXPECT_TRUE(day.exact);
  expect_same_totals(day, oracle_totals(f.plain, "SPY", 0, UINT64_MAX));
}

TEST(TapeTotals, MinuteSlotSearchCapsAtTheIndexWidth) {
  const std::vector<uint16_t> keys{3, 5, 9, 65'534};
  using Range = std::pair<size_t, size_t>;
  EXPECT_EQ(minute_slots_between(keys, 4, 10), Range(1, 3));
  EXPECT_EQ(minute_slots_between(keys, 0, 100'000), Range(0, 4));
  EXPECT_EQ(minute_slots_between(keys, 10, 10), Range(0, 0));
}

TEST(TapeByContract, RanksByMeasureThenTickerThenContractKey) {
  TapeFixture f;
  const uint64_t k1 = tape::make_contract_key(kExpiry, false, 90'000);
  const uint64_t k2 = tape::make_contract_key(kExpiry, true, 80'000);
  const uint64_t k3 = tape::make_contract_key(kExpiry + 1, false, 70'000);
  f.add({
      plain_print("SPY", kOpen, k3, 2, 10'000, 0),  // $200 bought
      plain_print("SPY", kOpen + 1, k2, 2, 10'000, 0),
      plain_print("SPY", kOpen + 2, k1, 2, 10'000, 0),
      plain_print("AAPL", kOpen + 3, k1, 2, 10'000, 0),
      plain_print("QQQ", kOpen + 4, k1, 5, 10'000, 1),  // sold: net −$500
      plain_print("QQQ", kOpen + 5, k2, 1, 10'000, 2),  // mid: net 0
  });
  auto a = tape_by_contract(f.store(), "", local::ContractOrder::premium, 100);
  ASSERT_EQ(a.rows.size(), 6u);
  EXPECT_EQ(a.candidates, 6u);
  EXPECT_EQ(a.rows[0].contract, "QQQ   260318C00090000");
  EXPECT_DOUBLE_EQ(a.rows[0].premium_sold, 500);
  // Equal measures: AAPL before SPY; within SPY by expiry, then call before put, then strike.
  EXPECT_EQ(*a.rows[1].ticker, "AAPL");
  EXPECT_EQ(a.rows[2].contract, "SPY   260318C00090000");
  EXPECT_EQ(a.rows[3].contract, "SPY   260318P00080000");
  EXPECT_EQ(a.rows[4].contract, "SPY   260319C00070000");

  a = tape_by_contract(f.store(), "", local::ContractOrder::net_premium, 100);
  EXPECT_EQ(*a.rows[4].ticker, "QQQ");  // net 0
  EXPECT_EQ(a.rows[5].contracts_by_side[1], 5u);  // net −$500 ranks last
  EXPECT_EQ(a.order, local::ContractOrder::net_premium);

  a = tape_by_contract(f.store(), "SPY", local::parse_contract_order("nonsense"), 0);
  EXPECT_EQ(a.order, local::ContractOrder::premium);
  ASSERT_EQ(a.rows.size(), 1u);
  EXPECT_EQ(a.candidates, 3u);
  EXPECT_EQ(a.coverage.newest_print, (kEpochUs + static_cast<int64_t>(kOpen) + 2) / 1000);

  a = tape_by_contract(f.store(), "NOPE", local::ContractOrder::premium, 10'000);
  EXPECT_TRUE(a.rows.empty());
  EXPECT_EQ(a.candidates, 0u);
}

TEST(TapeByContract, RowFigures) {
  TapeFixture f;
  auto p1 = plain_print("SPY", kOpen, kCall, 10, 20'000, 0);
  auto p2 = plain_print("SPY", kOpen + 5'000'000, kCall, 3, 21'000, 2);
  p1.oi = 0;
  p2.oi = 0;
  f.add({p1, p2});
  auto a = tape_by_contract(f.store(), "SPY", local::ContractOrder::contracts, 5);
  ASSERT_EQ(a.rows.size(), 1u);
  const auto& r = a.rows[0];
  EXPECT_EQ(r.contracts, 13u);
  EXPECT_FALSE(r.open_interest);
  EXPECT_DOUBLE_EQ(r.largest_premium, 2'000);
  EXPECT_DOUBLE_EQ(r.largest_price, 2.0);
  EXPECT_EQ(r.largest_size, 10u);
  EXPECT_DOUBLE_EQ(r.last_price, 2.1);
  EXPECT_EQ(r.first_time_ms, (kEpochUs + static_cast<int64_t>(kOpen)) / 1000);
  EXPECT_EQ(r.last_time_ms, (kEpochUs + static_cast<int64_t>(kOpen) + 5'000'000) / 1000);
  EXPECT_EQ(r.largest_time_ms, r.first_time_ms);
  EXPECT_EQ(r.prints, 2u);
  EXPECT_DOUBLE_EQ(r.premium, 2'630);
}

}  // namespace
}  // namespace kova::tapeq
