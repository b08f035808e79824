#include "native/src/tools/gamma_shift/shift_chart.h"

#include <algorithm>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "native/src/tools/gamma_shift/shift_tables.h"

namespace kova::tools::gamma_shift {
namespace {

struct ShiftDrawn {
  std::vector<std::pair<std::string, ui::Point>> texts;
  std::vector<std::pair<ui::Rectangle, ui::Color>> fills;
  size_t primitives = 0;

  bool has(std::string_view s) const {
    return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.first == s; });
  }
  size_t fills_of(ui::Color c) const {
    return static_cast<size_t>(std::count_if(fills.begin(), fills.end(), [&](const auto& f) { return f.second == c; }));
  }
};

ShiftDrawn draw_shift(const GammaShiftChart& c, float w, float h, std::optional<ui::Point> at = std::nullopt) {
  ui::Renderer r;
  ui::Frame f(r, {w, h});
  draw_gamma_shift_chart(f, c, at);
  ShiftDrawn out;
  out.primitives = f.primitives().size();
  for (const ui::GeometryText& t : f.texts()) out.texts.push_back({t.run.content, t.position});
  for (const auto& p : f.primitives())
    if (const auto* fill = std::get_if<ui::primitive::Fill>(&p))
      if (const auto* col = std::get_if<ui::Color>(&fill->style)) out.fills.push_back({fill->path.bounds(), *col});
  return out;
}

// One reading at session fraction x with the given levels (absent = none).
GammaShiftPoint shift_pt(double x, std::initializer_list<std::pair<size_t, double>> levels, std::string time = "10:00") {
  GammaShiftPoint p;
  p.x = x;
  p.time = std::move(time);
  for (const auto& [n, v] : levels) p.levels[n] = v;
  return p;
}

GammaShiftChart shift_chart_of(std::vector<GammaShiftSession> sessions, std::array<bool, kShiftPointLevels> shown) {
  GammaShiftChart c;
  c.sessions = std::move(sessions);
  c.symbol = "SPX";
  c.empty_text = "No level readings for this session yet.";
  c.shown = shown;
  return c;
}

std::array<bool, kShiftPointLevels> shift_all_on() {
  std::array<bool, kShiftPointLevels> on{};
  on.fill(true);
  return on;
}

TEST(GammaShiftChartLabels, SpreadLiftAndRange) {
  // lo 0, hi 200 on a 236 px canvas: y = 216 - v.
  GammaShiftChart c = shift_chart_of({{"2025-03-14", {shift_pt(0.5, {{2, 116}, {3, 112}, {4, 111}})}}}, shift_all_on());
  std::vector<ShiftLabel> got = shift_label_layout(c, 0, 200, 236);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_FLOAT_EQ(got[0].y, 100);
  EXPECT_FLOAT_EQ(got[1].y, 113);
  EXPECT_FLOAT_EQ(got[2].y, 126);
  EXPECT_EQ(got[2].level, 4u);

  // lo 0, hi 164 on a 200 px canvas: y = 180 - v; spread past 180 lifts all.
  c = shift_chart_of({{"2025-03-14", {shift_pt(0.5, {{2, 10}, {3, 5}, {4, 0}})}}}, shift_all_on());
  got = shift_label_layout(c, 0, 164, 200);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_FLOAT_EQ(got[0].y, 154);
  EXPECT_FLOAT_EQ(got[1].y, 167);
  EXPECT_FLOAT_EQ(got[2].y, 180);

  // Equal values keep key order; the newest value of each level wins; a level
  // without a value in the newest session gives no label.
  c = shift_chart_of({{"2025-03-13", {shift_pt(0.5, {{5, 5900}})}},
                      {"2025-03-14", {shift_pt(0.1, {{6, 5800}, {7, 5800}}), shift_pt(0.2, {{6, 5810}, {7, 5810}})}}},
                     shift_all_on());
  got = shift_label_layout(c, 5700, 5900, 236);
  ASSERT_EQ(got.size(), 2u) << "VGF has a value only in the older session";
  EXPECT_EQ(got[0].level, 6u);
  EXPECT_EQ(got[0].value, 5810);
  EXPECT_FLOAT_EQ(got[1].y, got[0].y + 13);

  const auto flat = shift_value_range(shift_chart_of({{"s", {shift_pt(0, {{0, 5000}})}}}, shift_all_on()));
  ASSERT_TRUE(flat);
  EXPECT_DOUBLE_EQ(flat->lo, 4996);
  EXPECT_DOUBLE_EQ(flat->hi, 5004);
  const auto zero = shift_value_range(shift_chart_of({{"s", {shift_pt(0, {{0, 0}})}}}, shift_all_on()));
  EXPECT_DOUBLE_EQ(zero->hi, 0.01);
  std::array<bool, kShiftPointLevels> spot_only{};
  EXPECT_FALSE(shift_value_range(shift_chart_of({{"s", {shift_pt(0, {{3, 5000}})}}}, spot_only)))
      << "a hidden level sets no range";
}

TEST(GammaShiftChartLabels, HitTestAndContracts) {
  // Range 5800..5900 (pad 6): labels of spot, GF, VMAX, PW, MinG.
  GammaShiftChart c = shift_chart_of(
      {{"2025-03-14", {shift_pt(0.5, {{0, 5900}, {1, 5900}, {2, 5900}, {7, 5850}, {8, 5800}})}}}, shift_all_on());
  const auto r = *shift_value_range(c);
  const std::vector<ShiftLabel> labels = shift_label_layout(c, r.lo, r.hi, 300);
  ASSERT_EQ(labels.size(), 5u);
  const ShiftLabel& vmax = labels[2];
  ASSERT_EQ(vmax.level, 2u);
  const float x = 600 - 50;
  EXPECT_EQ(shift_label_at(c, x, vmax.y + 6.5f, 600, 300), (std::pair<size_t, double>{2, 5900}));
  EXPECT_FALSE(shift_label_at(c, x, vmax.y + 7.5f, 600, 300)) << "a pointer 7.5 px below";
  // On the spot label (two above VMAX) the search goes on, and GF is 13 px
  // down: only VMAX is within reach of a pointer 1 px above it.
  EXPECT_FALSE(shift_label_at(c, x, labels[0].y, 600, 300)) << "spot is never a hit";
  EXPECT_EQ(shift_label_at(c, x, vmax.y - 6, 600, 300)->first, 2u) << "past GF to VMAX";
  EXPECT_FALSE(shift_label_at(c, 600 - 95, vmax.y, 600, 300)) << "left of the label column";
  EXPECT_FALSE(shift_label_at(c, 180 - 50, vmax.y, 180, 300)) << "too narrow a canvas";
  EXPECT_FALSE(shift_label_at(c, x, vmax.y, 600, 89));

  const ShiftLabel& pw = *std::find_if(labels.begin(), labels.end(), [](const ShiftLabel& l) { return l.level == 7; });
  EXPECT_EQ(shift_label_link(c, x, pw.y, 600, 300), contract_link_ref("SPX", 5850, "", "P"));
  EXPECT_EQ(shift_label_link(c, x, vmax.y, 600, 300), contract_link_ref("SPX", 5900, "", ""));
  GammaShiftChart zero = shift_chart_of({{"2025-03-14", {shift_pt(0.5, {{0, 10}, {6, 0}})}}}, shift_all_on());
  const auto zr = *shift_value_range(zero);
  const float cw_y = shift_label_layout(zero, zr.lo, zr.hi, 300)[1].y;
  EXPECT_TRUE(shift_label_at(zero, x, cw_y, 600, 300));
  EXPECT_FALSE(shift_label_link(zero, x, cw_y, 600, 300)) << "a call wall at 0 opens nothing";

  GammaShiftChartCanvas canvas;
  canvas.chart = std::make_shared<const GammaShiftChart>(c);
  std::monostate st;
  const ui::Rectangle bounds{100, 50, 600, 300};
  const ui::Cursor on_pw = ui::Cursor::at({100 + x, 50 + pw.y});
  const auto [status, msg] = canvas.update(st, ui::Event{ui::event::ButtonPressed{ui::MouseButton::Left}}, bounds, on_pw);
  EXPECT_EQ(status, ui::EventStatus::Captured);
  ASSERT_TRUE(msg && std::holds_alternative<PaneMsg::Open>(msg->kind));
  EXPECT_EQ(std::get<PaneMsg::Open>(msg->kind).request, contract_link_ref("SPX", 5850, "", "P"));
  EXPECT_EQ(canvas.mouse_interaction(st, bounds, on_pw), ui::Interaction::Pointer);
  const ui::Cursor on_spot = ui::Cursor::at({100 + x, 50 + labels[0].y});
  EXPECT_EQ(canvas.mouse_interaction(st, bounds, on_spot), ui::Interaction::None);
  EXPECT_EQ(canvas.update(st, ui::Event{ui::event::ButtonPressed{ui::MouseButton::Left}}, bounds, on_spot).first,
            ui::EventStatus::Ignored);
}

TEST(GammaShiftChartDraw, SizesEmptyGridAndAxis) {
  GammaShiftChart flat = shift_chart_of({{"2025-03-14", {shift_pt(0, {{0, 5900}}), shift_pt(1, {{0, 5900}})}}},
                                        shift_all_on());
  EXPECT_EQ(draw_shift(flat, 199, 300, ui::Point{100, 100}).primitives, 0u);
  EXPECT_EQ(draw_shift(flat, 600, 89).primitives, 0u);

  const ShiftDrawn d = draw_shift(flat, 600, 300);
  for (const char* label : {"5896", "5898", "5900", "5902", "5904", "09:30", "10:00", "16:00", "Spot 5900.00"})
    EXPECT_TRUE(d.has(label)) << label;
  EXPECT_FALSE(d.has("5894"));
  EXPECT_FALSE(d.has("No level readings for this session yet."));

  GammaShiftChart none = shift_chart_of({{"2025-03-14", {shift_pt(0.2, {{3, 5900}})}}}, {});
  EXPECT_TRUE(draw_shift(none, 600, 300).has("No level readings for this session yet.")) << "only a hidden level";
  none.empty_text = "لا توجد قراءات للمستويات في هذه الجلسة بعد.";
  EXPECT_TRUE(draw_shift(none, 600, 300).texts.empty()) << "Arabic text is not drawn on the canvas";

  // Near zero: two-decimal grid labels.
  const ShiftDrawn z =
      draw_shift(shift_chart_of({{"s", {shift_pt(0, {{0, 0}}), shift_pt(1, {{0, 0}})}}}, shift_all_on()), 600, 300);
  EXPECT_TRUE(z.has("0.00") && z.has("0.01") && z.has("-0.01")) << z.texts.size();

  // 20 sessions on 520 px: every third labelled, every separator drawn.
  std::vector<GammaShiftSession> many;
  for (int i = 0; i < 20; ++i)
    many.push_back({fmt::format("2025-03-{:02}", i + 1), {shift_pt(0.1, {{0, 5900.0 + i}}), shift_pt(0.9, {{0, 5901}})}});
  const ShiftDrawn m = draw_shift(shift_chart_of(many, shift_all_on()), 520, 300);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(m.has(fmt::format("03-{:02}", i + 1)), i % 3 == 0) << i;
  size_t separators = 0;
  for (const auto& [rect, colour] : m.fills)
    if (colour == ui::Color::rgb8(42, 46, 57) && rect.width == 1 && rect.height == 300 - 36) ++separators;
  EXPECT_EQ(separators, 19u);
}

TEST(GammaShiftChartDraw, RunsNeverCrossGapsOrSessions) {
  std::array<bool, kShiftPointLevels> vmax_only{};
  vmax_only[2] = true;
  const ui::Color amber = shift_level_look(2).colour;
  // VMAX at points 0, 1, 3 and 4 of five: two runs of one bar each.
  std::vector<GammaShiftPoint> pts;
  for (int i = 0; i < 5; ++i)
    pts.push_back(i == 2 ? shift_pt(i * 0.2, {{0, 5800}}) : shift_pt(i * 0.2, {{0, 5800}, {2, 5900}}));
  EXPECT_EQ(draw_shift(shift_chart_of({{"s", pts}}, vmax_only), 600, 300).fills_of(amber), 2u);
  // Two sessions of one point each: two 3 x 3 squares, no bar between them.
  const ShiftDrawn two = draw_shift(
      shift_chart_of({{"a", {shift_pt(0.9, {{2, 5900}})}}, {"b", {shift_pt(0.1, {{2, 5950}})}}}, vmax_only), 600, 300);
  ASSERT_EQ(two.fills_of(amber), 2u);
  for (const auto& [rect, colour] : two.fills)
    if (colour == amber) EXPECT_EQ(rect.width, 3);
  // A step with a jump draws its connector.
  EXPECT_EQ(draw_shift(shift_chart_of({{"s", {shift_pt(0.1, {{2, 5900}}), shift_pt(0.5, {{2, 5950}})}}}, vmax_only),
                       600, 300)
                .fills_of(amber),
            2u);
  // A spot at one point draws no line but is labelled.
  const ShiftDrawn one = draw_shift(shift_chart_of({{"s", {shift_pt(0.5, {{0, 5900}})}}}, vmax_only), 600, 300);
  EXPECT_EQ(one.fills_of(shift_level_look(0).colour), 0u);
  EXPECT_TRUE(one.has("Spot 5900.00"));
}

TEST(GammaShiftChartDraw, ReadoutAndHoveredLabel) {
  std::array<bool, kShiftPointLevels> shown{};
  shown[1] = shown[6] = true;
  GammaShiftChart c = shift_chart_of({{"2025-03-10",
                                       {shift_pt(0, {{0, 5900}, {1, 5890}, {6, 5950}}, "09:30"),
                                        shift_pt(0.5, {{0, 5910}, {6, 5950}}, "12:50")}}},
                                     shown);
  // At the plot's left edge: the first reading.
  ShiftDrawn d = draw_shift(c, 900, 300, ui::Point{8, 150});
  EXPECT_TRUE(d.has("03-10 09:30 ET"));
  EXPECT_TRUE(d.has("Spot 5900.00") && d.has("GF 5890.00") && d.has("CW 5950"));
  d = draw_shift(c, 900, 300, ui::Point{8 + 796 * 0.45f, 150});
  EXPECT_TRUE(d.has("03-10 12:50 ET"));
  EXPECT_TRUE(d.has("GF \u2013")) << "a level the reading lacks";
  // A narrow canvas keeps the header and what fits (the header is 14 bytes:
  // the levels start at 107.6; "Spot 5910.00" is 76.8 wide, "GF –" 38.4).
  d = draw_shift(c, 230, 300, ui::Point{8 + 126 * 0.6f, 150});
  EXPECT_TRUE(d.has("03-10 12:50 ET"));
  EXPECT_TRUE(d.has("Spot 5910.00"));
  EXPECT_FALSE(d.has("GF \u2013"));
  // Over the label gutter: no readout, and the CW label gets its highlight.
  const auto r = *shift_value_range(c);
  const auto labels = shift_label_layout(c, r.lo, r.hi, 300);
  const ShiftLabel& cw = labels[0];
  ASSERT_EQ(cw.level, 6u);
  d = draw_shift(c, 900, 300, ui::Point{900 - 40, cw.y});
  EXPECT_FALSE(d.has("03-10 12:50 ET"));
  EXPECT_EQ(d.fills_of(ui::Color::rgb8(30, 34, 45)), 1u);
}

}  // namespace
}  // namespace kova::tools::gamma_shift
