#include "native/src/tools/realtime_gex/lanes/build_lanes.h"

#include <gtest/gtest.h>

#include "core/greeks/greeks_board.h"
#include "core/greeks/strike_flow.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"

namespace kova::tools::realtime_gex {
namespace {

LaneInputRow lane_contract(double strike, bool call, double oi, double volume = 0, double gamma = 0, double delta = 0) {
  LaneInputRow r;
  r.strike = strike;
  r.is_call = call;
  r.open_interest = oi;
  r.volume = volume;
  r.gamma = gamma;
  r.delta = delta;
  return r;
}

TEST(GexLaneBuilders, ListLanesSumBySideAndStrike) {
  const std::vector<LaneInputRow> rows = {lane_contract(105, true, 100, 50, 0.02, 0.4),
                                          lane_contract(100, false, 200, 400, 0.01, -0.5),
                                          lane_contract(100, true, 10, 0, 0.03, 0.6), lane_contract(0, true, 999),
                                          lane_contract(110, true, 0, 0, 0.5)};
  const StrikeLane gex = lane_from_rows(LaneKind::Gex, "0DTE", rows, 100);
  EXPECT_EQ(gex.title, "Net GEX");
  EXPECT_TRUE(gex.money);
  EXPECT_FALSE(gex.gross);
  ASSERT_EQ(gex.rows.size(), 2u);
  EXPECT_EQ(gex.rows[0].strike, 100);
  EXPECT_DOUBLE_EQ(gex.rows[0].calls, 1 * 10 * 0.03 * 100 * 100 * 0.01);
  EXPECT_DOUBLE_EQ(gex.rows[0].puts, -2 * 200 * 0.01 * 100 * 100 * 0.01);
  EXPECT_DOUBLE_EQ(gex.rows[1].calls, 1.5 * 100 * 0.02 * 100 * 100 * 0.01);

  const StrikeLane oi = lane_from_rows(LaneKind::Oi, "all DTE", rows, 0);
  EXPECT_TRUE(oi.gross);
  EXPECT_EQ(oi.rows, (std::vector<StrikeLaneRow>{{100, 10, 200}, {105, 100, 0}}));
  EXPECT_TRUE(lane_from_rows(LaneKind::Dex, "", rows, 0).rows.empty());  // no spot, no exposure

  // The stable chain carries no vanna: an empty lane says so; no spot says nothing.
  EXPECT_EQ(lane_from_rows(LaneKind::Vex, "", rows, 100).note, "needs the live greeks (vanna / charm)");
  EXPECT_FALSE(lane_from_rows(LaneKind::Cex, "", rows, 0).note);
  EXPECT_TRUE(lane_from_rows(LaneKind::Iv, "", rows, 100).rows.empty());
}

TEST(GexLaneBuilders, NearPricePointsAndIrregularity) {
  std::vector<LaneInputRow> rows;
  for (int k = 170; k <= 230; ++k) {
    LaneInputRow c = lane_contract(k / 2.0, k >= 200, 1);
    c.iv = 0.2;
    rows.push_back(c);
  }
  LaneInputRow again = lane_contract(102, true, 1);  // a repeated strike keeps the first
  again.iv = 0.5;
  rows.push_back(again);
  LaneInputRow itm = lane_contract(95, true, 1);  // a call below the spot is in the money
  itm.iv = 0.9;
  rows.push_back(itm);
  const auto pts = lane_strikes_near_price(rows, 100);
  ASSERT_EQ(pts.size(), 30u);  // 90..99.5 below and 100..110 above, 15 nearest a side
  EXPECT_EQ(pts.front().first, 92.5);
  EXPECT_EQ(pts.back().first, 107);
  EXPECT_EQ(pts[19].first, 102);
  EXPECT_EQ(pts[19].second, 20);
  EXPECT_EQ(std::count_if(pts.begin(), pts.end(), [](const auto& p) { return p.second == 90; }), 0);
  EXPECT_TRUE(lane_strikes_near_price(rows, 0).empty());

  EXPECT_TRUE(iv_irregularity({{1, 10}, {2, 11}}).empty());
  const auto z = iv_irregularity({{1, 10}, {2, 10}, {3, 16}, {4, 10}});
  ASSERT_EQ(z.size(), 4u);
  EXPECT_DOUBLE_EQ(z[2].second, 6 / 0.25);  // flat neighbours: sd floored at 0.25
}

TEST(GexLaneBuilders, LaneSetOrderTitlesAndNotes) {
  GreeksBoard board;
  board.figures.emplace();
  board.figures->spot = 100;
  GreeksRow put;
  put.expiry_day = 20'000;
  put.strike = 98;
  put.right = 1;
  put.open_interest = 10;
  put.volume = 4;
  put.delta = -0.3;
  put.iv = 0.25;
  put.vanna = 0.1;
  GreeksRow call = put;
  call.right = 0;
  call.strike = 102;
  call.delta = 0.3;
  board.figures->rows = {put, call};
  StrikeFlowRaw flow;
  StrikeFlowRow f;
  f.strike = 100;
  f.contracts = {5, 2, 9, 1, 3, 0};
  f.premium = {50'000, 20'000, 0, 10'000, 30'000, 0};
  f.minutes = {FlowMinute{0, {}, {}, {}}};
  StrikeFlowRow quiet;
  quiet.strike = 101;
  quiet.contracts = {0, 0, 7, 0, 0, 7};
  flow.strikes = {f, quiet};
  const LaneLevelInfo level{20'000, 0, 99};

  LaneSettings s;
  s.iv_lane = true;
  s.lanes = {LaneKind::Dex, LaneKind::Vol};
  const std::vector<StrikeLane> lanes =
      build_strike_lanes(s, LaneSources{"SPX", &level, &board, nullptr, &flow, std::nullopt, 14.24});
  ASSERT_EQ(lanes.size(), 5u);
  EXPECT_EQ(lanes[0].title, "SPXW Net $");
  EXPECT_EQ(lanes[0].subtitle, "accum \u00b7 0DTE \u00b7 live tape");
  EXPECT_EQ(lanes[0].rows, (std::vector<StrikeLaneRow>{{100, 300, 200}}));
  EXPECT_EQ(lanes[1].title, "SPX Delta");
  EXPECT_EQ(lanes[1].subtitle, "flow-weighted");
  EXPECT_DOUBLE_EQ(lanes[1].rows[0].puts, 4 * 0.3 * 100 * 100);  // a magnitude
  EXPECT_EQ(lanes[2].title, "IV / RV");
  EXPECT_EQ(lanes[2].subtitle, "smile \u00b7 RV 14.2 \u00b7 0DTE");
  EXPECT_EQ(lanes[2].rows.size(), 2u);
  EXPECT_DOUBLE_EQ(*lanes[2].floor, 25 / 14.24 - 25 / 14.24 * 0.02);
  EXPECT_EQ(lanes[3].title, "Net DEX");
  EXPECT_EQ(lanes[4].rows, (std::vector<StrikeLaneRow>{{98, 0, 4}, {102, 4, 0}}));

  // Without live greeks the stable chain fills; the IV lane says what it lacks.
  GexStableChain stable;
  GexChainRow row;
  row.expiry = 20'000;
  row.strike = 100;
  row.open_interest = 5;
  row.is_call = true;
  stable.rows = {row};
  s.zqf_lane = false;
  s.greeks_lane = false;
  s.iv_metric = IvMetric::Gap;
  s.lanes = {LaneKind::Oi};
  const auto from_stable = build_strike_lanes(s, LaneSources{"SPX", &level, nullptr, &stable, nullptr, std::nullopt, std::nullopt});
  ASSERT_EQ(from_stable.size(), 2u);
  EXPECT_EQ(from_stable[0].title, "IV irregularity");
  EXPECT_EQ(from_stable[0].subtitle, "smile \u00b7 RV \u2013 \u00b7 0DTE");
  EXPECT_EQ(from_stable[0].note, "needs the live greeks (IV per strike)");
  EXPECT_EQ(from_stable[1].rows, (std::vector<StrikeLaneRow>{{100, 5, 0}}));

  // Delta weighting without a range expiry: the lane stands, empty.
  s = LaneSettings{};
  s.flow = FlowMetric::Delta;
  s.greeks_lane = false;
  s.lanes = {};
  const auto delta = build_strike_lanes(s, LaneSources{"SPX", nullptr, &board, nullptr, &flow, std::nullopt, std::nullopt});
  ASSERT_EQ(delta.size(), 1u);
  EXPECT_EQ(delta[0].title, "SPXW Delta");
  EXPECT_TRUE(delta[0].rows.empty());
  EXPECT_TRUE(build_strike_lanes(s, LaneSources{"ES", nullptr, &board, nullptr, &flow, std::nullopt, std::nullopt}).empty());
}

}  // namespace
}  // namespace kova::tools::realtime_gex
