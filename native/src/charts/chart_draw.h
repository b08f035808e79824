#pragma once
// Small drawing helpers shared by the chart programs: a crisp straight line,
// a polyline filled as a band, the guard on canvas texts, the centred note of
// an empty chart and the one-line label along a chart's top edge. Stateless
// but for the once-only report of the first refused text.

#include <span>
#include <string>
#include <string_view>

#include "toolkit/canvas/frame.h"

namespace kova::charts {

// The muted label colour of the charts (149, 152, 161).
inline constexpr ui::Color kChartMuted = ui::Color::rgb8(149, 152, 161);

// A vertical or horizontal line becomes a 1 px rectangle on the half pixel;
// any other a 2 px stroked segment.
void snapped_line_path(ui::Frame& frame, float x1, float y1, float x2, float y2, ui::Color colour);

// The polyline as one path of quadrilaterals `width` thick, filled once with
// the non-zero rule. Nothing for fewer than two points.
void fill_polyline_band(ui::Frame& frame, std::span<const ui::Point> points, ui::Color colour, float width);

// Whether a text may be drawn at (x, y): both finite and under 1,000,000 in
// size, and the text holds no right-to-left letter (U+0590..U+08FF,
// U+FB50..U+FEFF). The first refusal in the process writes one line to the
// standard error stream.
bool canvas_text_plain_ok(std::string_view text, float x, float y);

// The note of a chart with nothing to draw, centred, size 11, muted.
void fill_empty_chart_note(ui::Frame& frame, float width, float height, std::string_view text);

// A label along the top edge: its centre line at y 12, size 10.5.
void fill_chart_label(ui::Frame& frame, std::string text, float x, ui::Color colour, ui::Horizontal align,
                      const ui::Font& font);

// The chart text style: Inter unless a font is given, line height 1.2.
ui::CanvasText chart_text(std::string content, ui::Point at, ui::Color colour, float size, ui::Horizontal h,
                          ui::Vertical v, const ui::Font& font);

// Queues the text when `canvas_text_plain_ok` allows it.
void fill_chart_text(ui::Frame& frame, ui::CanvasText text);

}  // namespace kova::charts
