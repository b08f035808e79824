#pragma once
// The release history chart: one bar per past result, coloured by how it
// came out against what was expected, with the expectation as a line, a
// three-line value scale, three month labels and a hover read-out. The canvas
// program keeps no state: the drawing is rebuilt from the bars, the bounds
// and the cursor.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/news/release_history.h"
#include "toolkit/canvas/canvas.h"

namespace kova::tools::economic_calendar {

struct HistoryBar {
  std::optional<double> actual_value;    // no bar without it
  std::optional<double> forecast_value;  // a point of the expectation line
  int64_t date = 0;                      // seconds since 1970 UTC
  ui::Color colour;
  std::string label;  // "YYYY-MM" of the date in UTC
};

// The bars of the points dated at or after `start` (none: every point), in
// point order, coloured by `result_verdict` against `title`'s direction.
std::vector<HistoryBar> build_history_bars(std::span<const news::HistoryPoint> points,
                                           std::optional<int64_t> start, std::string_view title);

// The value label of a scale line: the K/M/B form from 1,000 up, else two decimals.
std::string scale_label(double v);

// Draws the bars on a frame of the canvas size; `cursor_x` is the cursor's x
// inside the canvas when it is over it. Nothing below 140 x 80 or without bars.
void draw_release_history(ui::Frame& frame, std::span<const HistoryBar> bars, std::optional<float> cursor_x);

template <class Msg>
struct ReleaseHistoryChart : ui::CanvasProgram<Msg> {
  std::shared_ptr<const std::vector<HistoryBar>> bars;
  std::vector<ui::Geometry> draw(const std::monostate&, ui::Renderer& r, const ui::Theme&, const ui::Rectangle& b,
                                 const ui::Cursor& cursor) const {
    ui::Frame f(r, b.size());
    std::optional<float> x;
    if (cursor.is_over(b)) x = cursor.position.x - b.x;
    if (bars) draw_release_history(f, *bars, x);
    std::vector<ui::Geometry> out;
    out.push_back(std::move(f).into_geometry());
    return out;
  }
};

template <class Msg>
ui::Element<Msg> release_history_chart(std::vector<HistoryBar> bars, float height) {
  ReleaseHistoryChart<Msg> p;
  p.bars = std::make_shared<const std::vector<HistoryBar>>(std::move(bars));
  return ui::Canvas<Msg, ReleaseHistoryChart<Msg>>(std::move(p))
      .width(ui::Length::fill())
      .height(ui::Length::fixed(height));
}

}  // namespace kova::tools::economic_calendar
