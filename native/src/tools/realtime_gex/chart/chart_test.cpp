#include <gtest/gtest.h>

#include <algorithm>

#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/chart/chart_draw.h"
#include "native/src/tools/realtime_gex/lanes/lane_easing.h"

namespace kova::tools::realtime_gex {
namespace {

// 09:30 New York on 2025-03-21.
const int64_t kOpenS = days_from_civil(2025, 3, 21) * 86'400 + 13 * 3600 + 1800;

GexChartProgram chart_fixture(size_t bars) {
  GexChartProgram p;
  p.symbol = "SPY";
  p.view.nav.zspan = 20;
  for (size_t i = 0; i < bars; ++i)
    p.candles.push_back({kOpenS + static_cast<int64_t>(i) * 300, 100, 101, 99, 100.5});
  return p;
}
StrikeLane chart_lane(LaneKind kind) {
  StrikeLane lane;
  lane.kind = kind;
  lane.title = std::string(lane_kind_title(kind));
  return lane;
}
std::vector<const ui::GeometryText*> chart_texts_with(const ui::Frame& f, std::string_view part) {
  std::vector<const ui::GeometryText*> out;
  for (const auto& t : f.texts())
    if (t.run.content.find(part) != std::string::npos) out.push_back(&t);
  return out;
}

TEST(GexChartLayout, SizesPaneHeightsAndLiveEdge) {
  GexChartProgram p = chart_fixture(40);
  p.iv_history = {{kOpenS, 14.0, std::nullopt}};
  const GexChartState idle;
  EXPECT_FALSE(gex_chart_layout(p, 159, 500, idle));
  EXPECT_FALSE(gex_chart_layout(p, 800, 89, idle));
  const struct {
    float height, iv_h;
  } panes[] = {{360, 86.4f}, {1000, 150}, {300, 0}, {400, 96}};
  for (const auto& c : panes) {
    SCOPED_TRACE(c.height);
    EXPECT_FLOAT_EQ(gex_chart_layout(p, 800, c.height, idle)->iv_h, c.iv_h);
  }
  // Following live: six empty slots right of the last bar; parked: none.
  const auto live = gex_chart_layout(p, 800, 500, idle);
  EXPECT_FLOAT_EQ(live->scale.bar_px, 734.0f / 26);
  EXPECT_EQ(live->scale.last, 40);
  EXPECT_EQ(live->scale.first, 20);
  p.view.nav.zto = kOpenS + 30 * 300;
  const auto parked = gex_chart_layout(p, 800, 500, idle);
  EXPECT_FLOAT_EQ(parked->scale.bar_px, 734.0f / 20);
  EXPECT_EQ(parked->scale.last, 31);
  // Nothing to scale without bars or levels; levels alone set the range.
  GexChartProgram empty;
  EXPECT_FALSE(gex_chart_layout(empty, 800, 500, idle));
  empty.levels = {{"GF", 5000}};
  const auto levels_only = gex_chart_layout(empty, 800, 500, idle);
  ASSERT_TRUE(levels_only);
  EXPECT_LT(levels_only->scale.lo, 5000);
  EXPECT_GT(levels_only->scale.hi, 5000);
}

TEST(GexChartLayout, LaneColumnsAndResizeDrag) {
  GexChartProgram p = chart_fixture(10);
  p.lane_cards = {chart_lane(LaneKind::Gex), chart_lane(LaneKind::Oi)};
  const GexLaneColumns cols = gex_lane_columns(p, 600, 1.0f);
  ASSERT_EQ(cols.columns.size(), 2u);
  EXPECT_EQ(cols.columns[0].x1, 596);
  EXPECT_EQ(cols.columns[0].x0, 476);
  EXPECT_EQ(cols.columns[1].x1, 458);
  EXPECT_EQ(cols.columns[1].x0, 338);
  EXPECT_EQ(cols.lanes_w, 262);
  // A flow lane too wide for a narrow plot is hidden; a later, narrower one still fits.
  p.lane_cards = {chart_lane(LaneKind::Zqf), chart_lane(LaneKind::Iv)};
  const GexLaneColumns narrow = gex_lane_columns(p, 300, 2.0f);
  EXPECT_EQ(narrow.columns[0].x0, 300 - 4 - 0.42f * 300);
  EXPECT_FALSE(gex_lane_columns(p, 100, 1.0f).columns[0].visible && gex_lane_columns(p, 100, 1.0f).lanes_w > 45);

  p.lane_cards = {chart_lane(LaneKind::Gex)};
  GexChartState drag;
  drag.lanes = {true, 500, 450};
  const auto dragged = gex_chart_layout(p, 800, 500, drag);
  ASSERT_TRUE(dragged);
  EXPECT_FLOAT_EQ(dragged->lanes_w, 4 + 120 * ((50.0f + 124) / 124));
  drag.lanes = {true, 500, -5000};
  EXPECT_FLOAT_EQ(gex_chart_layout(p, 800, 500, drag)->lanes_w, 4 + 120 * 2.5f);
}

TEST(GexChartLayout, TimeToX) {
  GexChartProgram p = chart_fixture(3);
  p.candles[2].time = p.candles[1].time + 3000;  // a gap after bar 1
  const auto L = gex_chart_layout(p, 800, 500, GexChartState{});
  ASSERT_TRUE(L);
  const float left = L->scale.left, px = L->scale.bar_px, first = L->scale.first;
  EXPECT_FLOAT_EQ(*gex_time_x(p, *L, (kOpenS + 150) * 1000), left + (0 - first) * px + px * 0.5f);
  EXPECT_FLOAT_EQ(*gex_time_x(p, *L, (kOpenS + 900) * 1000), left + (2 - first) * px);
  EXPECT_FALSE(gex_time_x(p, *L, (kOpenS - 1) * 1000));
}

TEST(GexChartDrawing, CrowdedLabelsChipsAndAxisTags) {
  GexChartProgram p = chart_fixture(20);
  // Three levels about 2 px apart: the second label moves 16 px down, the
  // third 32 px (downward candidates first at each step).
  p.levels = {{"GF", 100.0}, {"ZG", 99.99}, {"CW", 99.98}, {"VMAX", 200}, {"PW", 50}, {"VGF", 300}};
  ui::Renderer r;
  ui::Frame f(r, {800, 500});
  draw_gex_chart(f, p, GexChartState{}, {800, 500}, std::nullopt, 0);
  const auto gf = chart_texts_with(f, "GF 100.00"), zg = chart_texts_with(f, "ZG 99.99"),
             cw = chart_texts_with(f, "CW 99.98");
  ASSERT_EQ(gf.size(), 1u);
  ASSERT_EQ(zg.size(), 1u);
  ASSERT_EQ(cw.size(), 1u);
  const auto L = gex_chart_layout(p, 800, 500, GexChartState{});
  const auto label_y = [](float c) { return std::round(c - 8) + 8.5f; };
  EXPECT_EQ(gf[0]->position.y, label_y(L->y(100.0)));
  EXPECT_EQ(zg[0]->position.y, label_y(L->y(99.99) + 16));
  EXPECT_EQ(cw[0]->position.y, label_y(L->y(99.98) + 32));
  const auto vgf = chart_texts_with(f, "▲ VGF 300.00"), vmax = chart_texts_with(f, "▲ VMAX 200.00"),
             pw = chart_texts_with(f, "▼ PW 50.00");
  ASSERT_EQ(vgf.size(), 1u);
  ASSERT_EQ(vmax.size(), 1u);
  ASSERT_EQ(pw.size(), 1u);
  EXPECT_EQ(vgf[0]->position, (ui::Point{13, 39.5f}));
  EXPECT_LT(vgf[0]->position.x, vmax[0]->position.x) << "highest first, left to right";
  EXPECT_EQ(pw[0]->position.y, 18 + 466 - 36 + 7.5f);
  EXPECT_EQ(chart_texts_with(f, "5m   O 100.00  H 101.00  L 99.00  C 100.50").size(), 1u);
}

TEST(GexChartDrawing, NoBarsNoteAndReadoutChange) {
  GexChartProgram none;
  none.levels = {{"GF", 5000}};
  ui::Renderer r;
  ui::Frame empty(r, {800, 500});
  draw_gex_chart(empty, none, GexChartState{}, {800, 500}, std::nullopt, 0);
  ASSERT_EQ(chart_texts_with(empty, "—  no price bars  —").size(), 1u);
  EXPECT_EQ(chart_texts_with(empty, "—  no price bars  —")[0]->position, (ui::Point{371, 251}));

  GexChartProgram p = chart_fixture(5);
  p.prev_close = 100;
  ui::Frame f(r, {800, 500});
  draw_gex_chart(f, p, GexChartState{}, {800, 500}, std::nullopt, 0);
  const auto readout = chart_texts_with(f, "5m   O ");
  ASSERT_EQ(readout.size(), 1u);
  EXPECT_EQ(readout[0]->run.content, "5m   O 100.00  H 101.00  L 99.00  C 100.50   +0.50 (+0.50%)");
  p.prev_close = 0;
  p.candles.back().close = 0;
  ui::Frame zero(r, {800, 500});
  draw_gex_chart(zero, p, GexChartState{}, {800, 500}, std::nullopt, 0);
  EXPECT_EQ(chart_texts_with(zero, "5m   O ")[0]->run.content, "5m   O 100.00  H 101.00  L 99.00  C 0.00");
  EXPECT_EQ(chart_texts_with(zero, "5m   O ")[0]->color, ui::Color::rgb8(77, 208, 196));
}

TEST(GexChartDrawing, IvPaneScalesAndHeader) {
  GexChartProgram p = chart_fixture(4);
  p.iv_scale = "pct";
  p.iv_rv_ratio = 1.2;
  for (size_t i = 0; i < 4; ++i) p.iv_history.push_back({kOpenS + static_cast<int64_t>(i) * 300 + 10, 20.0 + 2 * i, 15.0});
  p.iv_history.push_back({kOpenS + 20, 99.0, std::nullopt});  // a second sample of bar 0 is left out
  ui::Renderer r;
  ui::Frame f(r, {800, 500});
  draw_gex_chart(f, p, GexChartState{}, {800, 500}, std::nullopt, 0);
  const std::string header = "KOVA IV · 5m · IV % vs first reading of each day";
  ASSERT_EQ(chart_texts_with(f, header).size(), 1u);
  const auto iv = chart_texts_with(f, "IV 30.00");  // (26 / 20 − 1) × 100
  ASSERT_EQ(iv.size(), 1u);
  EXPECT_FLOAT_EQ(iv[0]->position.x, 8 + 6.4f * static_cast<float>(header.size()) + 10);
  EXPECT_EQ(chart_texts_with(f, "RV –").size(), 1u) << "pct draws the IV only";
  EXPECT_EQ(chart_texts_with(f, "IV / RV 1.20×").size(), 1u);
  p.iv_scale = "z";
  p.iv_spike = 40;
  ui::Frame z(r, {800, 500});
  draw_gex_chart(z, p, GexChartState{}, {800, 500}, std::nullopt, 0);
  EXPECT_EQ(chart_texts_with(z, "IV 0.00").size(), 1u) << "under eight earlier moves z stays 0";
  EXPECT_TRUE(chart_texts_with(z, "Spike").empty());
  p.iv_scale = "iv";
  ui::Frame spike(r, {800, 500});
  draw_gex_chart(spike, p, GexChartState{}, {800, 500}, std::nullopt, 0);
  EXPECT_EQ(chart_texts_with(spike, "Spike 40.0").size(), 1u);
  EXPECT_EQ(chart_texts_with(spike, "42.4").size(), 1u) << "top of the scale: 40 + 12 % of 20..40";
}

TEST(GexChartDrawing, EventRowsTooltipAndPerfLine) {
  GexChartProgram p = chart_fixture(20);
  p.event_items = {{"CPI", {"hotter than expected"}, (kOpenS + 600) * 1000, ui::Color::rgb8(255, 152, 0)}};
  p.event_marks = {{"CPI print", (kOpenS + 600) * 1000, ui::Color::rgb8(255, 152, 0), 0, 1, 0},
                   {"Fed talk", (kOpenS + 600) * 1000 + 10'000, ui::kWhite, 0, 1, 2}};
  ui::Renderer r;
  const auto L = gex_chart_layout(p, 800, 500, GexChartState{});
  const float ex = *gex_time_x(p, *L, (kOpenS + 600) * 1000);
  ui::Frame f(r, {800, 500});
  draw_gex_chart(f, p, GexChartState{}, {800, 500}, ui::Point{ex + 3, 200}, 0);
  const auto first = chart_texts_with(f, "CPI print"), second = chart_texts_with(f, "Fed talk");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0]->position.y - second[0]->position.y, 18) << "the second label stacks one row up";
  const auto tooltip = std::find_if(f.texts().begin(), f.texts().end(),
                                    [](const ui::GeometryText& t) { return t.run.content == "09:40 ET"; });
  ASSERT_NE(tooltip, f.texts().end());
  EXPECT_EQ(tooltip->position, (ui::Point{ex + 8 + 8, 49 + 15}));

  set_gex_perf_switch(false);
  EXPECT_EQ(gex_perf_record(1, 3, 1, 0), std::nullopt);
  set_gex_perf_switch(true);
  EXPECT_EQ(gex_perf_record(1, 3000, 6, 1'000'000), std::nullopt);
  EXPECT_EQ(gex_perf_record(3, 3000, 6, 1'004'999), std::nullopt);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gex_perf_record(2, 3000, 6, 1'005'000),
            "perf: gexws draw 3 frames, 2.00 ms each, worst 3.00 ms (3000 candles, 6 lanes)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "perf: gexws draw 3 frames, 2.00 ms each, worst 3.00 ms (3000 candles, 6 lanes)\n");
  set_gex_perf_switch(std::nullopt);
}

}  // namespace
}  // namespace kova::tools::realtime_gex

namespace kova::tools::realtime_gex {
namespace {

TEST(GexChartDrawing, BoxZoomNoticeRvScaleAndTooltipFlip) {
  GexChartProgram p = chart_fixture(20);
  p.notice = GexNotice{"levels withheld", ui::Color::rgb8(255, 183, 77)};
  p.iv_scale = "rv";
  for (int64_t i = 0; i < 20; ++i) p.iv_history.push_back({kOpenS + i * 300, 14.0, 10.0 + i});
  const int64_t last_ms = (kOpenS + 19 * 300 + 150) * 1000;
  p.event_items = {{"Close auction imbalance large", {}, last_ms, ui::kWhite}};
  p.event_marks = {{std::nullopt, last_ms, ui::kWhite, 0, 1, 0}};
  GexChartState st;
  st.nav.mode = chartnav::DragMode::Box;
  st.nav.drag_start = {300, 100};
  st.nav.drag_current = {200, 160};
  const auto L = gex_chart_layout(p, 800, 500, st);
  const float ex = *gex_time_x(p, *L, last_ms);
  ui::Renderer r;
  ui::Frame f(r, {800, 500});
  draw_gex_chart(f, p, st, {800, 500}, ui::Point{ex, 200}, 0);
  bool box = false, outline = false;
  for (const auto& prim : f.primitives()) {
    if (const auto* fill = std::get_if<ui::primitive::Fill>(&prim))
      box |= fill->path.bounds() == (ui::Rectangle{200, 100, 100, 60}) &&
             std::get<ui::Color>(fill->style) == ui::Color::rgb8(66, 165, 245, 0.12f);
    if (const auto* stroke = std::get_if<ui::primitive::Stroke>(&prim))
      outline |= stroke->path.bounds() == (ui::Rectangle{200, 100, 100, 60});
  }
  EXPECT_TRUE(box);
  EXPECT_TRUE(outline);
  const auto notice = chart_texts_with(f, "levels withheld");
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0]->position.y, std::round(48 - 8.0f) + 8.5f);
  EXPECT_EQ(chart_texts_with(f, "KOVA IV · 5m · RV").size(), 1u);
  EXPECT_EQ(chart_texts_with(f, "IV –").size(), 1u) << "rv draws the RV only";
  EXPECT_EQ(chart_texts_with(f, "RV 29.00").size(), 1u);
  // The tooltip would cross the plot's right edge: it opens left of the line.
  const auto title = chart_texts_with(f, "Close auction imbalance large");
  ASSERT_EQ(title.size(), 1u);
  const float w = 29 * 6.6f + 16;
  EXPECT_EQ(title[0]->position.x, std::max(ex - 8 - w, 4.0f) + 8);
}

}  // namespace
}  // namespace kova::tools::realtime_gex
