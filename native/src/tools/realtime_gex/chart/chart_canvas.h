#pragma once
// The GEX workspace's canvases: the main chart (cached by a fingerprint of
// what it shows), the side panels' divider and the NEWS HEAT strip. GUI
// thread; the chart's cache is per thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/src/charts/chart_layers.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/chart/chart_draw.h"
#include "native/src/tools/realtime_gex/chart/chart_layout.h"
#include "toolkit/canvas/animation.h"
#include "toolkit/canvas/canvas.h"

namespace kova::tools::realtime_gex {

// SipHash-1-3 (keys 0) over the program's fields (floats by bit pattern),
// the drags and the hovered whole pixel: `fixed` over everything but the last
// candle's prices, `price` over those four.
using GexChartPrints = charts::ChartPrints;
GexChartPrints gex_chart_prints(const GexChartProgram& program, const GexChartState& state,
                                std::optional<ui::Point> cursor);
// Both prints in one.
uint64_t gex_chart_fingerprint(const GexChartProgram& program, const GexChartState& state,
                               std::optional<ui::Point> cursor);

// Draws the chart through this thread's cache: the stored layers are used
// again while the prints and size hold and `animation` is not ahead; when
// only the price print moves and the price scale and visible bars stay, only
// the price layers are drawn again. At most 25 entries: a new key while more
// than 24 are held empties the cache. The lanes ease on `animation`'s clock
// and raise it while they move; without one they ease on a steady clock and
// raise nothing.
std::vector<ui::Geometry> draw_gex_workspace_canvas(ui::Renderer& renderer, const GexChartProgram& program,
                                                    const GexChartState& state, const ui::Rectangle& bounds,
                                                    const ui::Cursor& cursor,
                                                    ui::AnimationDeadline* animation = nullptr);
// This thread's cache: entries held, whole drawings and price-layer
// drawings so far (tests).
size_t gex_chart_cache_entries();
uint64_t gex_chart_fresh_draws();
uint64_t gex_chart_price_draws();

std::pair<ui::EventStatus, std::optional<PaneMsg>> gex_chart_on_event(const GexChartProgram& program,
                                                                     GexChartState& state, const ui::Event& event,
                                                                     const ui::Rectangle& bounds,
                                                                     const ui::Cursor& cursor);
ui::Interaction gex_chart_interaction(const GexChartProgram& program, const GexChartState& state,
                                      const ui::Rectangle& bounds, const ui::Cursor& cursor);

struct GexChartCanvas : ui::CanvasProgram<PaneMsg, GexChartState> {
  std::shared_ptr<const GexChartProgram> program;
  ui::AnimationDeadline* animation = nullptr;  // the view's (`ViewCtx::animation`)
  std::vector<ui::Geometry> draw(const GexChartState& state, ui::Renderer& r, const ui::Theme&,
                                 const ui::Rectangle& b, const ui::Cursor& cursor) const;
  std::pair<ui::EventStatus, std::optional<PaneMsg>> update(GexChartState& state, const ui::Event& e,
                                                            const ui::Rectangle& b, const ui::Cursor& cursor) const;
  ui::Interaction mouse_interaction(const GexChartState& state, const ui::Rectangle& b,
                                    const ui::Cursor& cursor) const;
};
ToolElement gex_chart_canvas(GexChartProgram program, ui::AnimationDeadline* animation);

// The side panels' divider: the pane setting `key` (sidew) dragged within
// [minimum, maximum].
struct DividerDrag {
  bool dragging = false;
  float start_x = 0, current_x = 0;
};
struct SideDividerCanvas : ui::CanvasProgram<PaneMsg, DividerDrag> {
  std::string key = "sidew";
  float value = 270, minimum = 200, maximum = 520;
  bool reversed = false;
  std::vector<ui::Geometry> draw(const DividerDrag& state, ui::Renderer& r, const ui::Theme&,
                                 const ui::Rectangle& b, const ui::Cursor& cursor) const;
  std::pair<ui::EventStatus, std::optional<PaneMsg>> update(DividerDrag& state, const ui::Event& e,
                                                            const ui::Rectangle& b, const ui::Cursor& cursor) const;
  ui::Interaction mouse_interaction(const DividerDrag& state, const ui::Rectangle& b,
                                    const ui::Cursor& cursor) const;
};
using SideWidthHandle = SideDividerCanvas;
// "sidew" read as a number, 270 when absent or not finite, within 200..520.
SideDividerCanvas side_divider_for(const PaneParams& params);
void draw_side_divider(ui::Frame& frame, bool lit);

struct NewsHeatItem {
  std::string text;
  ui::Color colour;
  bool accent = false;  // a statement: amber bar under the pill
  bool dim = false;     // past: pill and text at 0.6 of their alpha
};
// Draws the strip at `now_ms` (animation clock); while it scrolls it raises
// `animation` (when given) to now + 120.
void draw_news_heat_strip(ui::Frame& frame, const std::vector<NewsHeatItem>& items, float speed, int64_t now_ms,
                          ui::AnimationDeadline* animation = nullptr);
struct NewsHeatStrip : ui::CanvasProgram<PaneMsg> {
  std::vector<NewsHeatItem> items;
  float speed = 6;  // px per second; 0 static
  ui::AnimationDeadline* animation = nullptr;  // the view's; none: a steady clock, no deadline
  std::vector<ui::Geometry> draw(const std::monostate&, ui::Renderer& r, const ui::Theme&, const ui::Rectangle& b,
                                 const ui::Cursor&) const;
};
using GexEventTape = NewsHeatStrip;
// "static" 0, "slow" 3, "fast" 12, anything else 6 px per second.
float news_heat_speed(std::string_view tapespeed);

}  // namespace kova::tools::realtime_gex
