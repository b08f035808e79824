#include "core/tape/tape_scan.h"

#include <gtest/gtest.h>

#include "core/tape/tape_test_util.h"

namespace kova::tape {
namespace {

using testing::kEpochUs;
constexpr int64_t kNoon = 12 * testing::kHourUs;  // 150 minutes after the open

FeedPrint scan_print(int64_t offset, int64_t size, int exchange = 1, int condition = 0,
                     uint8_t side = 0, double strike = 100.0, bool put = false) {
  FeedPrint p = testing::feed_print("AAPL", offset, strike, size, 10.0, put);  // $1,000 a contract
  p.trade_exchange = exchange;
  p.trade_condition = condition;
  p.side = side;
  return p;
}

ScanResult scan_of(const std::vector<FeedPrint>& prints, const std::string& query = "",
                   std::string_view ticker = "") {
  auto ctx = testing::make_context();
  testing::ingest(*ctx, prints);
  reset_contract_first_seen();
  const std::string path = "scan?" + query;
  return tape_scan_prints_at(*ctx->store, ticker, local::parse_core_path(path).args, 1'000);
}

TEST(TapeScan, SweepRunsAtTheGapEdge) {
  struct Case {
    const char* name;
    std::vector<FeedPrint> prints;
    uint32_t sweeps;
  } cases[] = {
      {"two exchanges 50,000 µs apart",
       {scan_print(kNoon - 50'000, 15, 1), scan_print(kNoon, 15, 2)}, 1},
      {"50,001 µs apart", {scan_print(kNoon - 50'001, 15, 1), scan_print(kNoon, 15, 2)}, 0},
      {"one exchange", {scan_print(kNoon - 10, 15, 3), scan_print(kNoon, 15, 3)}, 0},
      {"condition 95 alone", {scan_print(kNoon, 30, 1, 95)}, 1},
      {"mid prints never sweep", {scan_print(kNoon - 10, 15, 1, 95, 2), scan_print(kNoon, 15, 2, 0, 2)}, 0},
      {"a side change breaks the run",
       {scan_print(kNoon - 10, 15, 1, 0, 0), scan_print(kNoon, 15, 2, 0, 1)}, 0},
  };
  for (const auto& c : cases) {
    // A big call elsewhere keeps every case flagged by imbalance at least.
    auto prints = c.prints;
    const auto r = scan_of(prints);
    uint32_t sweeps = 0;
    for (const auto& row : r.rows) sweeps += row.sweeps;
    EXPECT_EQ(sweeps, c.sweeps) << c.name;
    if (c.sweeps) {
      ASSERT_EQ(r.rows.size(), 1u) << c.name;
      EXPECT_TRUE(r.rows[0].flags.sweep);
      EXPECT_EQ(r.rows[0].sweep_side, 0);
      EXPECT_EQ(r.rows[0].sweep_premium_usd, 30'000.0);
    }
  }
}

TEST(TapeScan, WindowEdgeAndRowFields) {
  // The window is (now − 300 s, now]: a print exactly 300 s back is out.
  const auto r = scan_of({scan_print(kNoon - 300'000'000, 100, 1, 95),
                          scan_print(kNoon - 299'999'999, 30, 1, 95), scan_print(kNoon, 1, 7)});
  EXPECT_EQ(r.contracts_in_stretch, 1u);
  ASSERT_EQ(r.rows.size(), 1u);
  const ScanRow& row = r.rows[0];
  EXPECT_EQ(row.contracts_window, 31u);
  EXPECT_EQ(row.premium_window_usd, 31'000.0);
  EXPECT_EQ(row.premium_last_min_usd, 1'000.0);
  EXPECT_EQ(row.day_volume, 131u);  // the day record counts the early print
  EXPECT_EQ(row.contract_symbol, "AAPL  260318C00100000");
  EXPECT_EQ(row.expiry_text, "2026-03-18");
  EXPECT_EQ(row.oi_source, 2);
  EXPECT_EQ(row.last_print, (kEpochUs + kNoon) / 1000);
  EXPECT_EQ(r.as_of, (kEpochUs + kNoon) / 1000);
  EXPECT_EQ(r.first_seen, std::vector<int64_t>{1'000});
}

TEST(TapeScan, Filters) {
  const std::vector<FeedPrint> prints{
      scan_print(kNoon - 5, 60, 1, 95, 0, 100.0, false),  // $60,000 bought call
      scan_print(kNoon - 4, 40, 1, 95, 1, 105.0, true),   // $40,000 sold put
      scan_print(kNoon - 3, 30, 1, 95, 0, 110.0, true),   // $30,000 + $30,000 even put
      scan_print(kNoon, 30, 1, 95, 1, 110.0, true),
  };
  struct Case {
    const char* query;
    std::vector<double> strikes;
  } cases[] = {
      // Equal premiums (the call and the even put) sort by symbol.
      {"", {100.0, 110.0, 105.0}},
      {"type=put", {110.0, 105.0}},
      {"type=call", {100.0}},
      {"type=Put", {100.0, 110.0, 105.0}},  // exact lower case only
      {"side=bought", {100.0}},
      {"side=sold", {105.0}},  // the even put drops
      {"min=50000", {100.0, 110.0}},
      {"exp=2026-03-18", {100.0, 110.0, 105.0}},
      {"exp=2026-03-19", {}},
  };
  for (const auto& c : cases) {
    const auto r = scan_of(prints, c.query);
    std::vector<double> strikes;
    for (const auto& row : r.rows) strikes.push_back(row.strike);
    EXPECT_EQ(strikes, c.strikes) << c.query;
    EXPECT_EQ(r.rows.size(), r.first_seen.size());
  }
  EXPECT_EQ(scan_of(prints, "exp=2026-03-19").expiries, std::vector<std::string>{"2026-03-18"});
}

TEST(TapeScan, CapFirstSightAndChainOpenInterest) {
  std::vector<FeedPrint> prints;
  for (int i = 0; i < 210; ++i) prints.push_back(scan_print(kNoon - i, 30, 1, 95, 0, 10.0 + i));
  replace_chain_open_interest({{"AAPL260318C00010000", 5}});
  auto ctx = testing::make_context();
  testing::ingest(*ctx, prints);
  reset_contract_first_seen();
  const auto first = tape_scan_prints_at(*ctx->store, "AAPL", {}, 1'000);
  EXPECT_EQ(first.rows.size(), kScanMaxRows);
  EXPECT_EQ(first.qualified, 210u);
  EXPECT_TRUE(first.chain_oi_loaded);
  // Equal premiums sort by symbol: the 10 strike comes first.
  EXPECT_EQ(first.rows[0].strike, 10.0);
  EXPECT_EQ(first.rows[0].oi_source, 0);
  EXPECT_EQ(first.rows[0].open_interest, 5u);
  EXPECT_FALSE(first.rows[0].flags.vol_oi);  // a day volume of 30 is below 100
  EXPECT_EQ(first.chain_oi_rows, 1u);
  // A contract seen later sorts first under "new".
  FeedPrint late = scan_print(kNoon + 1, 30, 1, 95, 0, 500.0);
  testing::ingest(*ctx, {late});
  const auto path = std::string("scan?sort=new");
  const auto second = tape_scan_prints_at(*ctx->store, "", local::parse_core_path(path).args, 2'000);
  EXPECT_EQ(second.rows[0].strike, 500.0);
  EXPECT_EQ(second.first_seen[0], 2'000);
  EXPECT_EQ(second.first_seen[1], 1'000);
  replace_chain_open_interest({});
}

}  // namespace
}  // namespace kova::tape
