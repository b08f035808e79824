#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "native/src/chartnav/chartnav.h"
#include "toolkit/controls/palette.h"

namespace kova::chartnav {
namespace {

namespace ev = ui::event;

std::vector<int64_t> bars(size_t n) {
  std::vector<int64_t> xs(n);
  for (size_t i = 0; i < n; ++i) xs[i] = 1000 * int64_t(i);
  return xs;
}

std::string param(const NavOutcome& o, const std::string& key) {
  for (const auto& [k, v] : o.params)
    if (k == key) return v;
  return "<missing>";
}

struct Chart {
  ui::Instant now = ui::Instant{} + std::chrono::hours(1);
  ChartNavDrag drag;
  NavInput in;
  std::vector<int64_t> xs;

  explicit Chart(size_t n) : xs(bars(n)) {
    ui::set_ui_clock([this] { return now; });
    in.bounds = {100, 100, 500, 300};
    in.plot = PlotFrame{10, 20, 0, 250, 0, 0, 100, 4, false};  // 100 bars of 4 px from x 0
    in.plot_x_limit = 420;
    in.plot_y_limit = 260;
    in.xs = xs;
  }
  ~Chart() { ui::set_ui_clock(nullptr); }
  NavOutcome at(float x, float y, const ui::Event& e) {
    in.cursor = ui::Cursor::at({100 + x, 100 + y});
    return chartnav_on_event(e, drag, in);
  }
  NavOutcome press(float x, float y) { return at(x, y, ev::ButtonPressed{ui::MouseButton::Left}); }
  NavOutcome release(float x, float y) {
    at(x, y, ev::CursorMoved{{100 + x, 100 + y}});
    return at(x, y, ev::ButtonReleased{ui::MouseButton::Left});
  }
};

TEST(ChartNav, PanClampsAndFollowsTheNewestBar) {
  const auto five = bars(5);
  ChartNav nav;
  EXPECT_FALSE(chartnav_pan(nav, five, 3).zto) << "with 5 bars the right edge never goes below 5";
  const auto many = bars(200);
  nav = chartnav_pan(nav, many, 50);
  EXPECT_EQ(nav.zto, many[149]);
  nav = chartnav_pan(nav, many, -50);
  EXPECT_FALSE(nav.zto) << "back at the newest bar: follow it";
  nav = chartnav_pan(nav, many, 1000);
  EXPECT_EQ(nav.zto, many[7]) << "lowest edge 8";
}

TEST(ChartNav, ZoomLimitsAndAnchor) {
  const auto xs = bars(5000);
  ChartNav nav;
  EXPECT_FLOAT_EQ(*chartnav_zoom(nav, xs, 1, 0.88).zspan, 132);
  EXPECT_FLOAT_EQ(*chartnav_zoom(nav, xs, 1, 100).zspan, 3000);
  EXPECT_FLOAT_EQ(*chartnav_zoom(nav, xs, 1, 0.001).zspan, 8);
  // Anchored at the left edge: the left bar stays, the right edge moves in.
  ChartNav z = chartnav_zoom(nav, xs, 0, 0.5);
  EXPECT_EQ(z.zto, xs[4925 - 1]);
}

TEST(ChartNav, ParamsText) {
  ChartNav nav;
  nav.zto = 1700000000000;
  EXPECT_EQ(chartnav_to_params(nav), (ParamPairs{{"zspan", ""}, {"zto", "1700000000000"}, {"pscale", ""}}));
  nav.zspan = 132.0f;
  nav.pscale = std::pair{1.5, 2.25};
  EXPECT_EQ(chartnav_to_params(nav), (ParamPairs{{"zspan", "132.0"}, {"zto", "1700000000000"}, {"pscale", "1.5000:2.2500"}}));
}

TEST(ChartNav, NonFiniteValuesNeverReachAnIndexOrAParameter) {
  const auto xs = bars(100);
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  ChartNav nav;
  nav.zto = xs[50];
  for (double bad : {nan, inf, -inf}) {
    EXPECT_EQ(chartnav_pan(nav, xs, bad), nav);
    EXPECT_EQ(chartnav_zoom(nav, xs, bad, 0.5), nav);
    EXPECT_EQ(chartnav_zoom(nav, xs, 0.5, bad), nav);
  }
  ChartNav poisoned;
  poisoned.zspan = std::nanf("");
  poisoned.pscale = std::pair{nan, 1.0};
  for (const auto& [k, v] : chartnav_to_params(poisoned)) EXPECT_EQ(v, "") << k;
  EXPECT_EQ(chartnav_zoom(poisoned, xs, 1, 0.5).zspan, 75.0f) << "a bad span counts as 150";
  // Parameters read back: malformed or non-finite values are absent.
  const ChartNav read = chartnav_from_params({{"zspan", "nan"}, {"zto", "12x"}, {"pscale", "inf:3"}, {"pfit", "1"}});
  EXPECT_FALSE(read.zspan);
  EXPECT_FALSE(read.zto);
  EXPECT_FALSE(read.pscale);
  EXPECT_TRUE(read.pfit);
  // A chart that drew nothing (no price range, no bar width) answers without poisoning anything.
  Chart c(100);
  c.in.plot = PlotFrame{nan, nan, 0, 0, 0, 0, 0, 0, true};
  c.drag.modifiers = ui::Modifiers{ui::Modifiers::kShift};
  auto price = c.at(50, 50, ev::WheelScrolled{{ui::ScrollDelta::Unit::Lines, 0, 1}});
  EXPECT_NE(price.kind, NavOutcome::Kind::Params);
  c.drag.modifiers = {};
  c.press(50, 50);
  auto pan = c.release(150, 50);
  EXPECT_EQ(param(pan, "zto"), "");
  EXPECT_EQ(param(pan, "pscale"), "");
  c.drag.modifiers = ui::Modifiers{ui::Modifiers::kAlt};
  c.now += std::chrono::seconds(1);
  c.press(50, 50);
  auto box = c.release(150, 150);
  EXPECT_EQ(param(box, "zspan"), "");
}

TEST(ChartNav, WheelOverPlotAndPriceAxis) {
  Chart c(1000);
  auto t = c.at(400, 100, ev::WheelScrolled{{ui::ScrollDelta::Unit::Lines, 0, 1}});
  ASSERT_EQ(t.kind, NavOutcome::Kind::Params);
  EXPECT_EQ(param(t, "zspan"), "132.0");
  // 120 pixels count as three lines.
  auto px = c.at(400, 100, ev::WheelScrolled{{ui::ScrollDelta::Unit::Pixels, 0, 120}});
  EXPECT_EQ(param(px, "zspan"), chartnav_to_params(ChartNav{std::nullopt, std::nullopt, float(150 * std::pow(0.88, 3))})[0].second);
  // Over the price axis, half way down: price 15 stays put, the range shrinks to 0.88.
  auto p = c.at(450, 125, ev::WheelScrolled{{ui::ScrollDelta::Unit::Lines, 0, 1}});
  EXPECT_EQ(param(p, "pscale"), "10.6000:19.4000");
  EXPECT_EQ(param(p, "zspan"), "");
}

TEST(ChartNav, ClicksDoubleClicksAndDrags) {
  Chart c(200);
  c.press(50, 50);
  auto click = c.release(51, 50);
  EXPECT_EQ(click.kind, NavOutcome::Kind::Click);
  EXPECT_EQ(click.click, (ui::Point{50, 50}));
  c.now += std::chrono::milliseconds(399);
  auto dbl = c.press(55, 54);
  ASSERT_EQ(dbl.kind, NavOutcome::Kind::Params);
  EXPECT_EQ(dbl.params, (ParamPairs{{"zspan", ""}, {"zto", ""}, {"pscale", ""}}));
  c.now += std::chrono::milliseconds(100);
  EXPECT_EQ(c.press(55, 54).kind, NavOutcome::Kind::Captured) << "a third press starts afresh";
  c.release(55, 54);
  c.now += std::chrono::milliseconds(400);
  EXPECT_EQ(c.press(55, 54).kind, NavOutcome::Kind::Captured) << "400 ms apart: not a double click";
  c.release(55, 54);
  // Box mode: a tiny release is only captured.
  c.now += std::chrono::seconds(1);
  c.drag.modifiers = ui::Modifiers{ui::Modifiers::kAlt};
  c.press(50, 50);
  EXPECT_EQ(c.release(51, 50).kind, NavOutcome::Kind::Captured);
  c.drag.modifiers = {};
  // Dragging right at the oldest loaded bar asks for more history.
  c.now += std::chrono::seconds(1);
  c.press(50, 50);
  auto older = c.release(90, 50);
  EXPECT_EQ(param(older, "zolder"), "2");
  c.in.history_level = 16;
  c.now += std::chrono::seconds(1);
  c.press(50, 50);
  EXPECT_EQ(param(c.release(90, 50), "zolder"), "<missing>");
}

TEST(ChartNav, KeysMoveAndZoom) {
  Chart c(200);
  c.in.nav.zspan = 50;
  auto home = c.at(10, 10, ev::KeyPressed{ui::Key{ui::NamedKey::Home, {}, {}}, {}, {}});
  EXPECT_EQ(param(home, "zto"), std::to_string(c.xs[49]));
  auto plus = c.at(10, 10, ev::KeyPressed{ui::Key{ui::NamedKey::None, "=", "="}, {}, "+"});
  EXPECT_EQ(param(plus, "zspan"), "40.0");
  EXPECT_EQ(c.at(10, 10, ev::KeyPressed{ui::Key{ui::NamedKey::None, "q", "q"}, {}, "q"}).kind,
            NavOutcome::Kind::Ignored);
  EXPECT_EQ(c.at(-50, 10, ev::KeyPressed{ui::Key{ui::NamedKey::End, {}, {}}, {}, {}}).kind, NavOutcome::Kind::Ignored);
}

}  // namespace
}  // namespace kova::chartnav
