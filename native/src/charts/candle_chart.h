#pragma once
// The candle chart of the crypto panes: the newest candles of one market
// with a price axis, a time axis, profiles by price (option flow, gamma
// exposure, a side-coloured book), level lines with label boxes and axis
// badges, change markers, the last price, an optional lower pane of
// two-sided amounts per candle, an OHLC header and a crosshair. Stateless:
// drawn again from the value on every frame.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/src/tool/tool.h"
#include "toolkit/canvas/frame.h"

namespace kova::charts {

struct CandleBar {
  int64_t time = 0;  // seconds since 1970 UTC, the candle's start
  double open = 0, high = 0, low = 0, close = 0;
};

struct ChartLevel {
  std::string name;
  std::string short_name;  // on plots narrower than 560 px
  double price = 0;
  ui::Color color;
  float width = 1;    // solid thickness; 2 or more doubles a dashed line
  uint8_t style = 0;  // 0 solid, 1 dashed, anything else dotted
};

struct BookBar {
  double price = 0;
  double size = 0;
  bool side = false;
};

struct CandleMarker {
  std::string label;
  int64_t time = 0;  // equals a candle's time
  ui::Color color;
  bool up = false;  // "▲" under the candle, else "▼" over it
};

struct CandleChart {
  std::optional<double> reference;
  std::optional<std::pair<double, double>> keep_in_view;  // low, high
  std::vector<CandleBar> candles;                         // oldest first
  std::string title;
  std::vector<ChartLevel> levels;
  std::vector<std::pair<double, double>> gex_profile;
  std::vector<std::pair<double, double>> flow_profile;
  std::vector<BookBar> book;
  std::string pane_caption;
  std::vector<ChartLevel> tagged_levels;
  std::vector<CandleMarker> markers;
  unsigned decimals = 2;
  int64_t bar_seconds = 60;
  std::optional<std::map<int64_t, std::pair<double, double>>> pane_amounts;
  float label_anchor = 0.5f;
  bool compact = false;
};

// The chart's layout for a canvas of `width` x `height`; none when nothing
// is drawn (narrower than 200, no candles, lower than 56 compact or 90 full).
struct CandleLayout {
  float gutter = 0;       // G
  float plot_width = 0;   // P
  float right = 0;        // R = P + 2
  float lower_pane = 0;   // LP
  float plot_height = 0;  // PH; the plot spans y 18 to 18 + PH
  size_t shown = 0;       // n, the newest candles
  size_t spare = 0;       // s, empty slots on the right
  float slot = 0;         // S
  double top = 0, bottom = 0;
};
std::optional<CandleLayout> candle_chart_layout(const CandleChart& chart, float width, float height);

// Draws the chart on a frame of the canvas size; `pointer` is canvas-local.
void candle_chart_draw(ui::Frame& frame, const CandleChart& chart, std::optional<ui::Point> pointer);

// One level line up to `right` at `y` (solid, dashed or dotted).
void draw_level_line(ui::Frame& frame, const ChartLevel& level, float right, float y);

// The chart as a canvas element filling its space.
ToolElement candle_chart_canvas(CandleChart chart);

}  // namespace kova::charts
