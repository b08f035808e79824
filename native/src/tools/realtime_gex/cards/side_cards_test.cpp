#include "native/src/tools/realtime_gex/cards/side_cards.h"

#include <gtest/gtest.h>

#include "core/levels/levels_answer.h"
#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"
#include "toolkit/widget/text.h"

namespace kova::tools::realtime_gex {
namespace {

using testing_support::PaneDriver;

ToolElement named(std::string_view text) { return ui::Text<PaneMsg>(std::string(text)).size(12); }

TEST(GexSideCards, SignedBillionsAndChipLabels) {
  const std::pair<double, std::string_view> cases[] = {
      {1.234, "+1.23bn"}, {-0.5, "−0.50bn"}, {0, "+0.00bn"}, {-0.004, "−0.00bn"}};
  for (const auto& [x, want] : cases) EXPECT_EQ(fmt_signed_billions(x), want) << x;
  charts::LevelBucket b;
  b.labels = {"CW", "VMAX"};
  EXPECT_EQ(level_chip_label(b), "CW · VMAX");
  b.note = "0D";
  EXPECT_EQ(level_chip_label(b), "0D·CW · VMAX");
}

TEST(GexSideCards, LevelsAndRegimeCards) {
  LevelGroup set;
  set.put_oi_max = 5800;
  const std::vector<charts::LevelLineSpec> lines = {{6000.001, "CW", ui::Color::rgb8(224, 64, 251), false},
                                                    {6000.0, "VMAX", ui::Color::rgb8(255, 167, 38), false},
                                                    {5900, "GF", ui::Color::rgb8(41, 98, 255), false},
                                                    {6400, "PW next", ui::Color::rgb8(224, 64, 251), true}};
  RegimeFigures iv;
  iv.rv_intraday = 12.34;
  iv.iv_rank = 41.6;
  SideCardInputs in;
  in.symbol = "SPX";
  in.buckets = charts::level_chip_groups(lines, 5950, 0.03);
  in.source_name = "SPX · platform";
  in.level_set = &set;
  in.walls_rule = "Gamma";
  in.regime = "negative";
  in.net_gex_text = fmt_signed_billions(-1.2);
  in.regime_colour = ui::Color::rgb8(255, 138, 133);
  in.iv = &iv;
  PaneDriver d(gex_side_column(std::move(in)), {300, 900});
  for (std::string_view t :
       {"LEVELS", "SPX · platform", "CW · VMAX", "6,000.00", "GF", "6,400.00 ↕",
        "↕ more than 3 % from the price: an edge chip on the chart", "Most OI C / P", "– / 5,800.00",
        "Walls: most open interest (calls / puts), either side of the price · Flip = zero gamma (ZG) · GF = strike of "
        "largest gamma",
        "REGIME", "−γ NEGATIVE GAMMA", "−1.20bn", "42", "–%   RV 12.3", "HV10 –  HV20 –  HV30 –"})
    EXPECT_TRUE(d.text(t)) << t << "\n" << testing::PrintToString(d.strings());
  EXPECT_EQ(d.text("6,000.00")->color, ui::Color::rgb8(224, 64, 251)) << "the bucket's colour";

  SideCardInputs bare;
  bare.symbol = "ES";
  bare.lang = Lang::ar;
  bare.level_message = "Futures market closed";
  PaneDriver a(gex_side_column(std::move(bare)), {300, 600});
  for (std::string_view t : {"المستويات", "Futures market closed", "الحالة", "الحالة غير متاحة."})
    EXPECT_TRUE(a.text(t)) << t;
}

TEST(GexSideCards, PanelsSwitchedOff) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off);
    const PaneParams params = off ? PaneParams{{"bigflow", "off"}, {"drift", "off"}} : PaneParams{};
    SideCardInputs in;
    in.params = &params;
    in.big_flow = [] { return std::optional<ToolElement>(named("BIG FLOW")); };
    in.net_drift = [] { return std::optional<ToolElement>(named("NET DRIFT")); };
    in.followed_traders = named("FOLLOWED TRADES");
    PaneDriver d(gex_side_column(std::move(in)), {300, 900});
    EXPECT_EQ(d.text("BIG FLOW").has_value(), !off);
    EXPECT_EQ(d.text("NET DRIFT").has_value(), !off);
    EXPECT_TRUE(d.text("FOLLOWED TRADES"));
    EXPECT_TRUE(d.text("LEVELS"));
  }
}

}  // namespace
}  // namespace kova::tools::realtime_gex
