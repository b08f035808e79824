#include "native/src/charts/strike_ladder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/text/number_text.h"
#include "native/src/charts/chart_draw.h"

namespace kova::charts {

namespace strike_ladder_detail {

void ladder_text(ui::Frame& f, std::string s, float x, float y, ui::Color c, ui::Horizontal h) {
  static const ui::Font font = ui::Font::with_name("Inter");
  fill_chart_text(f, chart_text(std::move(s), {x, y}, c, 11, h, ui::Vertical::Top, font));
}

}  // namespace strike_ladder_detail

std::string strike_text(double s) {
  const double a = std::fabs(s);
  if (a < 5) return fmt::format("{:.5f}", s);
  // A half strike keeps its decimals however large: 4512.5 is not 4512.
  if (std::fabs(s - std::round(s)) <= 0.000001) return fmt::format("{:.0f}", s);
  return fmt::format("{:.2f}", s);
}

void strike_ladder_draw(ui::Frame& f, const StrikeLadder& l, std::optional<ui::Point> pointer) {
  namespace d = strike_ladder_detail;
  const float W = f.size().width, H = f.size().height;
  if (W < 120 || H < 80) return;
  if (l.rows.empty()) {
    fill_empty_chart_note(f, W, H, l.note);
    return;
  }
  double vmax = 0;
  bool neg = false;
  for (const auto& [k, v] : l.rows) {
    if (std::isnan(v)) continue;
    vmax = std::max(vmax, std::fabs(v));
    neg = neg || v < 0;
  }
  vmax = std::max(vmax, 1e-12);
  const double first = l.rows.front().first;
  const double sspan = l.rows.back().first - first;
  const double ss = std::max(sspan, 1e-9);
  const double pw = W - 16.0;
  const auto sx = [&](double k) { return static_cast<float>((k - first) / ss * pw + 8); };
  const float yb = neg ? (H - 38) * 0.5f + 18 : H - 20;
  const double E = neg ? (H - 38) * 0.5 - 2 : H - 40.0;
  snapped_line_path(f, 8, yb, W - 8, yb, kChartZeroLine);

  const float bw = static_cast<float>(std::clamp(pw / static_cast<double>(l.rows.size()) * 0.72, 1.0, 18.0));
  for (const auto& [k, v] : l.rows) {
    const double dlen = v / vmax * E;
    const float height = static_cast<float>(std::isnan(dlen) ? 0.5 : std::max(std::fabs(dlen), 0.5));
    const bool down = v < 0;
    const float top = down ? yb : yb - height;
    f.fill_rectangle({sx(k) - bw / 2, top}, {bw, height}, down ? kLadderDown : kLadderUp);
  }
  const double last = l.rows.back().first;
  int j = 0;
  for (const ChartMark& m : l.marks) {
    if (!(first <= m.x && m.x <= last)) continue;
    const float X = sx(m.x);
    snapped_line_path(f, X, 18, X, H - 20, m.color);
    const std::string label = m.label + " " + strike_text(m.x);
    const float y = 20.0f + 13.0f * static_cast<float>(j++);
    if (X < W - 110) d::ladder_text(f, label, X + 4, y, m.color, ui::Horizontal::Left);
    else d::ladder_text(f, label, X - 4, y, m.color, ui::Horizontal::Right);
  }
  for (int k = 0; k <= 4; ++k) {
    const double v = first + sspan * k * 0.25;
    const ui::Horizontal align = k == 0 ? ui::Horizontal::Left : k == 4 ? ui::Horizontal::Right : ui::Horizontal::Center;
    d::ladder_text(f, strike_text(v), sx(v), H - 16, kChartMuted, align);
  }
  d::ladder_text(f, std::string(neg ? "±" : "") + fmt_compact_kmb(vmax), 8, 2, kChartMuted, ui::Horizontal::Left);

  if (const std::optional<size_t> hovered = strike_ladder_row_at(l, pointer, W, H)) {
    const size_t pick = *hovered;
    const auto& [k, v] = l.rows[pick];
    const float X = sx(k);
    snapped_line_path(f, X, 18, X, H - 20, kChartMuted);
    d::ladder_text(f, strike_text(k) + "   " + fmt_compact_kmb(v), W - 8, 2, v >= 0 ? kLadderUp : kLadderDown,
                   ui::Horizontal::Right);
  }
}

std::optional<size_t> strike_ladder_row_at(const StrikeLadder& l, std::optional<ui::Point> pointer, float W, float H) {
  if (W < 120 || H < 80 || l.rows.empty()) return std::nullopt;
  if (!pointer || pointer->x < 0 || pointer->y < 0 || pointer->x >= W || pointer->y >= H) return std::nullopt;
  const double first = l.rows.front().first;
  const double ss = std::max(l.rows.back().first - first, 1e-9);
  size_t pick = 0;
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < l.rows.size(); ++i) {
    const double x = static_cast<double>(static_cast<float>((l.rows[i].first - first) / ss * (W - 16) + 8));
    const double dist = std::fabs(x - pointer->x);
    if (dist < best) best = dist, pick = i;
  }
  return pick;
}

std::pair<ui::EventStatus, std::optional<PaneMsg>> StrikeLadderCanvas::update(std::monostate&, const ui::Event& e,
                                                                             const ui::Rectangle& b,
                                                                             const ui::Cursor& cursor) const {
  if (!ladder || ladder->symbol.empty() || !ui::is_left_press(e) || !cursor.is_over(b))
    return {ui::EventStatus::Ignored, std::nullopt};
  const std::optional<size_t> row =
      strike_ladder_row_at(*ladder, ui::Point{cursor.position.x - b.x, cursor.position.y - b.y}, b.width, b.height);
  if (!row) return {ui::EventStatus::Ignored, std::nullopt};
  return {ui::EventStatus::Captured,
          PaneMsg{PaneMsg::Open{contract_link_ref(ladder->symbol, ladder->rows[*row].first, "", "")}}};
}

ui::Interaction StrikeLadderCanvas::mouse_interaction(const std::monostate&, const ui::Rectangle& b,
                                                      const ui::Cursor& cursor) const {
  if (ladder && !ladder->symbol.empty() && cursor.is_over(b) &&
      strike_ladder_row_at(*ladder, ui::Point{cursor.position.x - b.x, cursor.position.y - b.y}, b.width, b.height))
    return ui::Interaction::Pointer;
  return ui::Interaction::None;
}

std::vector<ui::Geometry> StrikeLadderCanvas::draw(const std::monostate&, ui::Renderer& r, const ui::Theme&,
                                                   const ui::Rectangle& b, const ui::Cursor& cursor) const {
  ui::Frame f(r, b.size());
  std::optional<ui::Point> at;
  if (cursor.is_over(b)) at = ui::Point{cursor.position.x - b.x, cursor.position.y - b.y};
  if (ladder) strike_ladder_draw(f, *ladder, at);
  std::vector<ui::Geometry> out;
  out.push_back(std::move(f).into_geometry());
  return out;
}

ToolElement strike_ladder_canvas(StrikeLadder ladder) {
  StrikeLadderCanvas c;
  c.ladder = std::make_shared<const StrikeLadder>(std::move(ladder));
  return ui::Canvas<PaneMsg, StrikeLadderCanvas>(std::move(c)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace kova::charts
