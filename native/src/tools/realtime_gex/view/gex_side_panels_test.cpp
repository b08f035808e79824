#include "native/src/tools/realtime_gex/view/gex_side_panels.h"

#include <gtest/gtest.h>

#include "native/src/ui/drawn_texts_test_support.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::realtime_gex {
namespace {

std::vector<std::string> side_texts(ToolElement e) { return ui::drawn_texts<PaneMsg>(std::move(e), {360, 2000}); }

bool side_has(const std::vector<std::string>& texts, std::string_view t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST(GexSidePanels, LevelRowsOpenTheirOwnExpirysContract) {
  struct Case {
    std::vector<std::string> tags;
    std::string_view right;
  } cases[] = {{{"CW"}, "C"}, {{"PW", "VMAX"}, "P"}, {{"CW", "PW"}, ""}, {{"GF"}, ""}};
  for (const Case& c : cases) EXPECT_EQ(level_line_right(c.tags), c.right);
  // A line of an explicit expiry opens that expiry, not the main set's.
  const SideLevelLine line{"2D·CW", {"CW"}, 6050, ui::Color::rgb8(77, 208, 196), false, "2026-03-18"};
  const OpenPaneRequest open = level_line_contract("$SPX.X", line);
  EXPECT_EQ(open, contract_link_ref("SPX", 6050, "2026-03-18", "C"));
}

TEST(GexSidePanels, RegimeCardRowsAndStates) {
  RegimeIvFigures iv;
  iv.iv = 14.256;
  iv.hv20 = 15;
  iv.iv_rank = 41.6;
  iv.spike_probability = 0.374;
  iv.rv = 12.04;
  const auto rows = regime_iv_rows(iv, false);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"VOLATILITY", "CALM"}));
  EXPECT_EQ(rows[1].second, "42");
  EXPECT_EQ(rows[2].second, "–");
  EXPECT_EQ(rows[3].second, "37%");
  EXPECT_EQ(rows[4].second, "HV10 –  HV20 15.0  HV30 –");
  EXPECT_EQ(rows[6].second, "14.26%   RV 12.0");
  iv.spike_probability.reset();
  iv.hv20.reset();
  EXPECT_EQ(regime_iv_rows(iv, false)[3].second, "–");
  EXPECT_EQ(regime_iv_rows(iv, false)[0].second, "NORMAL");

  RegimeCardInput in{"SPX", "positive", "+1.25bn", 0.0, iv};
  std::vector<std::string> t = side_texts(regime_iv_card(in, false));
  EXPECT_TRUE(side_has(t, "+γ POSITIVE GAMMA"));
  EXPECT_FALSE(side_has(t, "DEX")) << "a DEX of 0 is hidden";
  in.dex_total = -2.5e9;
  t = side_texts(regime_iv_card(in, false));
  EXPECT_TRUE(side_has(t, "−2.50bn"));
  in.iv.reset();
  t = side_texts(regime_iv_card(in, false));
  EXPECT_TRUE(side_has(t, "Regime unavailable.")) << "no tracker: unavailable even with a regime word";
  EXPECT_FALSE(side_has(t, "VOLATILITY"));
}

TEST(GexSidePanels, FlowCardAndTheColumn) {
  std::vector<SideFlowPrint> prints{{0.0, "2026-03-16", "BUY", 6000, 120, 250'000, true},
                                    {0.0, "2026-03-16", "SELL", 5990, 80, 40'400, false}};
  EXPECT_EQ(flow_card_title(prints, false), "FLOW · 0DTE");
  prints.push_back({std::nullopt, "", "MIX", 6010, 5, 30'000, true});
  EXPECT_EQ(flow_card_title(prints, false), "FLOW · ALL EXP");
  EXPECT_EQ(flow_expiry_text(3), "3d");
  PaneParams params;
  const auto input = [&](bool big_flow) {
    SidePanelsInput in;
    in.params = &params;
    in.symbol = "SPX";
    in.dte_text = "0DTE";
    in.lines = {{"CW", {"CW"}, 6050, ui::Color::rgb8(77, 208, 196), false, "2026-03-16"}};
    in.prints = prints;
    if (big_flow) in.big_flow = ToolElement(ui::Text<PaneMsg>("BIG FLOW TABLE"));
    return in;
  };
  std::vector<std::string> t = side_texts(gex_side_panels(input(false)));
  for (const char* want : {"LEVELS", "0DTE", "CW", "6050.00", "REGIME & IV", "Regime unavailable.", "FLOW · ALL EXP",
                           "3 largest prints", "BUY", "6000", "0DTE · 120x", "$250K", "– · 5x"})
    EXPECT_TRUE(side_has(t, want)) << want;
  t = side_texts(gex_side_panels(input(true)));
  EXPECT_TRUE(side_has(t, "BIG FLOW TABLE"));
  EXPECT_FALSE(side_has(t, "FLOW · ALL EXP")) << "the big-flow table replaces FLOW";
  params["bigflow"] = "off";
  t = side_texts(gex_side_panels(input(true)));
  EXPECT_FALSE(side_has(t, "BIG FLOW TABLE"));
  EXPECT_TRUE(side_has(t, "FLOW · ALL EXP"));
}

}  // namespace
}  // namespace kova::tools::realtime_gex
