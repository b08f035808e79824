#include "native/src/tools/realtime_gex/chart/chart_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/time/date_text.h"
#include "native/src/charts/chart_layers_recorded.h"
#include "native/src/tools/realtime_gex/chart/chart_draw.h"
#include "native/src/tools/realtime_gex/lanes/lane_easing.h"
#include "platform/clock.h"
#include "toolkit/canvas/animation.h"
#include "native/src/tools/realtime_gex/lanes/lane_text.h"

namespace kova::tools::realtime_gex {
namespace {

const int64_t kCanvasOpenS = days_from_civil(2025, 3, 21) * 86'400 + 13 * 3600 + 1800;

GexChartProgram canvas_fixture() {
  GexChartProgram p;
  p.symbol = "SPY";
  p.view.nav.zspan = 20;
  for (int64_t i = 0; i < 20; ++i) p.candles.push_back({kCanvasOpenS + i * 300, 100, 101, 99, 100.5});
  StrikeLane gex;
  gex.kind = LaneKind::Gex;
  gex.title = "Net GEX";
  gex.rows = {{100, 1000, -200}};
  p.lane_cards = {gex};
  return p;
}

TEST(GexChartCanvas, CacheRedrawsOnAPixelOrASizeAndEmptiesPastTwentyFour) {
  ui::Renderer r;
  const GexChartProgram p = canvas_fixture();
  const GexChartState idle;
  const ui::Rectangle b{10, 20, 800, 500};
  const uint64_t start = gex_chart_fresh_draws();
  draw_gex_workspace_canvas(r, p, idle, b, ui::Cursor::at({300.2f, 200.1f}));
  draw_gex_workspace_canvas(r, p, idle, b, ui::Cursor::at({300.7f, 200.9f}));  // the same pixel
  EXPECT_EQ(gex_chart_fresh_draws() - start, 1u);
  draw_gex_workspace_canvas(r, p, idle, b, ui::Cursor::at({301.1f, 200.9f}));
  EXPECT_EQ(gex_chart_fresh_draws() - start, 2u);
  for (int i = 0; i < 30; ++i) draw_gex_workspace_canvas(r, p, idle, {10, 20, 800.0f + i, 500}, ui::Cursor{});
  EXPECT_LE(gex_chart_cache_entries(), 25u);
  EXPECT_EQ(gex_chart_fingerprint(p, idle, ui::Point{1, 2}), gex_chart_fingerprint(p, idle, ui::Point{1.9f, 2.5f}));
  EXPECT_NE(gex_chart_fingerprint(p, idle, std::nullopt), gex_chart_fingerprint(p, idle, ui::Point{1, 2}));
}

TEST(GexChartCanvas, PriceTickRedrawsOnlyThePriceLayersWhileTheScaleHolds) {
  ui::Renderer r;
  const GexChartState idle;
  const ui::Rectangle b{0, 0, 900, 560};
  GexChartProgram p = canvas_fixture();
  p.symbol = "QQQ";  // an entry of its own
  p.levels = {{"CW", 100.8}, {"PW", 99.2}};
  p.trade_lines = {{std::nullopt, "long 100", 100.2, ui::Color::rgb8(66, 165, 245), true, false}};
  p.prev_close = 99.5;
  const ui::Cursor cursor;  // away: the readout shows the last bar
  draw_gex_workspace_canvas(r, p, idle, b, cursor);
  const uint64_t fresh = gex_chart_fresh_draws(), ticks = gex_chart_price_draws();
  const struct {
    const char* name;
    double close, high;
    bool redraws_all;
  } cases[] = {
      {"inside the bar", 100.75, 101, false},
      {"a new high moves the auto scale", 100.9, 101.05, true},
      {"inside the new scale", 100.5, 101.05, false},
      {"far beyond the scale", 108, 108, true},
  };
  uint64_t want_fresh = fresh, want_ticks = ticks;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p.candles.back().close = c.close;
    p.candles.back().high = c.high;
    const std::vector<ui::Geometry> layers = draw_gex_workspace_canvas(r, p, idle, b, cursor);
    (c.redraws_all ? want_fresh : want_ticks) += 1;
    EXPECT_EQ(gex_chart_fresh_draws(), want_fresh);
    EXPECT_EQ(gex_chart_price_draws(), want_ticks);
    // The same drawing as a whole fresh one of the ticked program.
    ui::Frame whole(r, b.size());
    draw_gex_chart(whole, p, idle, b.size(), std::nullopt, 1'000'000'000);
    const charts::RecordedLayers expected = charts::recorded_layers({std::move(whole).into_geometry()});
    const charts::RecordedLayers got = charts::recorded_layers(layers);
    EXPECT_EQ(got.texts, expected.texts);
    EXPECT_TRUE(got.primitives == expected.primitives);
    EXPECT_EQ(got.clipped, 0u);
    const std::string tag = lane_fixed_text(c.close, 2, LanePlus::omit);
    EXPECT_TRUE(std::any_of(got.texts.begin(), got.texts.end(), [&](const auto& t) { return std::get<0>(t) == tag; }))
        << tag;
  }
  // Nothing moved: the held layers come back as they are.
  draw_gex_workspace_canvas(r, p, idle, b, cursor);
  EXPECT_EQ(gex_chart_fresh_draws(), want_fresh);
  EXPECT_EQ(gex_chart_price_draws(), want_ticks);
}

TEST(GexChartCanvas, EasingLanesKeepTheCanvasDrawingUntilTheirDeadlinePasses) {
  clear_lane_easing();
  ManualClock clock;
  ui::AnimationDeadline deadline(clock);
  ui::Renderer r;
  GexChartProgram p = canvas_fixture();
  p.symbol = "DIA";  // an entry of its own
  const GexChartState idle;
  const ui::Rectangle b{0, 0, 820, 500};
  const auto fresh_draws_of = [&] {
    const uint64_t before = gex_chart_fresh_draws();
    draw_gex_workspace_canvas(r, p, idle, b, ui::Cursor{}, &deadline);
    return gex_chart_fresh_draws() - before;
  };
  EXPECT_EQ(fresh_draws_of(), 1u);
  EXPECT_EQ(fresh_draws_of(), 0u) << "settled: the held layers serve";
  EXPECT_EQ(deadline.until_ms(), 0);
  clock.advance_ms(1000);
  p.lane_cards[0].rows[0].calls = 3000;
  EXPECT_EQ(fresh_draws_of(), 1u);
  EXPECT_EQ(deadline.until_ms(), 1000 + kLaneEaseRedrawMs) << "raised on the canvas's own clock";
  clock.advance_ms(100);
  EXPECT_EQ(fresh_draws_of(), 1u) << "easing: drawn afresh though nothing else changed";
  clock.advance_ms(400);
  EXPECT_EQ(fresh_draws_of(), 1u) << "the frame after the deadline passes shows the settled values";
  EXPECT_EQ(fresh_draws_of(), 0u) << "settled again";
}

TEST(GexChartCanvas, LanesDividerDragWritesTheLaneSize) {
  const GexChartProgram p = canvas_fixture();
  const ui::Rectangle b{0, 0, 800, 500};
  const auto L = gex_chart_layout(p, 800, 500, GexChartState{});
  const float divider = L->plot_w + 4 - L->lanes_w;
  const struct {
    float press_x, press_y;
    bool starts;
  } presses[] = {{divider + 4, 200, true}, {divider - 5, 200, false}, {divider, 17, false}};
  for (const auto& c : presses) {
    SCOPED_TRACE(c.press_x);
    GexChartState st;
    gex_chart_on_event(p, st, ui::event::ButtonPressed{ui::MouseButton::Left}, b,
                       ui::Cursor::at({c.press_x, c.press_y}));
    EXPECT_EQ(st.lanes.active, c.starts);
  }
  const auto drag_by = [&](float dx) {
    GexChartState st;
    gex_chart_on_event(p, st, ui::event::ButtonPressed{ui::MouseButton::Left}, b, ui::Cursor::at({divider, 200}));
    gex_chart_on_event(p, st, ui::event::CursorMoved{{divider + dx, 200}}, b, ui::Cursor::at({divider + dx, 200}));
    const auto [status, msg] = gex_chart_on_event(p, st, ui::event::ButtonReleased{ui::MouseButton::Left}, b,
                                                  ui::Cursor::at({divider + dx, 200}));
    EXPECT_EQ(status, ui::EventStatus::Captured);
    EXPECT_FALSE(st.lanes.active);
    return std::get<PaneMsg::SetParam>(msg->kind);
  };
  const PaneMsg::SetParam wider = drag_by(-L->lanes_w);
  EXPECT_EQ(wider.key, "psize");
  EXPECT_EQ(wider.value, "2.00");
  EXPECT_EQ(drag_by(-1000).value, "2.50");
  EXPECT_EQ(drag_by(1000).value, "0.40");
  EXPECT_EQ(gex_chart_interaction(p, GexChartState{}, b, ui::Cursor::at({divider + 2, 200})),
            ui::Interaction::ResizingHorizontally);
  EXPECT_EQ(gex_chart_interaction(p, GexChartState{}, b, ui::Cursor::at({780, 200})), ui::Interaction::ResizingVertically);
  EXPECT_EQ(gex_chart_interaction(p, GexChartState{}, b, ui::Cursor::at({100, 490})),
            ui::Interaction::ResizingHorizontally);
}

TEST(GexChartCanvas, SideDividerClampsTheWidth) {
  EXPECT_EQ(side_divider_for({}).value, 270);
  EXPECT_EQ(side_divider_for({{"sidew", "900"}}).value, 520);
  EXPECT_EQ(side_divider_for({{"sidew", "nan"}}).value, 270);
  const ui::Rectangle b{400, 0, 8, 600};
  const auto drag = [&](float to) {
    SideDividerCanvas d;
    DividerDrag st;
    d.update(st, ui::event::ButtonPressed{ui::MouseButton::Left}, b, ui::Cursor::at({404, 300}));
    d.update(st, ui::event::CursorMoved{{to, 300}}, b, ui::Cursor::at({to, 300}));
    const auto [status, msg] = d.update(st, ui::event::ButtonReleased{ui::MouseButton::Left}, b, ui::Cursor::at({to, 300}));
    return std::get<PaneMsg::SetParam>(msg->kind).value;
  };
  EXPECT_EQ(drag(904), "520");
  EXPECT_EQ(drag(304), "200");
  EXPECT_EQ(drag(404), "270");
  EXPECT_EQ(drag(446.4f), "312");
}

TEST(GexChartCanvas, NewsHeatStrip) {
  ui::Renderer r;
  const std::vector<NewsHeatItem> items = {{"CPI 08:30", ui::Color::rgb8(239, 83, 80), true, false},
                                           {"Fed chair", ui::Color::rgb8(66, 165, 245), false, true}};
  ManualClock clock;
  ui::AnimationDeadline deadline(clock);
  ui::Frame still(r, {600, 24});
  draw_news_heat_strip(still, items, 0, 5'000'000, &deadline);
  EXPECT_EQ(deadline.until_ms(), 0) << "a static strip asks for no redraw";
  // Pill 1 at 83.4, 9 × 6 + 14 = 68 wide, with its accent bar; pill 2 at 157.4, dimmed.
  const auto& prims = still.primitives();
  ASSERT_EQ(prims.size(), 4u);
  const float pill = (83.4f + 68) - 83.4f;  // right − left as drawn
  ui::Path body, accent;
  body.rectangle({83.4f, 2, pill, 20});
  accent.rectangle({83.4f, 20, pill, 2});
  EXPECT_EQ(std::get<ui::primitive::Fill>(prims[0]).path.bounds(), body.bounds());
  EXPECT_EQ(std::get<ui::primitive::Fill>(prims[1]).path.bounds(), accent.bounds());
  EXPECT_EQ(std::get<ui::Color>(std::get<ui::primitive::Fill>(prims[2]).style), ui::Color::rgb8(66, 165, 245, 0.6f));
  ASSERT_EQ(still.texts().size(), 3u);
  EXPECT_EQ(still.texts()[0].run.content, "CPI 08:…");  // 58 px of room at size 11
  EXPECT_EQ(still.texts()[1].color.a, 0.6f);
  EXPECT_EQ(still.texts()[2].run.content, "NEWS HEAT");
  ui::Frame moving(r, {600, 24});
  draw_news_heat_strip(moving, items, 6, 5'000'000, &deadline);
  EXPECT_EQ(deadline.until_ms(), 5'000'120);
  EXPECT_EQ(news_heat_speed("static"), 0);
  EXPECT_EQ(news_heat_speed("fast"), 12);
  EXPECT_EQ(news_heat_speed("normal"), 6);
}

}  // namespace
}  // namespace kova::tools::realtime_gex
