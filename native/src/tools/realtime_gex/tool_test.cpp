#include "native/src/tools/realtime_gex/tool.h"

#include <gtest/gtest.h>

#include "core/greeks/greeks_board.h"
#include "core/json/json.h"
#include "native/src/tools/realtime_gex/answers/parse_answer.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"

namespace kova::tools::realtime_gex {
namespace {

boost::json::value tool_doc(std::string_view text) { return *json::parse_strict(text); }

TEST(GexTool, ParseChoosesTheModelByPath) {
  const boost::json::value empty = tool_doc("{}");
  struct Case {
    const char* path;
    const std::type_info* type;
  } cases[] = {
      {"/api/trade-portal/overlay/follows", &typeid(TradePortalJson)},
      {"/api/trade-portal/overlay/trades?users=a&status=open&limit=100", &typeid(TradePortalJson)},
      {"/api/iv-tracking/tv/spikes?symbol=SPX&lookback=730d", &typeid(GexIvPeaks)},
      {"/api/iv-tracking/tv/history?symbol=SPX", &typeid(GexIvHistory)},
      {"/api/iv-tracking/tv?symbol=SPX", &typeid(GexIvTracker)},
      {"/api/net-drift?symbol=SPX&step=5&source=auto", &typeid(GexNetDrift)},
      {"/api/chart/layers?symbol=SPX&window=2d", &typeid(GexChartLayers)},
      {"/api/options-flow/flow?ticker=SPXW", &typeid(GexLargestPrints)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ParsedAnswer a = realtime_gex_parse_answer(c.path, empty);
    ASSERT_TRUE(std::holds_alternative<PaneModel>(a));
    EXPECT_EQ(*std::get<PaneModel>(a).type(), *c.type);
  }
  const ParsedAnswer bars = realtime_gex_parse_answer("/api/historical/equity-bars?symbol=SPY",
                                                      tool_doc(R"({"bars":[{"t":1,"o":1,"h":1,"l":1,"c":0}]})"));
  ASSERT_TRUE(std::holds_alternative<Error>(bars));
  EXPECT_EQ(std::get<Error>(bars).text, "No price bars for this symbol.");
}

TEST(GexTool, StableChainParsesAndTakesTheDevicesContracts) {
  const ParsedAnswer a = realtime_gex_parse_answer(
      "/api/accumulated-data?source=stable&fields=lite&underlyings=ZZTEST&strike_range=30&expiry_range=weekly",
      tool_doc(R"({"data":[{"Expiry Date":"2025-01-17","Strike":100,"Option Type":"Call","Volume":50,"Gamma":0.1},
                            {"Expiry Date":"2025-01-17","Strike":100,"Option Type":"Put","Volume":5}]})"));
  ASSERT_TRUE(std::holds_alternative<PaneModel>(a));
  const GexStableChain* chain = std::get<PaneModel>(a).get<GexStableChain>();
  ASSERT_TRUE(chain);
  ASSERT_EQ(chain->rows.size(), 2u);

  GreeksBoard board;
  EXPECT_FALSE(gex_stable_chain_fill(*chain, board));
  board.figures.emplace();
  board.figures->spot = 101;
  GreeksRow put;
  put.expiry_day = *chain->rows[1].expiry;
  put.strike = 100.0004;  // the same contract to 1/1000
  put.right = 1;
  put.gamma = 1e-13;
  put.volume = 9;
  put.delta = -0.4;
  put.price = 2.5;
  board.figures->rows = {put};
  const std::optional<GexStableChain> filled = gex_stable_chain_fill(*chain, board);
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->rows[0], chain->rows[0]);
  EXPECT_EQ(filled->rows[1].gamma, 0);
  EXPECT_EQ(filled->rows[1].volume, 9);
  EXPECT_EQ(filled->rows[1].delta, -0.4);
  EXPECT_EQ(filled->rows[1].mid, 2.5);
  EXPECT_EQ(filled->rows[1].underlying_price, 101);
}

TEST(GexTool, LiveChainSubscriptionFollowsTheOwnChainRule) {
  ResponseCache cache;
  const PaneParams none;
  const Answers answers{kGexToolId, &cache};
  const auto spx = realtime_gex_live_feeds(ReadParams{"SPX", &none}, answers);
  ASSERT_EQ(spx.size(), 1u);
  EXPECT_EQ(spx[0], (LiveFeedRequest{"live:zqfchain?symbol=SPXW,SPX", 60, "zqf", R"({"symbols":["SPXW","SPX"],"scope":"chain"})"}));
  EXPECT_TRUE(realtime_gex_live_feeds(ReadParams{"ES", &none}, answers).empty());
  const PaneParams futures{{"lmode", "futures"}};
  EXPECT_TRUE(realtime_gex_live_feeds(ReadParams{"SPX", &futures}, answers).empty());
}

}  // namespace
}  // namespace kova::tools::realtime_gex
