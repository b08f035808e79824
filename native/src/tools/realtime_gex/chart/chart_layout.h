#pragma once
// The GEX chart's layout, shared by its drawing and its event handling: the
// lane columns, the price scale with the drag previews, the visible bars and
// the mappings of prices, bars and times to pixels.

#include <optional>
#include <vector>

#include "native/src/chartnav/chartnav.h"
#include "native/src/tools/realtime_gex/chart/chart_program.h"
#include "native/src/tools/realtime_gex/lanes/lane_draw.h"

namespace kova::tools::realtime_gex {

// The lanes divider drag of the chart canvas.
struct LaneResizeDrag {
  bool active = false;
  float press_x = 0, current_x = 0;
};
// The chart canvas's state: the shared navigation drag and the lanes divider.
struct GexChartState {
  chartnav::ChartNavDrag nav;
  LaneResizeDrag lanes;
};

// One lane card's column; the lane is drawn from x0 + 4 to x1 + 4.
struct GexLaneColumn {
  bool visible = false;
  float x0 = 0, x1 = 0;
};
struct GexLaneColumns {
  std::vector<GexLaneColumn> columns;
  float lanes_w = 0;
};

struct GexChartLayout {
  std::vector<GexLaneColumn> columns;
  chartnav::PlotFrame scale;  // top 18, height price_h; `pin_price` is the manual flag
  float plot_w = 0, price_h = 0, iv_h = 0, lanes_w = 0;
  size_t first_visible = 0, end_visible = 0;  // visible bars [first, end)

  float bottom() const { return 18 + price_h; }
  float y(double price) const;
  float x(double bar) const;  // the centre of bar i
  LanePriceAxis axis() const { return {scale.lo, scale.hi, scale.top, scale.height}; }
};

// Columns of 150 (flow), 110 (IV) or 120 px × factor, at most 0.42 × A each,
// 18 px apart from the right end (`bars_right`) or the left; a column that
// does not fit is hidden and later ones may still fit; lanes_w at most 0.45 × A.
GexLaneColumns gex_lane_columns(const GexChartProgram& program, float available, float factor);
inline GexLaneColumns gex_lanes_layout(const GexChartProgram& program, float available, float factor) {
  return gex_lane_columns(program, available, factor);
}

// None under 160 × 90 px, or with neither a candle range nor a manual one.
std::optional<GexChartLayout> gex_chart_layout(const GexChartProgram& program, float width, float height,
                                               const GexChartState& state);

// The x of a moment (ms) on the time axis, inside bar i proportionally or at
// the next bar's left edge in a gap; none outside the candle area.
std::optional<float> gex_time_x(const GexChartProgram& program, const GexChartLayout& layout, int64_t time_ms);

// The strike of the lane row under a point, when rows are clickable.
std::optional<double> gex_lane_row_at(const GexChartProgram& program, float x, float y, float width, float height);
inline std::optional<double> gex_chart_hit_strike(const GexChartProgram& program, float x, float y, float width,
                                                  float height) {
  return gex_lane_row_at(program, x, y, width, height);
}

// The last candle whose time ≤ t (s), or none.
std::optional<size_t> gex_candle_at_or_before(const GexChartProgram& program, int64_t time_s);

}  // namespace kova::tools::realtime_gex
