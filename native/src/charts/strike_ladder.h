#pragma once
// The strike ladder: one signed value per option strike as a bar above or
// below a baseline, with marks at chosen strikes, strike labels, the scale
// and a hover readout. Stateless, rebuilt by the view every frame.

#include <string>
#include <utility>
#include <vector>

#include "native/src/charts/line_chart.h"

namespace kova::charts {

struct StrikeLadder {
  std::vector<std::pair<double, double>> rows;  // (strike, value), ascending strike
  std::vector<ChartMark> marks;                 // x is a strike
  std::string note;                             // drawn when there are no rows
  std::string symbol;                           // set: a click on a strike opens its contract
};

inline constexpr ui::Color kLadderUp = ui::Color::rgb8(77, 208, 196);
inline constexpr ui::Color kLadderDown = ui::Color::rgb8(255, 138, 133);

// 5 decimals below 5 in magnitude; else 0 within 1e-6 of a whole number,
// otherwise 2 (4512.5 reads 4512.50).
std::string strike_text(double s);

// The row nearest the pointer along x (the first of equally near rows), when
// the pointer is on a drawn ladder with rows.
std::optional<size_t> strike_ladder_row_at(const StrikeLadder& ladder, std::optional<ui::Point> pointer, float width,
                                           float height);

void strike_ladder_draw(ui::Frame& frame, const StrikeLadder& ladder, std::optional<ui::Point> pointer);

struct StrikeLadderCanvas : ui::CanvasProgram<PaneMsg> {
  std::shared_ptr<const StrikeLadder> ladder;
  std::vector<ui::Geometry> draw(const std::monostate&, ui::Renderer& r, const ui::Theme&, const ui::Rectangle& b,
                                 const ui::Cursor& cursor) const;
  std::pair<ui::EventStatus, std::optional<PaneMsg>> update(std::monostate&, const ui::Event& e,
                                                            const ui::Rectangle& b, const ui::Cursor& cursor) const;
  ui::Interaction mouse_interaction(const std::monostate&, const ui::Rectangle& b, const ui::Cursor& cursor) const;
};

ToolElement strike_ladder_canvas(StrikeLadder ladder);

}  // namespace kova::charts
