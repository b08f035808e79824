#pragma once
// The Gamma Shift chart: where the levels sat through each New York session
// (09:30-16:10), as lines for spot and gamma flip and steps for the strike
// levels, one session or several side by side, with a column of the levels'
// latest values at the right edge whose strike labels open their contract,
// and a readout of every shown level at the reading under the pointer. A
// plain value rebuilt every frame; the canvas keeps nothing between frames.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shift/shift_answer.h"
#include "native/src/tool/tool.h"
#include "toolkit/canvas/canvas.h"

namespace kova::tools::gamma_shift {

struct GammaShiftChart {
  std::vector<GammaShiftSession> sessions;  // oldest first; the last is the newest
  std::string symbol;
  std::string empty_text;
  std::array<bool, kShiftPointLevels> shown{};  // spot is always drawn
};

struct ShiftLabel {
  size_t level = 0;
  double value = 0;
  float y = 0;
};

struct ShiftValueRange {
  double lo = 0;
  double hi = 0;
};

// The chart's short level labels: Spot, GF, VMAX, MaxG, VMIN, VGF, CW, PW, MinG.
std::string_view shift_chart_label(size_t level);

// Over every shown level's values in every session, padded by the largest of
// 6% of the spread, 0.08% of the top and 0.01; none without a value.
std::optional<ShiftValueRange> shift_value_range(const GammaShiftChart& chart);

// The newest session's latest value of each shown level, placed at its y on a
// canvas `height` high and spread 13 px apart downwards, then lifted as one
// when the last falls below the plot (height - 20). Top to bottom.
std::vector<ShiftLabel> shift_label_layout(const GammaShiftChart& chart, double lo, double hi, float height);

// The strike label (VMAX .. MinG) within 6.5 px of the pointer in the label
// column (x from width - 94 to width), on a canvas of at least 200 x 90.
std::optional<std::pair<size_t, double>> shift_label_at(const GammaShiftChart& chart, float x, float y, float width,
                                                        float height);

// The contract a label click opens: a positive finite strike; "C" for the
// call wall, "P" for the put wall, no right for the others.
std::optional<OpenPaneRequest> shift_label_link(const GammaShiftChart& chart, float x, float y, float width,
                                                float height);

// One frame of the chart on a canvas of the frame's size; `pointer` is
// canvas-local when the pointer is over the canvas.
void draw_gamma_shift_chart(ui::Frame& frame, const GammaShiftChart& chart, std::optional<ui::Point> pointer);

struct GammaShiftChartCanvas : ui::CanvasProgram<PaneMsg> {
  std::shared_ptr<const GammaShiftChart> chart;
  std::vector<ui::Geometry> draw(const std::monostate&, ui::Renderer& r, const ui::Theme&, const ui::Rectangle& b,
                                 const ui::Cursor& cursor) const;
  std::pair<ui::EventStatus, std::optional<PaneMsg>> update(std::monostate&, const ui::Event& e,
                                                            const ui::Rectangle& b, const ui::Cursor& cursor) const;
  ui::Interaction mouse_interaction(const std::monostate&, const ui::Rectangle& b, const ui::Cursor& cursor) const;
};

ToolElement gamma_shift_chart_canvas(GammaShiftChart chart);

}  // namespace kova::tools::gamma_shift
