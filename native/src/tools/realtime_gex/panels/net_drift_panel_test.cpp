#include "native/src/tools/realtime_gex/panels/net_drift_panel.h"

#include <gtest/gtest.h>

#include "core/greeks/strike_flow.h"
#include "core/tapeq/bars.h"
#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/cards/big_flow.h"

namespace kova::tools::realtime_gex {
namespace {

TEST(GexNetDriftPanel, SignedDollarsChooseTheUnitFirst) {
  struct Case {
    double amount;
    const char* text;
  } cases[] = {{-1'234'567, "\u2212$1.2M"}, {2'500'000'000, "$2.50bn"}, {12'499, "$12K"},
               {999.6, "$1000"},           {999'960, "$1000K"},       {-0.4, "\u2212$0"}, {0, "$0"}};
  for (const Case& c : cases) EXPECT_EQ(format_signed_dollars(c.amount), c.text) << c.amount;
}

TEST(GexNetDriftPanel, FlowRowsBySideAndPremium) {
  StrikeFlowRow a;
  a.strike = 105;
  a.premium = {0, 0, 50'000, 70'000, 30'000, 0};  // calls: only between bid and ask
  a.contracts = {0, 0, 5, 7, 3, 0};
  a.prints = {2, 3};
  StrikeFlowRow b;
  b.strike = 100;
  b.premium = {50'000, 50'000, 0, 0, 0, 0};
  b.contracts = {1, 1, 0, 0, 0, 0};
  b.prints = {1, 0};
  StrikeFlowRow c;
  c.strike = 110;
  c.premium = {64'000, 36'000, 0, 100'000, 0, 0};
  c.prints = {1, 1};
  StrikeFlowRaw flow;
  flow.strikes = {a, b, c};
  const auto rows = big_flow_rows(flow, 10);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (BigFlowRow{100, 1000, 2, 1, FlowSide::Mix, true}));
  EXPECT_EQ(rows[1], (BigFlowRow{105, 1000, 10, 3, FlowSide::Ask, false}));
  EXPECT_EQ(rows[2].side, FlowSide::Mix);  // 64 % at the ask
  EXPECT_EQ(rows[3], (BigFlowRow{110, 1000, 0, 1, FlowSide::Ask, false}));
  EXPECT_EQ(rows[4], (BigFlowRow{105, 500, 5, 2, FlowSide::Mid, true}));  // nothing at the bid or ask
  EXPECT_EQ(big_flow_rows(flow, 2).size(), 2u);
}

TEST(GexNetDriftPanel, SessionWindowCaptionAndPanel) {
  const int64_t winter = *parse_date_epoch_day("2025-12-15");
  const int64_t summer = *parse_date_epoch_day("2025-07-15");
  EXPECT_EQ(net_drift_session_window(winter).first, winter * 86'400'000 + 52'200'000);
  EXPECT_EQ(net_drift_session_window(summer).second, summer * 86'400'000 + 72'000'000);

  const auto [open, close] = net_drift_session_window(winter);
  EXPECT_EQ(net_drift_session_caption(open, close, open - 1, true, false),
            (SessionCaption{"before the open", "Reading the day summary for Mon 15 Dec..."}));
  EXPECT_EQ(net_drift_session_caption(open, close, open, false, false).note, "No option flow yet for this session.");
  EXPECT_EQ(net_drift_session_caption(open, close, close, false, false),
            (SessionCaption{"last session \u00b7 Mon 15 Dec", "No option flow on this device for Mon 15 Dec."}));

  ResponseCache cache;
  const Answers answers{"realtime-gex", &cache};
  EXPECT_FALSE(net_drift_panel_content(answers, "SPY", nullptr, winter, close, false, false));  // bars not ready
  tapeq::BarsAnswer bars;
  tapeq::TapeBar bar;
  bar.start_ms = open;
  bar.premium = {100, 0, 0, 0, 300, 0};
  bars.bars = {bar};
  cache[ReadKey{"realtime-gex", "core:minute_bars?symbol=SPY"}].model = PaneModel::make(bars);
  EXPECT_FALSE(net_drift_panel_content(answers, "SPY", nullptr, std::nullopt, close, false, false));
  EXPECT_FALSE(net_drift_panel_content(answers, "ES", nullptr, winter, close, false, false));

  GexNetDrift drift;
  drift.price = {{1, 1}};
  drift.net_gex = {{static_cast<double>(open), 5}, {static_cast<double>(open) + 60'000, -2'000'000}};
  drift.moves = {"10:00 GF moved"};
  const auto panel = net_drift_panel_content(answers, "SPY", &drift, winter, close, false, false);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->subtitle, "SPY \u00b7 last session \u00b7 Mon 15 Dec");
  EXPECT_EQ(panel->net_text, "$4");  // 1 $ of calls less −3 $ of puts
  ASSERT_EQ(panel->chart.size(), 3u);
  // New York wall time: 09:30 of the day as the chart's x.
  EXPECT_EQ(panel->chart[0].points[0].first, static_cast<double>(winter * 86'400'000 + 34'200'000));
  EXPECT_EQ(panel->chart[1].points[0].second, -3);
  EXPECT_FALSE(panel->price);
  ASSERT_TRUE(panel->net_gex);
  EXPECT_EQ(panel->net_gex_text, "\u25cf Net GEX \u2212$2.0M");
  EXPECT_EQ(panel->moves, drift.moves);
}

}  // namespace
}  // namespace kova::tools::realtime_gex
