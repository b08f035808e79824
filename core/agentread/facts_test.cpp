#include "core/agentread/facts.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/greeks/greeks_board.h"
#include "core/tape/tape_scan.h"
#include "core/tapeq/grid.h"
#include "core/tapeq/prints.h"

namespace kova::agentread {
namespace {

constexpr int64_t kJuly1330Utc = 1'783'085'400'000;  // 2026-07-03 13:30 UTC, 09:30 New York
constexpr int64_t kJan2005Utc = 1'767'384'300'000;   // 2026-01-02 20:05 UTC, 15:05 New York

GreeksBoard facts_board(double spot, int strikes) {
  GreeksBoard b;
  b.symbol = "SPX";
  b.price_source = "market";
  b.built_at_ms = 10'000;
  BoardFigures f;
  f.spot = spot;
  f.dex = -1234.5;
  GammaLevelSet set;
  set.call_wall = 5100;
  set.zero_gamma = std::numeric_limits<double>::quiet_NaN();
  set.regime = "positive";
  for (int i = 0; i < strikes; ++i) set.rows.push_back(StrikeGexRow{4950.0 + i, 1.4, -0.5, 0.9});
  f.level_set = set;
  for (int d = 0; d < 20; ++d) f.expiries.push_back(20'000 + d);
  b.figures = f;
  return b;
}

TEST(AgentFacts, GammaBoardNearestStrikesAscending) {
  const auto o = agent_facts_gamma_levels(facts_board(5000, 100), 30, 10'000 + 1'249);
  const auto& rows = o.at("gex_by_strike").as_array();
  ASSERT_EQ(rows.size(), 30u);
  // 35 below and 35 above are nearest: 4985..5014 with 5000 ± 15 tied at the
  // edge, the board's earlier row (4985) kept.
  EXPECT_EQ(rows.front().at("strike").to_number<double>(), 4985);
  EXPECT_EQ(rows.back().at("strike").to_number<double>(), 5014);
  EXPECT_EQ(rows[0].at("call_gex"), 1);
  EXPECT_EQ(rows[0].at("put_gex"), -1);  // -0.5 rounds away from zero
  EXPECT_EQ(o.at("computed_ago_s").as_double(), 1.2);
  EXPECT_EQ(agent_facts_gamma_levels(facts_board(5000, 1), 30, 11'250).at("computed_ago_s").as_double(), 1.3);
  EXPECT_EQ(agent_facts_gamma_levels(facts_board(5000, 1), 30, 0).at("computed_ago_s").as_double(), 0);
  EXPECT_EQ(o.at("gamma_flip"), nullptr);
  EXPECT_EQ(o.at("level_engine").at("zero_gamma"), o.at("gamma_flip"));
  EXPECT_EQ(o.at("call_wall"), 5100.0);
  EXPECT_EQ(o.at("exposures_usd").at("delta"), -1235);
  EXPECT_EQ(o.at("expiries").as_array().size(), 12u);
  EXPECT_EQ(o.at("expiries").at(0), "2024-10-04");
  EXPECT_EQ(agent_facts_gamma_levels(facts_board(5000, 12), 40, 0).at("gex_by_strike").as_array().size(), 12u);
}

TEST(AgentFacts, BoardWithoutFiguresSaysWhy) {
  GreeksBoard b;
  b.symbol = "QQQ";
  b.message = "the option chain has not arrived yet";
  EXPECT_EQ(boost::json::value(agent_facts_gamma_levels(b, 30, 0)),
            boost::json::parse(R"({"live":false,"symbol":"QQQ","why":"the option chain has not arrived yet"})"));
}

TEST(AgentFacts, CoverageAndBars) {
  tape::TapeCoverage c;
  c.since = kJuly1330Utc;
  c.floor_usd = std::numeric_limits<double>::infinity();
  auto o = coverage_note_json(c, kJuly1330Utc);
  EXPECT_EQ(o.at("since_ny"), "09:30");
  EXPECT_EQ(o.at("newest_print_ny"), nullptr);
  EXPECT_EQ(o.at("floor_usd"), nullptr);
  EXPECT_TRUE(o.at("text").is_string());
  tapeq::BarsAnswer bars;
  for (int i = 0; i < 45; ++i) {
    tapeq::TapeBar b;
    b.start_ms = kJan2005Utc + i * 60'000;
    b.premium[0] = 12'345;
    b.premium[4] = 12'350;
    bars.bars.push_back(b);
  }
  o = flow_bars_json(bars, 0);
  EXPECT_EQ(o.at("bars_held"), 45);
  const auto& last = o.at("last_bars").as_array();
  ASSERT_EQ(last.size(), 30u);
  EXPECT_EQ(last[0].at("t"), kJan2005Utc + 15 * 60'000);
  EXPECT_EQ(last[0].at("t_ny"), "15:20");
  EXPECT_EQ(last[0].at("call_bought_usd"), 123);
  EXPECT_EQ(last[0].at("put_sold_usd"), 124);
  EXPECT_EQ(second_bars_json(tapeq::BarsAnswer{}, 0), nullptr);
}

TEST(AgentFacts, ContractsBoughtFact) {
  FlowTotals t;
  t.premium[0] = 12'345;
  t.premium[1] = 20'000;
  const auto o = contracts_bought_fact(t, false);
  EXPECT_EQ(o.at("bought_usd"), 123);
  EXPECT_EQ(o.at("sold_usd"), 200);
  EXPECT_EQ(o.at("net_usd"), -77);
}

TEST(AgentFacts, FlowScanRows) {
  tape::ScanResult scan;
  for (int i = 0; i < 75; ++i) {
    tape::ScanRow r;
    r.ticker = std::make_shared<const std::string>(i == 0 ? "SPXW" : "SPY");
    r.premium_window_usd = 12'499.5;
    r.premium_last_min_usd = -0.5;
    r.last_print = kJan2005Utc;
    r.flags.burst = true;
    scan.rows.push_back(r);
  }
  auto o = agent_facts_flow(scan, 0);
  const auto& rows = o.at("rows").as_array();
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(o.at("rows_total"), 75);
  EXPECT_EQ(rows[0].at("ticker"), "SPX");
  EXPECT_EQ(rows[1].at("ticker"), "SPY");
  EXPECT_EQ(rows[0].at("premium_window_usd"), 12500);
  EXPECT_EQ(rows[0].at("premium_last_min_usd"), -1);
  EXPECT_EQ(rows[0].at("open_interest"), nullptr);
  EXPECT_EQ(rows[0].at("vol_oi"), nullptr);
  EXPECT_EQ(rows[0].at("flags").at("burst"), true);
  EXPECT_EQ(rows[0].at("last_ny"), "15:05");
  EXPECT_EQ(o.at("as_of_ny"), nullptr);
  EXPECT_EQ(agent_ticker_root("SPXW1"), "SPXW1");
  EXPECT_EQ(agent_ticker_root("spxw"), "spxw");
}

TEST(AgentFacts, DispatchByModelKind) {
  tapeq::PrintsAnswer prints;
  auto p = agent_parts_from_answers(&prints, typeid(prints), 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, "(prints: never given to an agent; largest_prints_summary states the largest as facts)");
  tapeq::StrikeGrid grid;
  for (int i = 0; i < 200; ++i) grid.rows.push_back(tapeq::StrikeGridRow{"2026-01-02", 0, 100.0 + i, 0, 0});
  grid.rows[150].call = 300;
  grid.rows[150].put = 100;
  grid.rows[170].call = -500;
  const auto g = agent_parts_from_answers(&grid, typeid(grid), 0);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->at("rows_total"), 200);
  const auto& largest = g->at("largest_rows").as_array();
  ASSERT_EQ(largest.size(), 60u);
  EXPECT_EQ(largest[0].at("strike").to_number<double>(), 270);
  EXPECT_EQ(largest[1].at("strike").to_number<double>(), 250);
  EXPECT_EQ(largest[2].at("strike").to_number<double>(), 100);  // ties keep grid order
  tapeq::ReferenceAnswer ref;
  for (int i = 0; i < 100; ++i) ref.series.push_back(tapeq::ReferenceStep{true, 10.005, kJuly1330Utc + 59'000, 0, 0});
  ref.level.state = tape::RefState::held;
  ref.level.age_s = 7;
  const auto r = agent_parts_from_answers(&ref, typeid(ref), 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->at("last_points").as_array().size(), 30u);
  EXPECT_EQ(r->at("last_points").at(0).at("t_ny"), "09:30");
  EXPECT_EQ(r->at("now").at("state"), "held");
  EXPECT_EQ(r->at("now").at("level"), nullptr);
  EXPECT_EQ(r->at("now").at("age_secs"), 7);
  int other = 0;
  EXPECT_FALSE(agent_parts_from_answers(&other, typeid(other), 0));
}

TEST(AgentFacts, DeviceGreeksOwnRead) {
  const auto waiting = agent_read_device_greeks("GEX Workspace", nullptr, std::nullopt, 0);
  EXPECT_EQ(waiting.at("live_greeks"), boost::json::parse(R"({"live":false,"why":"not worked out yet"})"));
  EXPECT_EQ(agent_read_device_greeks("x", nullptr, std::string("bad"), 0).at("live_greeks").at("why"), "bad");
  const GreeksBoard board = facts_board(5000, 100);
  EXPECT_EQ(agent_read_device_greeks("x", &board, std::nullopt, 0).at("live_greeks").at("gex_by_strike").as_array().size(),
            40u);
  EXPECT_EQ(device_greeks_path("spx"), "core:greeks?symbol=SPX");
}

}  // namespace
}  // namespace kova::agentread
