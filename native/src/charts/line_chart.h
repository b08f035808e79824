#pragma once
// The general line chart: series of (x, y) points over one x axis, with
// vertical marks, a zero line, axis labels, a hover line and a legend of
// each series' value. A plain value the caller builds every frame; the
// canvas keeps nothing between frames.

#include <string>
#include <utility>
#include <vector>

#include "native/src/tool/tool.h"
#include "toolkit/canvas/canvas.h"

namespace kova::charts {

struct ChartSeries {
  std::string name;
  ui::Color color;
  std::vector<std::pair<double, double>> points;  // (x, y), normally rising x
};

// A vertical mark at `x` (same unit as the points; a strike in a ladder).
struct ChartMark {
  std::string label;
  double x = 0;
  ui::Color color;
};

struct LineChart {
  std::vector<ChartSeries> series;
  std::vector<ChartMark> marks;
  std::string note;          // shown when fewer than 2 points in all
  bool x_is_number = false;  // false: ms since 1970, labelled HH:MM of UTC
  bool include_zero = false;
};

// The zero line and ladder baseline colour (42, 46, 57).
inline constexpr ui::Color kChartZeroLine = ui::Color::rgb8(42, 46, 57);

// Draws the chart on a frame of the canvas size; `pointer` is canvas-local
// when the pointer is over the canvas. Labels read x as UTC: a caller that
// wants market time shifts its x values first.
void line_chart_draw(ui::Frame& frame, const LineChart& chart, std::optional<ui::Point> pointer);

// The x label of a value: HH:MM of the UTC day for times, else 0 decimals
// from 100 up, 2 below.
std::string line_chart_x_label(double v, bool x_is_number);

struct LineChartCanvas : ui::CanvasProgram<PaneMsg> {
  std::shared_ptr<const LineChart> chart;
  std::vector<ui::Geometry> draw(const std::monostate&, ui::Renderer& r, const ui::Theme&, const ui::Rectangle& b,
                                 const ui::Cursor& cursor) const;
};

// The chart in a canvas of fill width and height.
ToolElement line_chart_canvas(LineChart chart);

}  // namespace kova::charts
