#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "native/src/charts/line_chart.h"
#include "native/src/charts/strike_ladder.h"

namespace kova::charts {
namespace {

struct DrawnText {
  std::string text;
  float x = 0, y = 0;
  ui::Color color;
};
struct Drawn {
  std::vector<DrawnText> texts;
  std::vector<std::pair<ui::Rectangle, ui::Color>> fills;
  size_t primitives = 0;
};

template <class Fn>
Drawn draw_on(float w, float h, Fn&& fn) {
  ui::Renderer r;
  ui::Frame f(r, {w, h});
  fn(f);
  Drawn out;
  out.primitives = f.primitives().size();
  for (const ui::GeometryText& t : f.texts()) out.texts.push_back({t.run.content, t.position.x, t.position.y, t.color});
  for (const auto& p : f.primitives())
    if (const auto* fill = std::get_if<ui::primitive::Fill>(&p))
      if (const auto* c = std::get_if<ui::Color>(&fill->style)) out.fills.push_back({fill->path.bounds(), *c});
  return out;
}

std::vector<std::string> texts_of(const Drawn& d) {
  std::vector<std::string> out;
  for (const auto& t : d.texts) out.push_back(t.text);
  return out;
}

const DrawnText* find_text(const Drawn& d, std::string_view s) {
  for (const auto& t : d.texts)
    if (t.text == s) return &t;
  return nullptr;
}

constexpr ui::Color kBlueLine = ui::Color::rgb8(66, 165, 245);
constexpr ui::Color kRedLine = ui::Color::rgb8(255, 138, 133);

LineChart two_series(std::vector<std::pair<double, double>> a, std::vector<std::pair<double, double>> b = {}) {
  LineChart c;
  c.note = "No flow recorded yet in this session.";
  c.series.push_back({"Calls", kBlueLine, std::move(a)});
  c.series.push_back({"Puts", kRedLine, std::move(b)});
  return c;
}

bool has_zero_line(const Drawn& d) {
  for (const auto& [rect, colour] : d.fills)
    if (colour == kChartZeroLine) return true;
  return false;
}

TEST(LineChart, SmallCanvasNoteAndTwoPointsInAll) {
  const LineChart data = two_series({{0, 1}, {10, 2}});
  EXPECT_EQ(draw_on(119, 200, [&](ui::Frame& f) { line_chart_draw(f, data, std::nullopt); }).primitives, 0u);
  EXPECT_TRUE(draw_on(119, 200, [&](ui::Frame& f) { line_chart_draw(f, data, std::nullopt); }).texts.empty());
  EXPECT_TRUE(draw_on(300, 79, [&](ui::Frame& f) { line_chart_draw(f, data, std::nullopt); }).texts.empty());

  const LineChart one = two_series({{5, 1}});
  const Drawn note = draw_on(300, 200, [&](ui::Frame& f) { line_chart_draw(f, one, std::nullopt); });
  EXPECT_EQ(texts_of(note), std::vector<std::string>{"No flow recorded yet in this session."});

  // Two series of one point each: drawn, xspan 0 puts all five labels at 8.
  const LineChart pair = two_series({{5, 1}}, {{5, 3}});
  const Drawn both = draw_on(300, 200, [&](ui::Frame& f) { line_chart_draw(f, pair, std::nullopt); });
  int at_left = 0;
  for (const auto& t : both.texts)
    if (t.y == 200 - 16) at_left += t.x == 8 ? 1 : 0;
  EXPECT_EQ(at_left, 5);
}

TEST(LineChart, ZeroLineFollowsTheRange) {
  struct Case {
    double lo, hi;
    bool include_zero, line;
  };
  for (const Case& c : std::vector<Case>{{5, 10, false, false}, {5, 10, true, true}, {-2, 3, false, true}}) {
    LineChart data = two_series({{0, c.lo}, {1, c.hi}});
    data.include_zero = c.include_zero;
    const Drawn d = draw_on(300, 200, [&](ui::Frame& f) { line_chart_draw(f, data, std::nullopt); });
    EXPECT_EQ(has_zero_line(d), c.line) << c.lo << ".." << c.hi;
  }
}

TEST(LineChart, AxisLabelsAndLegendTexts) {
  struct Case {
    double x0, x1;
    bool number;
    std::vector<std::string> labels;
  };
  for (const Case& c : std::vector<Case>{
           {0, 3'600'000, false, {"00:00", "00:15", "00:30", "00:45", "01:00"}},
           {0, 2, true, {"0.00", "0.50", "1.00", "1.50", "2.00"}},
           {100, 500, true, {"100", "200", "300", "400", "500"}},
           {-60'000, 0, false, {"23:59", "23:59", "23:59", "23:59", "00:00"}},
       }) {
    LineChart data = two_series({{c.x0, 1}, {c.x1, 2}});
    data.x_is_number = c.number;
    const Drawn d = draw_on(300, 200, [&](ui::Frame& f) { line_chart_draw(f, data, std::nullopt); });
    std::vector<std::string> labels;
    for (const auto& t : d.texts)
      if (t.y == 184) labels.push_back(t.text);
    EXPECT_EQ(labels, c.labels) << c.x0;
  }
  EXPECT_EQ(line_chart_x_label(NAN, false), "00:00");

  // Scale labels and legend values: 1.5M top, 999.50 and 1K in the legend.
  LineChart big = two_series({{0, 0}, {1, 1'500'000}, {2, 999.5}}, {{0, 1234}});
  const Drawn d = draw_on(400, 200, [&](ui::Frame& f) { line_chart_draw(f, big, std::nullopt); });
  ASSERT_TRUE(find_text(d, "1.5M"));
  EXPECT_EQ(find_text(d, "1.5M")->y, 18);
  ASSERT_TRUE(find_text(d, "Calls 999.50"));
  ASSERT_TRUE(find_text(d, "Puts 1K"));
  EXPECT_FLOAT_EQ(find_text(d, "Puts 1K")->x, 8 + 12 * 6.4f + 14);
  EXPECT_EQ(find_text(d, "Puts 1K")->color, kRedLine);
}

TEST(LineChart, HoverMarksAndArabicLegend) {
  LineChart data = two_series({{0, 1}, {50, 7}, {100, 3}}, {{0, 4}, {100, 9}});
  data.x_is_number = true;
  data.marks = {{"out", 101, kBlueLine}, {"edge", 100, kRedLine}};
  // Left of the plot: xh = xmin, each legend shows its point at xmin.
  const Drawn left = draw_on(300, 200, [&](ui::Frame& f) { line_chart_draw(f, data, ui::Point{2, 50}); });
  EXPECT_TRUE(find_text(left, "Calls 1.00"));
  EXPECT_TRUE(find_text(left, "Puts 4.00"));
  // A mark past xmax is not drawn; one at xmax sits at w - 8.
  EXPECT_FALSE(find_text(left, "out"));
  ASSERT_TRUE(find_text(left, "edge"));
  EXPECT_FLOAT_EQ(find_text(left, "edge")->x, 300 - 8 + 4);
  // Without hover the legend shows the last points.
  const Drawn still = draw_on(300, 200, [&](ui::Frame& f) { line_chart_draw(f, data, std::nullopt); });
  EXPECT_TRUE(find_text(still, "Calls 3.00"));
  // An Arabic name is skipped but still moves the next entry by its bytes.
  data.series[0].name = "شراء";
  const Drawn ar = draw_on(300, 200, [&](ui::Frame& f) { line_chart_draw(f, data, std::nullopt); });
  ASSERT_TRUE(find_text(ar, "Puts 9.00"));
  EXPECT_FLOAT_EQ(find_text(ar, "Puts 9.00")->x, 8 + (8 + 5) * 6.4f + 14);
}

StrikeLadder ladder_of(std::vector<std::pair<double, double>> rows) {
  StrikeLadder l;
  l.rows = std::move(rows);
  l.note = "No strikes near the price.";
  return l;
}

TEST(StrikeLadderChart, BaselineScaleAndBars) {
  const Drawn up = draw_on(416, 200, [&](ui::Frame& f) { strike_ladder_draw(f, ladder_of({{100, 2}, {110, 0}}), {}); });
  EXPECT_TRUE(find_text(up, "2"));
  ASSERT_FALSE(up.fills.empty());
  EXPECT_FLOAT_EQ(up.fills[0].first.y + up.fills[0].first.height / 2, 180) << "baseline at H - 20";
  // The zero value: a 0.5 px bar in the positive colour.
  EXPECT_FLOAT_EQ(up.fills.back().first.height, 0.5f);
  EXPECT_EQ(up.fills.back().second, kLadderUp);
  EXPECT_FLOAT_EQ(up.fills.back().first.width, 18) << "two rows: clamped at 18";

  const Drawn mixed = draw_on(416, 200, [&](ui::Frame& f) {
    strike_ladder_draw(f, ladder_of({{100, 2'500'000}, {110, -1'000'000}}), {});
  });
  EXPECT_TRUE(find_text(mixed, "±2.5M"));
  EXPECT_FLOAT_EQ(mixed.fills[0].first.y + 0.5f, (200 - 38) * 0.5f + 18) << "mid-height baseline";
  EXPECT_EQ(mixed.fills.back().second, kLadderDown);
  EXPECT_FLOAT_EQ(mixed.fills.back().first.y, (200 - 38) * 0.5f + 18) << "hangs from the baseline";

  std::vector<std::pair<double, double>> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back({100.0 + i, 1});
  const Drawn many = draw_on(416, 200, [&](ui::Frame& f) { strike_ladder_draw(f, ladder_of(hundred), {}); });
  EXPECT_NEAR(many.fills.back().first.width, 2.88f, 1e-4);

  const Drawn none = draw_on(416, 200, [&](ui::Frame& f) { strike_ladder_draw(f, ladder_of({}), {}); });
  EXPECT_EQ(texts_of(none), std::vector<std::string>{"No strikes near the price."});
  EXPECT_EQ(draw_on(119, 200, [&](ui::Frame& f) { strike_ladder_draw(f, ladder_of({{1, 1}}), {}); }).primitives, 0u);
}

TEST(StrikeLadderChart, StrikeTextsMarksAndHover) {
  for (const auto& [v, text] : std::vector<std::pair<double, std::string>>{
           {4500, "4500"}, {4512.5, "4512.50"}, {1234.567, "1234.57"}, {2.5, "2.50000"}, {12.0000001, "12"}, {-7.25, "-7.25"}})
    EXPECT_EQ(strike_text(v), text) << v;

  StrikeLadder l = ladder_of({{100, 1}, {110, 2}, {120, 3}});
  l.marks = {{"Call wall", 120, kLadderUp}, {"Put wall", 119, kLadderDown}, {"Gone", 130, kLadderDown}};
  // Pointer exactly between the first two strikes picks the lower one.
  const float mid = (8 + (8 + 400 / 2.0f)) / 2;
  const Drawn d = draw_on(416, 200, [&](ui::Frame& f) { strike_ladder_draw(f, l, ui::Point{mid, 100}); });
  const DrawnText* cw = find_text(d, "Call wall 120");
  const DrawnText* pw = find_text(d, "Put wall 119");
  ASSERT_TRUE(cw && pw);
  EXPECT_FLOAT_EQ(cw->x, 408 - 4);
  EXPECT_EQ(cw->y, 20);
  EXPECT_EQ(pw->y, 33);
  EXPECT_FALSE(find_text(d, "Gone 130"));
  const DrawnText* hover = find_text(d, "100   1");
  ASSERT_TRUE(hover);
  EXPECT_EQ(hover->x, 416 - 8);
  EXPECT_EQ(hover->color, kLadderUp);
}

}  // namespace
}  // namespace kova::charts

namespace kova::charts {
namespace {

TEST(StrikeLadderChart, ClickOpensTheNearestStrike) {
  StrikeLadderCanvas canvas;
  StrikeLadder l;
  l.rows = {{5990, 1}, {6000, -2}, {6010, 3}};
  canvas.ladder = std::make_shared<const StrikeLadder>(l);
  std::monostate st;
  const ui::Rectangle b{10, 10, 416, 200};
  const ui::Event press{ui::event::ButtonPressed{ui::MouseButton::Left}};
  // Plot from 8 to 408 local: 6000 sits at 208, 6010 at 408.
  const ui::Cursor at_mid = ui::Cursor::at({10 + 300, 100});
  EXPECT_EQ(canvas.update(st, press, b, at_mid).first, ui::EventStatus::Ignored) << "no symbol, no link";
  l.symbol = "$SPX";
  canvas.ladder = std::make_shared<const StrikeLadder>(l);
  const auto [status, msg] = canvas.update(st, press, b, at_mid);
  EXPECT_EQ(status, ui::EventStatus::Captured);
  ASSERT_TRUE(msg);
  EXPECT_EQ(std::get<PaneMsg::Open>(msg->kind).request, contract_link_ref("SPX", 6000, "", ""));
  EXPECT_EQ(canvas.mouse_interaction(st, b, at_mid), ui::Interaction::Pointer);
  EXPECT_EQ(canvas.update(st, press, b, ui::Cursor::at({5, 5})).first, ui::EventStatus::Ignored) << "outside";
  EXPECT_EQ(strike_ladder_row_at(l, ui::Point{108, 50}, 416, 200), 0u) << "half way between: the lower row";
}

}  // namespace
}  // namespace kova::charts
