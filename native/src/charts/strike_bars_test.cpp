#include "native/src/charts/strike_bars.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/json/pane_links.h"

namespace kova::charts {
namespace {

// Strikes along the bottom, 400 x 300, two panels: calls over puts (below
// zero) on top, two all-positive series under it.
StrikeBarsChart bars_two_panels() {
  StrikeBarsChart c;
  c.strikes = {100, 105, 110, 115};
  c.panels.push_back(calls_puts_panel("all", false, "Open interest", {10, 20, 30, 40}, {-5, -6, -7, -8}, "Missing data"));
  c.panels.push_back(calls_puts_panel("all", false, "Volume", {1, 2, 3, 4}, {1, 2, 3, 4}, "No volume"));
  return c;
}

std::vector<std::string> bars_texts(const StrikeBarsChart& c, float w, float h, std::optional<ui::Point> at = {}) {
  ui::Renderer r;
  ui::Frame f(r, {w, h});
  draw_vol_oi_chart(f, c, at);
  std::vector<std::string> out;
  for (const ui::GeometryText& t : f.texts()) out.push_back(t.run.content);
  return out;
}

bool bars_has(const std::vector<std::string>& texts, std::string_view s) {
  return std::find(texts.begin(), texts.end(), s) != texts.end();
}

TEST(StrikeBars, PanelBuilders) {
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{{"P", {"Puts"}}, {"C", {"Calls"}}, {"all", {"Calls", "Puts"}}, {"c", {"Calls", "Puts"}}}) {
    const StrikeBarPanel p = calls_puts_panel(c.filter, true, "Volume", {1}, {2}, "No volume recorded");
    std::vector<std::string> names;
    for (const PanelSeries& s : p.series) names.push_back(s.name);
    EXPECT_EQ(names, c.names) << c.filter;
    EXPECT_TRUE(p.as_lines);
    EXPECT_FALSE(p.signed_colours);
  }
  const StrikeBarPanel puts = calls_puts_panel("P", false, "Volume", {1}, {2}, "");
  EXPECT_EQ(puts.series[0].colour, kBarsPuts);
  EXPECT_EQ(puts.series[0].values, std::vector<double>{2});
  const StrikeBarPanel one = single_series_panel("Spot gamma", "Net GEX", {3, -4});
  EXPECT_TRUE(one.signed_colours);
  EXPECT_EQ(one.empty_text, "Missing data");
  EXPECT_EQ(one.series[0].colour, kBarsSingle);
  struct Rec {
    int oi;
  };
  EXPECT_EQ(map_to_numbers(std::vector<Rec>{{3}, {5}}, [](const Rec& r) { return r.oi; }), (std::vector<double>{3, 5}));
}

TEST(StrikeBars, HitTestSidesAndSlots) {
  const StrikeBarsChart c = bars_two_panels();
  EXPECT_FALSE(strike_bars_hit(c, {150, 60}, 159, 300));
  EXPECT_FALSE(strike_bars_hit(c, {150, 60}, 400, 89));
  EXPECT_FALSE(strike_bars_hit(StrikeBarsChart{}, {150, 60}, 400, 300));
  struct Case {
    ui::Point at;
    size_t index;
    const char* side;
    const char* why;
  };
  for (const Case& k : std::vector<Case>{
           {{150, 60}, 1, "C", "above the zero line"},
           {{150, 130}, 1, "P", "below the zero line"},
           {{150, 140}, 1, "", "the gap between the panels"},
           {{121, 200}, 1, "C", "left of the first bar: clamped to the first slot"},
           {{161, 200}, 1, "P", "the second bar of an all-positive panel"},
           {{2000, 60}, 3, "", "past the right edge: no hit at all"},
       }) {
    const auto hit = strike_bars_hit(c, k.at, 400, 300);
    if (k.at.x > 396) {
      EXPECT_FALSE(hit) << k.why;
      continue;
    }
    ASSERT_TRUE(hit) << k.why;
    EXPECT_EQ(*hit, (StrikeBarHit{k.index, k.side})) << k.why;
  }
  StrikeBarsChart net;
  net.strikes = {100, 105};
  net.panels.push_back(single_series_panel("Spot gamma", "Net GEX", {1, -1}));
  EXPECT_EQ(strike_bars_hit(net, {300, 60}, 400, 300), (StrikeBarHit{1, ""}));

  // Strikes up the side: the lowest strike at the bottom.
  StrikeBarsChart side = bars_two_panels();
  side.vertical = true;
  EXPECT_EQ(strike_bars_hit(side, {100, 280}, 400, 300)->index, 0u);
  EXPECT_EQ(strike_bars_hit(side, {100, 20}, 400, 300)->index, 3u);
  EXPECT_FALSE(strike_bars_hit(side, {100, 10}, 400, 300));

  // A click: the hit's side, else the pane's side letter.
  StrikeBarsChart click = bars_two_panels();
  EXPECT_FALSE(strike_bars_link(click, {150, 60}, 400, 300)) << "no click target";
  click.click = StrikeClickTarget{"$SPX", "2025-03-21", "P"};
  EXPECT_EQ(strike_bars_link(click, {150, 60}, 400, 300), contract_link_ref("SPX", 105, "2025-03-21", "C"));
  EXPECT_EQ(strike_bars_link(click, {150, 140}, 400, 300), contract_link_ref("SPX", 105, "2025-03-21", "P"));
}

TEST(StrikeBars, DrawnTexts) {
  StrikeBarsChart c = bars_two_panels();
  c.message = "";
  EXPECT_TRUE(bars_texts(c, 159, 300).empty());
  c.spot = 107.5;
  std::vector<std::string> t = bars_texts(c, 400, 300);
  for (const char* s : {"Open interest", "Calls", "Puts", "40.0", "-8.00", "Volume", "4.00", "Spot 107.50", "100", "115"})
    EXPECT_TRUE(bars_has(t, s)) << s;
  EXPECT_EQ(std::count(t.begin(), t.end(), "Spot 107.50"), 1) << "on the first panel only";
  EXPECT_FALSE(bars_has(t, "0")) << "an all-positive panel shows no lo label";
  t = bars_texts(c, 400, 300, ui::Point{150, 60});
  EXPECT_TRUE(bars_has(t, "105  Calls 20.0  Puts -6.00"));

  c.panels[1].series[0].values = {0, 0, 0, 0};
  c.panels[1].series[1].values = {0, 0, 0, 0};
  EXPECT_TRUE(bars_has(bars_texts(c, 400, 300), "No volume"));

  StrikeBarsChart many;
  for (int k = 0; k < 200; ++k) many.strikes.push_back(4000 + 5 * k);
  many.panels.push_back(single_series_panel("Spot gamma", "GEX", std::vector<double>(200, 1)));
  t = bars_texts(many, 400, 300);
  EXPECT_TRUE(bars_has(t, "4000") && bars_has(t, "4120") && bars_has(t, "4240"));
  EXPECT_FALSE(bars_has(t, "4115")) << "a label every 24th strike";
  EXPECT_EQ(strike_bars_strike_text(2.5), "2.50000");
  EXPECT_EQ(strike_bars_strike_text(4512.5), "4512.5");
  EXPECT_EQ(strike_bars_value_text(0), "0");
  EXPECT_EQ(strike_bars_value_text(12345), "12K");
}

}  // namespace
}  // namespace kova::charts
