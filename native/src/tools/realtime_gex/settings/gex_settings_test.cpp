#include "native/src/tools/realtime_gex/settings/gex_settings.h"

#include <gtest/gtest.h>

#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"

namespace kova::tools::realtime_gex {
namespace {

using testing_support::PaneDriver;

std::optional<PaneMsg::SetParam> only_set_param(const std::vector<PaneMsg>& sent) {
  if (sent.size() != 1) return std::nullopt;
  if (const auto* p = std::get_if<PaneMsg::SetParam>(&sent[0].kind)) return *p;
  return std::nullopt;
}

TEST(GexSettings, LevelListToggles) {
  struct Case {
    std::optional<std::string> lat;
    std::string_view code;
    bool chosen;
    std::string_view sends;
  };
  const Case cases[] = {
      {std::nullopt, "GF", true, "ZG,CW,PW,VGF,VMAX,VMIN"},
      {"ZG,CW,PW,VGF,VMAX,VMIN", "GF", false, "ZG,CW,PW,VGF,VMAX,VMIN,GF"},
      {"CW", "CW", true, "none"},
      {"none", "GF", false, "none,GF"},
      {"", "VMIN", true, "GF,ZG,CW,PW,VGF,VMAX"},
      {",", "GF", false, "GF"},
      {"GF,,CW", "ZG", false, "GF,CW,ZG"},
      {"GF,,CW", "CW", true, "GF"},
      {"GF, CW", "CW", false, "GF, CW,CW"},
      {"GF,GF", "GF", true, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lat.value_or("(absent)") + " / " + std::string(c.code));
    PaneParams params;
    if (c.lat) params["lat"] = *c.lat;
    const auto [chosen, value] = level_list_toggle(params, c.code);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(value, c.sends);
  }
}

TEST(GexSettings, LaneListAndSwitchToggles) {
  struct Case {
    std::optional<std::string> lanes;
    std::string_view lane;
    bool chosen;
    std::string_view sends;
  };
  const Case cases[] = {
      {std::nullopt, "gex", true, "none"}, {std::nullopt, "dex", false, "gex,dex"},
      {"vol,gex", "dex", false, "gex,dex,vol"}, {"vol,gex", "vol", true, "gex"},
      {"none", "oi", false, "oi"},          {"  ", "gex", true, "none"},
      {" vex , GEX", "vex", true, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lanes.value_or("(absent)") + " / " + std::string(c.lane));
    PaneParams params;
    if (c.lanes) params["lanes"] = *c.lanes;
    const auto [chosen, value] = lane_list_toggle(params, c.lane);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(value, c.sends);
  }
  EXPECT_EQ(off_toggle_next({{"zqf", "no"}}, "zqf"), "off");
  EXPECT_EQ(off_toggle_next({{"zqf", "off"}}, "zqf"), "on");
  EXPECT_EQ(off_toggle_next({}, "drift"), "off");
}

// The chips drawn white (chosen) with a given label.
size_t chosen_count(const PaneDriver& d, std::string_view label) {
  size_t n = 0;
  for (const auto& t : d.texts()) n += t.text == label && t.color == ui::Color::rgb8(255, 255, 255);
  return n;
}

TEST(GexSettings, PanelDefaultsPressesAndArabic) {
  const PaneParams none;
  const ViewCtx ctx{"realtime-gex", nullptr, &none, "SPX", nullptr, Lang::en};
  PaneDriver d(gex_settings_panel(ctx), {1400, 2400});
  // LAYERS 7, ALERTS 3, SOUNDS 3 and the rail's Values.
  EXPECT_EQ(chosen_count(d, "On"), 14u);
  // ivlane, ivflags, pulse (twice: layers and rail), dual, lalerts, ivalert.
  EXPECT_EQ(chosen_count(d, "Off"), 7u);
  for (std::string_view c : {"GF", "ZG", "CW", "PW", "VGF", "VMAX", "VMIN", "ZQF", "Greeks", "GEX", "50K", "1M",
                             "IV / RV", "Essential", "Normal", "Mirror", "Net Drift", "Big flow", "Trades"})
    EXPECT_GE(chosen_count(d, c), 1u) << c;
  for (std::string_view c : {"IV", "DEX", "Vol", "25K", "Fast"}) EXPECT_EQ(chosen_count(d, c), 0u) << c;
  for (std::string_view t : {"LEVELS SOURCE", "RAIL", "LAYERS", "LEVELS", "ALERTS", "SOUNDS", "Tape speed",
                             "NEWS RISK alarm", "Always alert ≥"})
    EXPECT_TRUE(d.text(t)) << t;
  const auto gf = only_set_param(d.click_text("GF"));
  ASSERT_TRUE(gf);
  EXPECT_EQ(gf->key, "lat");
  EXPECT_EQ(gf->value, "ZG,CW,PW,VGF,VMAX,VMIN");
  const auto fa = only_set_param(d.click_text("100K"));
  ASSERT_TRUE(fa);
  EXPECT_EQ(fa->key, "fa_min");
  EXPECT_EQ(fa->value, "100000");

  const PaneParams set{{"fa_z", "2.0"}, {"fa_min", ""}, {"labels", "m"}};
  const ViewCtx ar{"realtime-gex", nullptr, &set, "SPX", nullptr, Lang::ar};
  PaneDriver a(gex_settings_panel(ar), {1400, 2600});
  for (std::string_view t : {"الطبقات", "التنبيهات", "الأصوات", "صوت اللمس", "صافي الانجراف"})
    EXPECT_TRUE(a.text(t)) << t;
  EXPECT_FALSE(a.text("LAYERS"));
  EXPECT_EQ(chosen_count(a, "50K"), 1u) << "an empty text reads as the default";
  for (std::string_view z : {"2", "2.5", "3"}) EXPECT_EQ(chosen_count(a, z), 0u) << "2.0 is no option";
  EXPECT_EQ(chosen_count(a, "L"), 0u) << "labels m in both rows";
  const auto ess = only_set_param(a.click_text("الأساسية"));
  ASSERT_TRUE(ess);
  EXPECT_EQ(ess->value, "essential");
}

TEST(GexSettings, RailToggle) {
  PaneDriver shown(gex_rail_toggle({}), {200, 40});
  const auto off = only_set_param(shown.click_text("✕ KOVA"));
  ASSERT_TRUE(off);
  EXPECT_EQ(off->key, "rail");
  EXPECT_EQ(off->value, "off");
  PaneDriver hidden(gex_rail_toggle({{"rail", "off"}}), {200, 40});
  const auto on = only_set_param(hidden.click_text("▸ KOVA"));
  ASSERT_TRUE(on);
  EXPECT_EQ(on->value, "on");
}

}  // namespace
}  // namespace kova::tools::realtime_gex
