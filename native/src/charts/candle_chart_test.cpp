#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "native/src/charts/candle_chart.h"

namespace kova::charts {
namespace {

// n candles of `bar` seconds from `start`, closes stepping up by 0.01.
CandleChart candle_series(size_t n, int64_t bar, int64_t start, double base = 100) {
  CandleChart c;
  c.bar_seconds = bar;
  for (size_t i = 0; i < n; ++i) {
    const double o = base + 0.01 * static_cast<double>(i);
    c.candles.push_back({start + static_cast<int64_t>(i) * bar, o, o + 0.5, o - 0.5, o + 0.01});
  }
  return c;
}

std::vector<std::string> candle_texts(const ui::Frame& f) {
  std::vector<std::string> out;
  for (const ui::GeometryText& t : f.texts()) out.push_back(t.run.content);
  return out;
}

const ui::GeometryText* text_starting(const ui::Frame& f, std::string_view start) {
  for (const ui::GeometryText& t : f.texts())
    if (t.run.content.starts_with(start)) return &t;
  return nullptr;
}

TEST(CandleChart, SizesLayoutAndVisibleCandles) {
  CandleChart c = candle_series(10, 60, 1'700'000'000);
  ui::Renderer r;
  struct Case {
    float w, h;
    bool compact, drawn;
  } cases[] = {{199, 400, false, false}, {200, 90, false, true}, {300, 89, false, false},
               {300, 56, true, true},    {300, 55, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    c.compact = k.compact;
    ui::Frame f(r, {k.w, k.h});
    candle_chart_draw(f, c, std::nullopt);
    EXPECT_EQ(f.primitives().empty() && f.texts().empty(), !k.drawn);
  }
  c.compact = false;
  const std::optional<CandleLayout> ten = candle_chart_layout(c, 702, 400);
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten->shown, 10u);
  EXPECT_EQ(ten->spare, 2u);

  CandleChart wide = candle_series(500, 60, 1'700'000'000, 12'000);  // highs print as 12,xxx.xx
  const std::optional<CandleLayout> l = candle_chart_layout(wide, 702, 400);
  ASSERT_TRUE(l);
  EXPECT_FLOAT_EQ(l->gutter, 9 * 6.6f + 14);
  EXPECT_FLOAT_EQ(l->plot_width, 702 - 2 - (9 * 6.6f + 14));
  EXPECT_EQ(l->shown, 150u);
  EXPECT_EQ(l->spare, 24u);
  EXPECT_FLOAT_EQ(l->slot, l->plot_width / 174);
  EXPECT_FLOAT_EQ(l->lower_pane, 80);
  wide.compact = true;
  EXPECT_EQ(candle_chart_layout(wide, 702, 400)->shown, 500u) << "522 slots, capped by the list, not at 150";
}

TEST(CandleChart, TimeLabelsByBarLengthAndDateLabelsWin) {
  ui::Renderer r;
  struct Case {
    int64_t bar;
    size_t n;
    int64_t start;
    std::vector<std::string> want;
  } cases[] = {
      // Hourly from 18:00 UTC on 4 March: 00:00 starts a day (date), 12:00 carries a time.
      {3600, 30, 1'709'575'200, {"5 Mar", "12:00"}},
      // Daily: dates only.
      {86'400, 3, 1'709'510'400, {"5 Mar", "6 Mar"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bar);
    CandleChart c = candle_series(k.n, k.bar, k.start);
    ui::Frame f(r, {900, 400});
    candle_chart_draw(f, c, std::nullopt);
    std::vector<std::string> axis;
    for (const ui::GeometryText& t : f.texts())
      if (t.position.y == 400 - 13) axis.push_back(t.run.content);
    EXPECT_EQ(axis, k.want);
  }
  // One-minute candles label :00, :15, :30, :45; a date within 58 px removes
  // the time label next to it.
  CandleChart minutes = candle_series(150, 60, 1'709'596'800 - 90 * 60);  // 22:30 to 00:59 UTC
  ui::Frame f(r, {702, 400});
  candle_chart_draw(f, minutes, std::nullopt);
  std::vector<std::string> axis;
  for (const ui::GeometryText& t : f.texts())
    if (t.position.y == 400 - 13) axis.push_back(t.run.content);
  EXPECT_EQ(axis, (std::vector<std::string>{"5 Mar", "22:45", "23:15", "00:30"}));
}

TEST(CandleChart, LevelBoxesKeepTwentyPixelsApart) {
  CandleChart c = candle_series(40, 60, 1'700'000'000);
  const std::optional<CandleLayout> l = candle_chart_layout(c, 800, 300);
  ASSERT_TRUE(l);
  const double per_px = (l->top - l->bottom) / l->plot_height;
  const ui::Color gold = ui::Color::rgb8(255, 183, 77);
  // 40, 35 and 30 px above the plot's bottom edge.
  c.levels = {{"CALL WALL", "CW", l->bottom + 40 * per_px, gold, 1, 0},
              {"PUT WALL", "PW", l->bottom + 35 * per_px, gold, 1, 1},
              {"THIRD", "3RD", l->bottom + 30 * per_px, gold, 2, 2}};
  ui::Renderer r;
  ui::Frame f(r, {800, 300});
  candle_chart_draw(f, c, std::nullopt);
  const ui::GeometryText* cw = text_starting(f, "CALL WALL");
  const ui::GeometryText* pw = text_starting(f, "PUT WALL");
  ASSERT_TRUE(cw && pw);
  EXPECT_NEAR(pw->position.y - cw->position.y, 20, 1e-3);
  EXPECT_FALSE(text_starting(f, "THIRD")) << "pushed past the plot's end";
  ui::Frame narrow(r, {500, 300});
  candle_chart_draw(narrow, c, std::nullopt);
  EXPECT_TRUE(text_starting(narrow, "CW")) << "short names under 560 px";
}

TEST(CandleChart, HeaderChangeNarrowFormAndHover) {
  CandleChart c = candle_series(20, 60, 1'709'596'800);
  c.title = "BTC-USD";
  c.candles.back() = {c.candles.back().time, 99, 99.5, 98, 98.5};
  c.reference = 100;
  ui::Renderer r;
  ui::Frame f(r, {702, 300});
  candle_chart_draw(f, c, std::nullopt);
  const ui::GeometryText* h = text_starting(f, "BTC-USD");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->run.content, "BTC-USD   O 99.00  H 99.50  L 98.00  C 98.50   -1.50 (-1.50%)");
  EXPECT_EQ(h->color, ui::Color::rgb8(255, 138, 133));

  ui::Frame narrow(r, {370, 300});
  c.title = std::string(18, 'X');
  candle_chart_draw(narrow, c, std::nullopt);
  EXPECT_TRUE(text_starting(narrow, "O 99.00")) << "title dropped below 60 x 6.2 px";

  // Over the first candle: its OHLC with its date and time; over the gutter:
  // the newest candle and no crosshair.
  c.title = "BTC";
  const CandleLayout l = *candle_chart_layout(c, 702, 300);
  ui::Frame over(r, {702, 300});
  candle_chart_draw(over, c, ui::Point{3, 100});
  ASSERT_TRUE(text_starting(over, "BTC"));
  EXPECT_EQ(text_starting(over, "BTC")->run.content, "BTC   O 100.00  H 100.50  L 99.50  C 100.01   5 Mar 00:00 UTC");
  ui::Frame gutter(r, {702, 300});
  candle_chart_draw(gutter, c, ui::Point{l.right + 5, 100});
  EXPECT_EQ(text_starting(gutter, "BTC")->run.content, "BTC   O 99.00  H 99.50  L 98.00  C 98.50   -1.50 (-1.50%)");
  EXPECT_EQ(over.primitives().size(), gutter.primitives().size() + 3) << "two crosshair lines and the badge";
  EXPECT_TRUE(text_starting(over, "L $0  S $0"));
  EXPECT_FALSE(text_starting(gutter, "L $0"));
}

}  // namespace
}  // namespace kova::charts
