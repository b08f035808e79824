#include "core/tapeq/grid.h"

#include <gtest/gtest.h>

#include "core/tapeq/bars.h"
#include "core/tapeq/tapeq_test_util.h"
#include "core/tapeq/window_totals.h"

namespace kova::tapeq {
namespace {

using namespace testing;

constexpr uint64_t kGridOpen = 9 * kHourUs + 30 * kMinuteUs;

int64_t grid_ms(uint64_t offset) { return (kEpochUs + static_cast<int64_t>(offset)) / 1000; }

TEST(TapeStrikeGrid, DayTotalsAndWindowFoldAgree) {
  TapeFixture f;
  const uint64_t c100 = tape::make_contract_key(kExpiry, false, 100'000);
  const uint64_t p100 = tape::make_contract_key(kExpiry, true, 100'000);
  const uint64_t p90 = tape::make_contract_key(kExpiry, true, 90'000);
  const uint64_t c100b = tape::make_contract_key(kExpiry + 7, false, 100'000);
  f.add({plain_print("SPY", kGridOpen, c100, 3, 10'000, 0),
         plain_print("SPY", kGridOpen + kMinuteUs, p100, 2, 10'000, 1),
         plain_print("SPY", kGridOpen + 20 * kMinuteUs, p90, 4, 10'000, 0),
         plain_print("SPY", kGridOpen + 30 * kMinuteUs, c100b, 5, 10'000, 0),
         plain_print("SPY", kGridOpen + 30 * kMinuteUs + 1, c100, 1, 10'000, 1)});
  const auto day = tape_strike_grid(f.store(), "SPY", local::WindowDay{}, GridMeasure::net_premium);
  ASSERT_EQ(day.rows.size(), 3u);
  EXPECT_EQ(day.rows[0].expiry, "2026-03-18");
  EXPECT_DOUBLE_EQ(day.rows[0].strike, 90);
  EXPECT_DOUBLE_EQ(day.rows[0].call, 0);
  EXPECT_DOUBLE_EQ(day.rows[0].put, 400);
  EXPECT_DOUBLE_EQ(day.rows[1].call, 200);  // 300 bought − 100 sold
  EXPECT_DOUBLE_EQ(day.rows[1].put, -200);
  EXPECT_EQ(day.rows[2].expiry_day, kExpiry + 7);
  EXPECT_TRUE(day.available);
  const auto since = tape_strike_grid(f.store(), "SPY", local::WindowSince{0}, GridMeasure::net_premium);
  ASSERT_EQ(since.rows.size(), day.rows.size());
  EXPECT_DOUBLE_EQ(since.rows[1].call, 200);

  // The last 5 minutes fold only their rows: the two prints at 10:00.
  auto last = tape_strike_grid(f.store(), "SPY", local::WindowLastSeconds{300}, GridMeasure::bought);
  ASSERT_EQ(last.rows.size(), 2u);
  EXPECT_DOUBLE_EQ(last.rows[0].call, 0);  // sold only
  EXPECT_DOUBLE_EQ(last.rows[1].call, 5);
  EXPECT_EQ(last.end_ms, grid_ms(kGridOpen + 30 * kMinuteUs + 2));
  last = tape_strike_grid(f.store(), "SPY", local::WindowLastSeconds{300}, GridMeasure::prints);
  EXPECT_DOUBLE_EQ(last.rows[0].call, 1);
  const auto unknown = tape_strike_grid(f.store(), "NOPE", local::WindowDay{}, GridMeasure::premium);
  EXPECT_TRUE(unknown.rows.empty());
  EXPECT_TRUE(unknown.available);
}

TEST(TapeStrikeGrid, WindowBeforeHeldFromIsNotAvailable) {
  TapeFixture f;
  std::vector<PlainPrint> prints;
  for (uint64_t i = 0; i < 20'000; ++i)
    prints.push_back(plain_print("SPY", kGridOpen + i * 1'000'000,
                                 tape::make_contract_key(kExpiry, i % 2, 100'000)));
  f.add(prints);
  f.trim(1);
  const auto g = tape_strike_grid(f.store(), "SPY", local::WindowSince{grid_ms(kGridOpen + 2'000'000)},
                                  GridMeasure::contracts);
  EXPECT_FALSE(g.available);
  EXPECT_TRUE(g.rows.empty());
  const auto day = tape_strike_grid(f.store(), "SPY", local::WindowDay{}, GridMeasure::contracts);
  ASSERT_EQ(day.rows.size(), 1u);
  EXPECT_DOUBLE_EQ(day.rows[0].call + day.rows[0].put, 20'000);
}

TEST(TapeBars, MarketAndTickerMinuteBars) {
  TapeFixture f;
  const uint64_t k = tape::make_contract_key(kExpiry, false, 100'000);
  f.add({plain_print("SPY", kGridOpen, k, 4'000'000'000u),
         plain_print("QQQ", kGridOpen + 1, k, 4'000'000'000u),
         plain_print("QQQ", kGridOpen + 2 * kMinuteUs, k, 2)});
  const auto market = tape_market_minute_bars(f.store());
  ASSERT_EQ(market.bars.size(), 2u);  // the quiet minute between is left out
  EXPECT_EQ(market.bars[0].size[0], UINT32_MAX);
  EXPECT_EQ(market.bars[0].prints, 2u);
  EXPECT_EQ(market.bars[1].start_ms, grid_ms(kGridOpen + 2 * kMinuteUs));
  EXPECT_EQ(market.step_secs, 60u);
  const auto qqq = tape_ticker_minute_bars(f.store(), "QQQ");
  ASSERT_EQ(qqq.bars.size(), 2u);
  EXPECT_EQ(qqq.bars[1].size[0], 2u);
  EXPECT_TRUE(tape_ticker_minute_bars(f.store(), "NOPE").bars.empty());

  TapeFixture empty;
  EXPECT_TRUE(tape_market_minute_bars(empty.store()).bars.empty());
  const auto pace = tape_pace_all(empty.store(), 0);
  EXPECT_EQ(pace.window_secs, 1u);
  EXPECT_EQ(pace.prints, 0u);
  EXPECT_EQ(pace.prints_per_minute, 0);
}

TEST(TapeBars, PaceWindows) {
  TapeFixture f;
  const uint64_t k = tape::make_contract_key(kExpiry, false, 100'000);
  std::vector<PlainPrint> prints;
  for (uint64_t s = 0; s < 600; ++s) prints.push_back(plain_print(s % 2 ? "SPY" : "QQQ", kGridOpen + s * 1'000'000, k));
  f.add(prints);
  auto pace = tape_pace_all(f.store(), 300);
  EXPECT_EQ(pace.prints, 300u);  // seconds 300 to 599
  EXPECT_DOUBLE_EQ(pace.prints_per_minute, 60);
  EXPECT_DOUBLE_EQ(pace.premium, 30'000);
  pace = tape_pace_all(f.store(), 100'000);
  EXPECT_EQ(pace.window_secs, 86'400u);
  EXPECT_EQ(pace.prints, 600u);
  pace = tape_pace_for_ticker(f.store(), "SPY", 0);
  EXPECT_EQ(pace.window_secs, 1u);
  EXPECT_EQ(pace.prints, 1u);  // second 599
  EXPECT_DOUBLE_EQ(pace.prints_per_minute, 60);
}

TEST(TapeBars, SecondBarsFromTheRings) {
  TapeFixture f;
  const std::vector<std::string> watched{"SPY"};
  tape::set_watched_tickers(*f.ctx, watched, {});
  const uint64_t k = tape::make_contract_key(kExpiry, false, 100'000);
  f.add({plain_print("SPY", 3'000'000, k), plain_print("SPY", 7'500'000, k),
         plain_print("QQQ", 7'500'000, k)});
  auto one = tape_second_bars(f.store(), "SPY", 4);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->step_secs, 1u);
  ASSERT_EQ(one->bars.size(), 2u);
  EXPECT_EQ(one->bars[0].start_ms, grid_ms(3'000'000));
  EXPECT_EQ(one->bars[1].start_ms, grid_ms(7'000'000));
  auto five = tape_second_bars(f.store(), "SPY", 60);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->step_secs, 5u);
  ASSERT_EQ(five->bars.size(), 2u);
  EXPECT_EQ(five->bars[1].start_ms, grid_ms(5'000'000));
  EXPECT_FALSE(tape_second_bars(f.store(), "QQQ", 1));  // keeps no rings
  EXPECT_FALSE(tape_second_bars(f.store(), "NOPE", 1));
}

TEST(TapeWindowTotals, TickerWindowAndMinuteTotals) {
  TapeFixture f;
  const uint64_t k = tape::make_contract_key(kExpiry, false, 100'000);
  const uint64_t k2 = tape::make_contract_key(kExpiry + 1, true, 100'000);
  std::vector<PlainPrint> prints;
  for (uint64_t s = 0; s < 600; s += 10)
    prints.push_back(plain_print("SPY", kGridOpen + s * 1'000'000, s % 20 ? k2 : k, 2));
  f.add(prints);
  auto day = tape_ticker_totals(f.store(), "SPY", local::WindowDay{});
  EXPECT_EQ(day.prints, 60u);
  ASSERT_EQ(day.expiries.size(), 2u);
  EXPECT_EQ(day.expiries[1].expiry, "2026-03-19");
  EXPECT_EQ(day.expiries[1].size[3], 60u);
  EXPECT_EQ(day.contracts, 2u);
  auto none = tape_ticker_totals(f.store(), "SPY", local::WindowLastSeconds{0});
  EXPECT_EQ(none.prints, 0u);
  EXPECT_TRUE(none.expiries.empty());
  auto later = tape_ticker_totals(f.store(), "SPY", local::WindowSince{grid_ms(kHourUs * 20)});
  EXPECT_EQ(later.prints, 0u);

  auto w = tape_window_totals(f.store(), "SPY", grid_ms(kGridOpen + 30'000'000),
                              grid_ms(kGridOpen + 95'000'000));
  EXPECT_EQ(w.prints, 7u);  // 30 s to 90 s
  EXPECT_TRUE(w.exact);
  w = tape_window_totals(f.store(), "SPY", grid_ms(kGridOpen + 95'000'000), grid_ms(kGridOpen));
  EXPECT_EQ(w.prints, 0u);
  auto m = tape_minute_totals(f.store(), "SPY", grid_ms(kGridOpen + 30'000'000),
                              grid_ms(kGridOpen + 150'000'000));
  EXPECT_EQ(m.prints, 12u);  // 09:31:00 to 09:33:00
  EXPECT_EQ(m.window_from_ms, grid_ms(kGridOpen + kMinuteUs));
  auto unknown = tape_window_totals(f.store(), "NOPE", 0, local::kFarFutureMs);
  EXPECT_EQ(unknown.prints, 0u);
  EXPECT_TRUE(unknown.exact);
}

}  // namespace
}  // namespace kova::tapeq
