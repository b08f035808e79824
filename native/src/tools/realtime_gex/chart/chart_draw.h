#pragma once
// Drawing the GEX chart: regime backdrop, axes, strike lanes, levels with
// de-overlapped labels and edge chips, candles, trade lines, event marks,
// the IV pane, readout, crosshair, box zoom, notice chip, lane header
// tooltip and the frame-time report. Main thread; the program is only read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "native/src/tools/realtime_gex/chart/chart_layout.h"
#include "toolkit/canvas/frame.h"

namespace kova::ui {
class AnimationDeadline;
}

namespace kova::tools::realtime_gex {

// Draws everything for a canvas of `size`; `cursor` is relative to the
// canvas, none when the pointer is elsewhere. `now_ms` is the animation
// clock for the lane easing; easing lanes raise `animation` (null: nothing).
void draw_gex_chart(ui::Frame& frame, const GexChartProgram& program, const GexChartState& state, ui::Size size,
                    std::optional<ui::Point> cursor, int64_t now_ms, ui::AnimationDeadline* animation = nullptr);

// The chart in layers, drawn bottom to top in this order. The price layers
// (the last candle, the last close tag and the readout) are the only ones
// that read the last candle's prices, so while the layout holds a price tick
// redraws just those three and keeps the rest.
enum class GexLayer : uint8_t { below, last_candle, marks, last_close, panes, readout, overlays };
inline constexpr size_t kGexLayerCount = 7;
constexpr bool gex_price_layer(GexLayer layer) {
  return layer == GexLayer::last_candle || layer == GexLayer::last_close || layer == GexLayer::readout;
}
using GexLayerGeometry = std::array<ui::Geometry, kGexLayerCount>;
// Records every layer into `layers`, or with `price_only` just the price
// layers (the others are left as they are).
void draw_gex_chart_layers(const ui::Renderer& renderer, GexLayerGeometry& layers, const GexChartProgram& program,
                           const GexChartState& state, ui::Size size, std::optional<ui::Point> cursor, int64_t now_ms,
                           bool price_only, ui::AnimationDeadline* animation = nullptr);

// The frame-time report: off unless KOVA_TERMINAL_PERF is set (read once);
// a test may set the switch. Every 5 s of frames gives one line
// "perf: gexws draw N frames, A ms each, worst B ms (C candles, D lanes)"
// on the standard error stream; the line is also returned.
void set_gex_perf_switch(std::optional<bool> on);
std::optional<std::string> gex_perf_record(double draw_ms, size_t candles, size_t lanes, int64_t now_ms);

}  // namespace kova::tools::realtime_gex
