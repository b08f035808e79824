#include "native/src/tools/realtime_gex/cards/big_flow.h"

#include <gtest/gtest.h>

#include "core/greeks/strike_flow.h"
#include "core/tapeq/prints.h"
#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"

namespace kova::tools::realtime_gex {
namespace {

using testing_support::PaneDriver;

// One strike's sums in dollars: call bought, sold, mid, then the put's.
StrikeFlowRow strike_row(double strike, std::array<double, 6> dollars, std::array<uint32_t, 2> prints = {1, 1},
                         uint32_t contracts = 10) {
  StrikeFlowRow r;
  r.strike = strike;
  for (size_t i = 0; i < 6; ++i) r.premium[i] = uint64_t(dollars[i] * 100);
  r.contracts = {contracts, 0, 0, contracts, 0, 0};
  r.prints = prints;
  return r;
}

TEST(BigFlowRows, SidesOrderAndCut) {
  StrikeFlowRaw flow;
  flow.strikes = {strike_row(5800, {65, 35, 0, 64.9, 35.1, 0}), strike_row(5790, {35, 65, 10, 0, 0, 50}),
                  strike_row(5810, {0, 0, 0, 0, 0, 0}, {0, 0})};
  const std::vector<BigFlowRow> rows = big_flow_rows(flow, 14);
  ASSERT_EQ(rows.size(), 4u) << "no row for a side without prints";
  // Equal premiums of 100: the lower strike first.
  EXPECT_EQ(rows[0], (BigFlowRow{5790, 110, 10, 1, FlowSide::Bid, true}));
  EXPECT_EQ(rows[1], (BigFlowRow{5800, 100, 10, 1, FlowSide::Ask, true}));
  EXPECT_EQ(rows[2], (BigFlowRow{5800, 100, 10, 1, FlowSide::Mix, false}));
  EXPECT_EQ(rows[3], (BigFlowRow{5790, 50, 10, 1, FlowSide::Mid, false}));
  EXPECT_EQ(big_flow_rows(flow, 2).size(), 2u);

  EXPECT_EQ(contracts_text(950), "950×");
  EXPECT_EQ(contracts_text(1260), "1.3k×");
  EXPECT_EQ(contracts_text(12000), "12.0k×");
}

struct BigFlowFixture {
  StrikeFlowRaw flow;
  SpreadSet spreads;
  BigFlowInputs in;
  BigFlowFixture() {
    in.symbol = "SPX";
    in.weekly_root = "SPXW";
    in.today = *parse_date_epoch_day("2026-12-17");
    in.expiry = "2026-12-17";
    in.flow = &flow;
    in.spreads = &spreads;
    flow.newest_ms = 1'000'000;
    in.now_ms = 1'002'000;
  }
};

TEST(BigFlowCard, TableTextsBadgesAndContractLinks) {
  BigFlowFixture f;
  for (int i = 0; i < 15; ++i) f.flow.strikes.push_back(strike_row(5800 + 5 * i, {1000.0 * (i + 1), 0, 0, 0, 0, 0}, {3, 0}, 1260));
  f.flow.strikes.push_back(strike_row(5812.5, {0, 0, 0, 0, 0, 2'000'000}, {0, 1}));
  tapeq::PrintsAnswer lane;
  lane.prints.resize(1);
  lane.prints[0].strike = 5812.5;
  lane.prints[0].is_put = true;
  lane.prints[0].code9 = 38;
  add_spread_prints(f.spreads, lane);
  std::optional<ToolElement> card = big_flow_card(f.in);
  ASSERT_TRUE(card);
  PaneDriver d(std::move(*card), {420, 900});
  const std::vector<std::string> texts = d.strings();
  const auto has = [&](std::string_view t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("BIG FLOW"));
  EXPECT_TRUE(has("0DTE · live tape 2.0 s"));
  EXPECT_EQ(d.text("0DTE · live tape 2.0 s")->color, ui::Color::rgb8(149, 152, 161)) << "2,000 ms is still fresh";
  EXPECT_TRUE(has("SPX 5812.5P"));
  EXPECT_TRUE(has("SPR")) << "the put's spread print";
  EXPECT_TRUE(has("$2.00M"));
  EXPECT_TRUE(has("0DTE · 1.3k× · 3p"));
  EXPECT_TRUE(has("14 contracts · Ask = bought ≥ 65 % of the premium, Bid ≤ 35 %")) << "fifteen traded, 14 listed";
  EXPECT_FALSE(has("SPX 5800C")) << "the smallest of the fifteen is cut";
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "SPR"), 1);
  EXPECT_EQ(d.text("Mid")->color, ui::Color::rgb8(149, 152, 161));
  EXPECT_EQ(d.text("Ask")->color, ui::Color::rgb8(77, 208, 196));

  const std::vector<PaneMsg> sent = d.click_text("SPX 5812.5P");
  ASSERT_EQ(sent.size(), 1u);
  const auto* open = std::get_if<PaneMsg::Open>(&sent[0].kind);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->request, contract_link_ref("SPX", 5812.5, "2026-12-17", "P"));
}

TEST(BigFlowCard, WeekRangeAgeAndMissingData) {
  BigFlowFixture f;
  f.flow.strikes.push_back(strike_row(5800, {0, 0, 0, 300, 0, 0}, {0, 2}));
  f.in.expiry.reset();
  f.in.now_ms = 1'002'001;
  f.in.lang = Lang::ar;
  std::optional<ToolElement> card = big_flow_card(f.in);
  ASSERT_TRUE(card);
  PaneDriver d(std::move(*card), {420, 400});
  const std::optional<testing_support::DrawnPaneText> status = d.text("كل الاستحقاقات · الشريط المباشر 2.0 ث");
  ASSERT_TRUE(status) << testing::PrintToString(d.strings());
  EXPECT_EQ(status->color, ui::Color::rgb8(255, 152, 0)) << "2,001 ms is stale";
  const std::vector<PaneMsg> sent = d.click_text("SPX 5800P");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<PaneMsg::Open>(sent[0].kind).request, contract_link_ref("SPX", 5800, "", "P"));

  f.in.expiry = "2026-12-24";
  f.in.lang = Lang::en;
  PaneDriver week(std::move(*big_flow_card(f.in)), {420, 400});
  EXPECT_TRUE(week.text("7DTE · 10× · 2p")) << testing::PrintToString(week.strings());

  f.in.flow = nullptr;
  EXPECT_FALSE(big_flow_card(f.in)) << "no answer, no card";
  StrikeFlowRaw empty;
  f.in.flow = &empty;
  EXPECT_FALSE(big_flow_card(f.in)) << "no rows, no card";
}

}  // namespace
}  // namespace kova::tools::realtime_gex
