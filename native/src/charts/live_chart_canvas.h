#pragma once
// The live chart's canvas: candles with the option levels across them, the
// flow band under them, bubble marks of notable prints, the overnight split,
// the current price and a crosshair readout, drawn from one plain value
// rebuilt by the view every frame; and the price scale that maps bars and
// prices to pixels and feeds the shared chart navigation.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/src/chartnav/chartnav.h"
#include "native/src/charts/chart_layers.h"
#include "native/src/charts/chart_view.h"
#include "native/src/tool/tool.h"
#include "toolkit/canvas/canvas.h"

namespace kova::charts {

struct ChartCandle {
  int64_t t_ms = 0;
  double open = 0, high = 0, low = 0, close = 0;
  friend bool operator==(const ChartCandle&, const ChartCandle&) = default;
};
struct ChartLevelLine {
  std::string label;
  double price = 0;
  ui::Color color;
  bool dashed = false;
};
struct ChartFlowBar {
  int64_t t_ms = 0;
  double up = 0, down = 0;
  friend bool operator==(const ChartFlowBar&, const ChartFlowBar&) = default;
};
struct ChartBubble {
  int64_t t_ms = 0;
  double size = 0;
  uint8_t kind = 2;  // 0 up, 1 down, 2 neutral
};
struct OvernightSplit {
  int64_t start_ms = 0;
  std::string label;
};

struct LiveChartProgram {
  std::optional<double> last_price;
  ChartView view;
  std::vector<ChartCandle> candles;  // ascending t_ms
  std::vector<ChartLevelLine> levels;
  std::vector<ChartFlowBar> flow_bars;
  std::vector<ChartBubble> marks;
  int64_t bar_ms = 60'000;
  std::optional<OvernightSplit> overnight;
  uint32_t zolder = 1;
};

// Canvas geometry of a W x H canvas.
struct LiveChartGeometry {
  float plot_w = 40, band = 24, price_bottom = 40;
};
LiveChartGeometry live_chart_geometry(float width, float height);

// The scale of the program on a W x H canvas with the navigation state's
// drag preview; none when nothing can be scaled.
std::optional<chartnav::PlotFrame> live_chart_price_scale(const LiveChartProgram& p, float width, float height,
                                                          const chartnav::ChartNavDrag& drag);

// Draws everything on a frame of the canvas size; `cursor` is canvas-local
// when the pointer is over the canvas.
void live_chart_canvas_draw(ui::Frame& frame, const LiveChartProgram& p, const chartnav::ChartNavDrag& drag,
                            std::optional<ui::Point> cursor);

// The canvas in layers, bottom to top. The price layers (the grid labels,
// which make way for the price tag, the newest candle, the bubbles on the
// closes, the price line with the crosshair readout) are the only ones that
// read the last price or the newest candle.
enum class LiveChartLayer : uint8_t { grid, grid_labels, bars, last_candle, marks, bubbles, levels, price };
inline constexpr size_t kLiveChartLayerCount = 8;
constexpr bool live_chart_price_layer(LiveChartLayer l) {
  return l == LiveChartLayer::grid_labels || l == LiveChartLayer::last_candle || l == LiveChartLayer::bubbles ||
         l == LiveChartLayer::price;
}
using LiveChartLayers = std::array<ui::Geometry, kLiveChartLayerCount>;
// Records every layer, or with `price_only` just the price layers.
void live_chart_canvas_layers(const ui::Renderer& renderer, LiveChartLayers& layers, ui::Size size,
                              const LiveChartProgram& p, const chartnav::ChartNavDrag& drag,
                              std::optional<ui::Point> cursor, bool price_only);
// The drawing's prints: `price` over the last price and the newest candle's
// prices, `fixed` over the rest, the drag and the hovered whole pixel.
ChartPrints live_chart_prints(const LiveChartProgram& p, const chartnav::ChartNavDrag& drag,
                              std::optional<ui::Point> cursor);
// Draws through this thread's kept charts (by place and size): a price tick
// that leaves the price scale where it was records only the price layers.
std::vector<ui::Geometry> live_chart_canvas_cached(const ui::Renderer& renderer, const LiveChartProgram& p,
                                                   const chartnav::ChartNavDrag& drag, const ui::Rectangle& bounds,
                                                   std::optional<ui::Point> cursor);
// Whole drawings and price-layer drawings so far on this thread (tests).
uint64_t live_chart_fresh_draws();
uint64_t live_chart_price_draws();

// The bar index of a time: the last candle with t_ms <= t, or 0.
size_t live_chart_bar_index(const std::vector<ChartCandle>& candles, int64_t t);

struct LiveChartCanvas : ui::CanvasProgram<PaneMsg, chartnav::ChartNavDrag> {
  std::shared_ptr<const LiveChartProgram> program;
  std::vector<ui::Geometry> draw(const chartnav::ChartNavDrag& drag, ui::Renderer& r, const ui::Theme&,
                                 const ui::Rectangle& b, const ui::Cursor& cursor) const;
  std::pair<ui::EventStatus, std::optional<PaneMsg>> update(chartnav::ChartNavDrag& drag, const ui::Event& e,
                                                            const ui::Rectangle& b, const ui::Cursor& cursor) const;
  ui::Interaction mouse_interaction(const chartnav::ChartNavDrag& drag, const ui::Rectangle& b,
                                    const ui::Cursor& cursor) const;
};

ToolElement live_chart_canvas(LiveChartProgram program);

}  // namespace kova::charts
