#include "core/tapeq/status.h"

#include <gtest/gtest.h>

#include "core/tapeq/activity.h"
#include "core/tapeq/tapeq_test_util.h"

namespace kova::tapeq {
namespace {

using namespace testing;

constexpr uint64_t kStatusOpen = 9 * kHourUs + 30 * kMinuteUs;

TEST(TapeUnusual, VolumeAgainstOpenInterest) {
  TapeFixture f;
  auto p = [](const char* t, uint32_t strike, uint32_t size, uint32_t oi, bool put = false) {
    auto x = plain_print(t, kStatusOpen, tape::make_contract_key(kExpiry, put, strike), size);
    x.oi = oi;
    return x;
  };
  f.add({p("SPY", 100'000, 50, 50),            // ratio 1.0: listed
         p("SPY", 101'000, 49, 50),            // below: not listed
         p("SPY", 102'000, 10, 0),             // no open interest
         p("SPY", 103'000, 100, 50),           // ratio 2, volume 100
         p("QQQ", 103'000, 200, 100),          // ratio 2, volume 200: first
         p("AAPL", 100'000, 100, 50, true),    // ratio 2, volume 100, AAPL before SPY
         p("SPY", 90'000, 100, 50, true)});    // same ratio, volume, ticker: by key
  auto a = tape_unusual_prints(f.store(), "", 100);
  EXPECT_EQ(a.candidates, 5u);
  EXPECT_EQ(a.without_open_interest, 1u);
  ASSERT_EQ(a.rows.size(), 5u);
  EXPECT_EQ(*a.rows[0].ticker, "QQQ");
  EXPECT_EQ(*a.rows[1].ticker, "AAPL");
  EXPECT_EQ(a.rows[2].contract, "SPY   260318C00103000");
  EXPECT_EQ(a.rows[3].contract, "SPY   260318P00090000");
  EXPECT_DOUBLE_EQ(a.rows[4].ratio, 1.0);
  a = tape_unusual_prints(f.store(), "", 0);
  EXPECT_EQ(a.rows.size(), 1u);
  EXPECT_EQ(a.candidates, 5u);
  a = tape_unusual_prints(f.store(), "NOPE", 10'000);
  EXPECT_TRUE(a.rows.empty());
  EXPECT_EQ(a.candidates, 0u);
}

TEST(TapeActivity, ContractsOfOneTickerAndWholeMinutesForAll) {
  TapeFixture f;
  const uint64_t k1 = tape::make_contract_key(kExpiry, false, 100'000);
  const uint64_t k2 = tape::make_contract_key(kExpiry, true, 100'000);
  f.add({plain_print("SPY", kStatusOpen, k1, 6),
         plain_print("SPY", kStatusOpen + 10 * kMinuteUs, k1, 1),
         plain_print("SPY", kStatusOpen + 10 * kMinuteUs + 1, k2, 1),
         plain_print("QQQ", kStatusOpen + 6 * kMinuteUs + 30'000'000, k1, 3),
         plain_print("QQQ", kStatusOpen + 6 * kMinuteUs + 10'000'000, k1, 4)});
  auto a = tape_market_totals(f.store(), "SPY", 300, 10);
  ASSERT_EQ(a.rows.size(), 2u);  // equal totals: by contract text
  EXPECT_EQ(*a.rows[0].contract, "SPY   260318C00100000");
  EXPECT_EQ(a.rows[0].prints, 1u);
  // All tickers over 300 s count whole minutes from 09:35:00.
  a = tape_market_totals(f.store(), "", 300, 10);
  ASSERT_EQ(a.rows.size(), 2u);
  EXPECT_EQ(*a.rows[0].ticker, "QQQ");
  EXPECT_EQ(a.rows[0].prints, 2u);
  EXPECT_EQ(a.rows[1].prints, 2u);
  EXPECT_FALSE(a.rows[0].contract);
  EXPECT_EQ(a.window_from_ms, (kEpochUs + static_cast<int64_t>(kStatusOpen + 5 * kMinuteUs)) / 1000);
  // The whole day from the day totals; n 0 keeps one row.
  a = tape_market_totals(f.store(), "", UINT32_MAX, 0);
  EXPECT_EQ(a.row_count, 2u);
  ASSERT_EQ(a.rows.size(), 1u);
  EXPECT_EQ(a.rows[0].prints, 3u);
  EXPECT_EQ(a.window_from_ms, kEpochUs / 1000);
  a = tape_market_totals(f.store(), "QQQ", 60, 10);
  EXPECT_TRUE(a.rows.empty());
}

TEST(TapeStatusReading, CountsRateAndLastMinute) {
  TapeFixture empty;
  auto s = tape_status(empty.store());
  EXPECT_FALSE(s.as_of);
  EXPECT_FALSE(s.day);
  EXPECT_FALSE(s.has_floor);
  EXPECT_TRUE(tape_ticker_list(empty.store()).empty());

  TapeFixture f;
  std::vector<PlainPrint> prints;
  for (uint64_t i = 0; i < 30; ++i)
    prints.push_back(plain_print("SPY", 2'000'000 + i * 100'000, tape::make_contract_key(kExpiry, false, 100'000)));
  f.add(prints);
  s = tape_status(f.store());
  EXPECT_EQ(s.day, "2026-03-09");
  EXPECT_EQ(s.prints_counted_today, 30u);
  EXPECT_EQ(s.tickers, 1u);
  EXPECT_EQ(s.contracts, 1u);
  // Seconds 2 to 4 of the day: the current slot (4) is not counted, the two
  // before it are, over 10.
  EXPECT_DOUBLE_EQ(s.prints_per_second, 2.0);
  EXPECT_EQ(s.last_minute_prints, 0u);
  EXPECT_EQ(tape_ticker_list(f.store()).size(), 1u);
  f.add({plain_print("SPY", 61'000'000, tape::make_contract_key(kExpiry, false, 100'000))});
  s = tape_status(f.store());
  EXPECT_EQ(s.last_minute_prints, 30u);

  tape::log_tape_event(f.store(), tape::SummaryRefusedEvent{"late"});
  const auto events = tape::tape_events_since(f.store(), 0);
  ASSERT_FALSE(events.empty());
  const auto copy = tape_event_clone(events.back());
  EXPECT_EQ(std::get<tape::SummaryRefusedEvent>(copy.data).reason, "late");
}

}  // namespace
}  // namespace kova::tapeq
