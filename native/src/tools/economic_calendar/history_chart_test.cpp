#include "native/src/tools/economic_calendar/history_chart.h"

#include <gtest/gtest.h>

#include "core/news/news_dates.h"

namespace kova::tools::economic_calendar {
namespace {

constexpr ui::Color kNeutralBar = ui::Color::rgb8(149, 152, 161);
constexpr ui::Color kBetterBar = ui::Color::rgb8(77, 208, 196);
constexpr ui::Color kWorseBar = ui::Color::rgb8(255, 138, 133);

news::HistoryPoint chart_point(std::string_view date, std::optional<double> a, std::optional<double> f,
                               std::optional<double> p = std::nullopt) {
  news::HistoryPoint pt;
  pt.date = *news::parse_date_time_secs(date);
  pt.actual_value = a;
  pt.forecast_value = f;
  pt.previous_value = p;
  return pt;
}

// What one draw leaves on the frame: filled rectangles and other paths, and texts.
struct Drawn {
  std::vector<ui::Rectangle> rects;
  std::vector<ui::Color> rect_colours;
  std::vector<ui::Rectangle> paths;  // fills that are not a lone rectangle
  std::vector<std::string> texts;
  std::vector<ui::Point> text_at;
};

Drawn draw_bars(const std::vector<HistoryBar>& bars, ui::Size size, std::optional<float> cursor = std::nullopt) {
  ui::Renderer r;
  ui::Frame f(r, size);
  draw_release_history(f, bars, cursor);
  Drawn d;
  for (const ui::Primitive& p : f.primitives()) {
    const auto& fill = std::get<ui::primitive::Fill>(p);
    if (fill.path.commands.size() <= 6 && fill.path.commands.size() >= 4 &&
        std::get<ui::Color>(fill.style) != ui::Color::rgb8(255, 183, 77)) {
      d.rects.push_back(fill.path.bounds());
      d.rect_colours.push_back(std::get<ui::Color>(fill.style));
    } else {
      d.paths.push_back(fill.path.bounds());
    }
  }
  for (const ui::GeometryText& t : f.texts()) {
    d.texts.push_back(t.run.content);
    d.text_at.push_back(t.position);
  }
  return d;
}

TEST(ReleaseHistoryChart, BarsColoursRangeAndLabels) {
  const std::vector<news::HistoryPoint> pts = {
      chart_point("2019-01-10", 210, 220),  chart_point("2024-01-11", 230, 220),
      chart_point("2024-02-11", 220, 220 * (1 + 1e-10)), chart_point("2024-03-11T23:59:59Z", 5, std::nullopt, 4),
      chart_point("2024-04-11", std::nullopt, 7)};
  std::vector<HistoryBar> bars = build_history_bars(pts, std::nullopt, "Initial Jobless Claims");
  ASSERT_EQ(bars.size(), 5u);
  EXPECT_EQ(bars[0].colour, kBetterBar) << "fewer claims than expected";
  EXPECT_EQ(bars[1].colour, kWorseBar);
  EXPECT_EQ(bars[2].colour, kNeutralBar) << "in line, even for a lower-is-better release";
  EXPECT_EQ(bars[3].colour, kWorseBar) << "the previous figure as the reference";
  EXPECT_EQ(bars[3].forecast_value, std::nullopt) << "the previous adds no point to the line";
  EXPECT_EQ(bars[3].label, "2024-03");
  EXPECT_EQ(bars[4].colour, kNeutralBar);
  bars = build_history_bars(pts, *news::parse_date_time_secs("2020-01-01"), "Retail Sales");
  ASSERT_EQ(bars.size(), 4u) << "points before the start are left out";
  EXPECT_EQ(bars[0].colour, kBetterBar);

  EXPECT_EQ(scale_label(250'000), "250K");
  EXPECT_EQ(scale_label(999.5), "999.50");
  EXPECT_EQ(scale_label(-1500), "-2K");
  EXPECT_EQ(scale_label(0), "0.00");
}

TEST(ReleaseHistoryChart, ScaleLinesAndBars) {
  // All positive: lo = 0, the zero and bottom labels lie on each other.
  Drawn d = draw_bars(build_history_bars({{chart_point("2024-01-01", 2, 1), chart_point("2024-02-01", 4, 3)}},
                                         std::nullopt, "CPI"),
                      {400, 220});
  ASSERT_GE(d.texts.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{d.texts[0], d.texts[1], d.texts[2]}),
            (std::vector<std::string>{"4.00", "0.00", "0.00"}));
  EXPECT_EQ(d.text_at[0], (ui::Point{354, 12}));
  EXPECT_EQ(d.text_at[2], (ui::Point{354, 196})) << "y(lo) - 6 at w - 46";
  EXPECT_EQ(d.rects[0], (ui::Rectangle{6, 18, 344, 1}));
  EXPECT_EQ(d.rects[2], (ui::Rectangle{6, 202, 344, 1}));
  // Bar 1 of 2: slot 172, width 14 (the cap), from y(0) = 202 up to y(4) = 18.
  EXPECT_EQ(d.rects[4], (ui::Rectangle{6 + 1.5f * 172 - 7, 18, 14, 184}));
  EXPECT_EQ(d.rect_colours[4], kBetterBar) << "above the forecast is better for CPI";
  EXPECT_EQ(d.texts[3], "2024-01") << "two bars: the first label only";
  EXPECT_EQ(d.texts.size(), 4u);
  EXPECT_EQ(d.paths.size(), 1u) << "the expectation line";

  // Negative results hang from the zero line; the bottom line carries the lowest value.
  d = draw_bars(build_history_bars({{chart_point("2024-01-01", -50, -40), chart_point("2024-02-01", 10, 0),
                                     chart_point("2024-03-01", -20, std::nullopt)}},
                                   std::nullopt, "Trade Balance"),
                {400, 220});
  EXPECT_EQ((std::vector<std::string>{d.texts[0], d.texts[1], d.texts[2]}),
            (std::vector<std::string>{"10.00", "0.00", "-50.00"}));
  const float y0 = 18 + (1 - 50.0f / 60) * 184;
  EXPECT_NEAR(d.rects[3].y, y0, 1e-3) << "a negative bar starts at the zero line";
  EXPECT_NEAR(d.rects[3].height, 202 - y0, 1e-3);
  EXPECT_EQ((std::vector<std::string>{d.texts[3], d.texts[4], d.texts[5]}),
            (std::vector<std::string>{"2024-01", "2024-02", "2024-03"}));
  EXPECT_EQ(d.text_at[4].x, 6 + 1.5f * (344.0f / 3)) << "the middle label at its bar's centre";
  EXPECT_EQ(d.text_at[5], (ui::Point{350, 206}));

  // All zero, or no values: 0 … 1, every bar 1 px at the bottom.
  d = draw_bars(build_history_bars({{chart_point("2024-01-01", 0, 0), chart_point("2024-02-01", 0, std::nullopt),
                                     chart_point("2024-03-01", std::nullopt, std::nullopt)}},
                                   std::nullopt, "CPI"),
                {400, 220});
  EXPECT_EQ(d.texts[0], "1.00");
  EXPECT_EQ(d.rects.size(), 5u) << "three lines, two bars; the bar without a result leaves its slot empty";
  EXPECT_EQ(d.rects[3].height, 1);
  EXPECT_EQ(d.rects[3].y, 202);
  EXPECT_TRUE(d.paths.empty()) << "one forecast makes no line";
}

TEST(ReleaseHistoryChart, WidthsSizesAndHover) {
  std::vector<news::HistoryPoint> pts;
  for (int i = 0; i < 200; ++i)
    pts.push_back(chart_point("2008-01-01", i + 1, i));
  for (int i = 0; i < 200; ++i) pts[size_t(i)].date += int64_t(i) * 2'629'800;
  std::vector<HistoryBar> bars = build_history_bars(pts, std::nullopt, "CPI");
  Drawn d = draw_bars(bars, {400, 220});
  EXPECT_NEAR(d.rects[3].width, 344.0f / 200 * 0.7f, 1e-4) << "slot 1.72, bar 1.2";
  bars.resize(5);
  d = draw_bars(bars, {400, 220});
  EXPECT_EQ(d.rects[3].width, 14);
  EXPECT_TRUE(draw_bars(bars, {130, 220}).texts.empty());
  EXPECT_TRUE(draw_bars(bars, {400, 70}).rects.empty());
  EXPECT_TRUE(draw_bars({}, {400, 220}).rects.empty());
  EXPECT_FALSE(draw_bars(bars, {140, 80}).rects.empty());

  // Hover over the right margin picks the last bar, over the left one the first.
  d = draw_bars(bars, {400, 220}, 395.0f);
  EXPECT_EQ(d.rects.back(), (ui::Rectangle{std::round(4.5f * 344 / 5 + 6), 18, 1, 184}));
  EXPECT_EQ(d.texts.back(), bars[4].label + "   actual 5.00   forecast 4.00");
  EXPECT_EQ(d.text_at.back(), (ui::Point{6, 2}));
  d = draw_bars(bars, {400, 220}, 1.0f);
  EXPECT_EQ(d.rects.back().x, std::round(0.5f * 344 / 5 + 6));
  bars[0].forecast_value.reset();
  d = draw_bars(bars, {400, 220}, -1e30f);
  EXPECT_EQ(d.texts.back(), bars[0].label + "   actual 1.00   forecast \u2014");
}

}  // namespace
}  // namespace kova::tools::economic_calendar
