#include "native/src/charts/chart_draw.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/text/utf8.h"

namespace kova::charts {

namespace chart_draw_detail {

// Halves away from zero, as std::round does.
float snap(float v) { return std::round(v) - 0.5f; }

bool right_to_left_letter(char32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFEFF);
}

std::once_flag refusal_reported;

}  // namespace chart_draw_detail

void snapped_line_path(ui::Frame& f, float x1, float y1, float x2, float y2, ui::Color colour) {
  namespace d = chart_draw_detail;
  if (std::abs(x1 - x2) < 0.01f) {
    const float top = std::isnan(y2) ? y1 : std::min(y1, y2);
    f.fill_rectangle({d::snap(x1), top}, {1, std::abs(y1 - y2)}, colour);
    return;
  }
  if (std::abs(y1 - y2) < 0.01f) {
    const float left = std::isnan(x2) ? x1 : std::min(x1, x2);
    f.fill_rectangle({left, d::snap(y1)}, {std::abs(x1 - x2), 1}, colour);
    return;
  }
  ui::Path p;
  p.move_to({x1, y1});
  p.line_to({x2, y2});
  ui::CanvasStroke s;
  s.style = colour;
  s.width = 2.0f;
  s.cap = ui::LineCap::Butt;
  s.join = ui::LineJoin::Miter;
  f.stroke(p, s);
}

void fill_polyline_band(ui::Frame& f, std::span<const ui::Point> pts, ui::Color colour, float width) {
  if (pts.size() < 2) return;
  ui::Path path;
  std::optional<ui::Point> current;
  const auto to = [&](ui::Point q, bool start) {
    if (start) {
      path.move_to(q);
    } else if (!current || current->x != q.x || current->y != q.y) {
      path.line_to(q);
    }
    current = q;
  };
  for (size_t i = 1; i < pts.size(); ++i) {
    const ui::Point p0 = pts[i - 1], p1 = pts[i];
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
    const float ox = -dy / len * width / 2, oy = dx / len * width / 2;
    const ui::Point a{p0.x + ox, p0.y + oy};
    if (!current || current->x != a.x || current->y != a.y) to(a, true);
    to({p1.x + ox, p1.y + oy}, false);
    to({p1.x - ox, p1.y - oy}, false);
    to({p0.x - ox, p0.y - oy}, false);
    path.close();
    current = a;
  }
  f.fill(path, colour);
}

bool canvas_text_plain_ok(std::string_view text, float x, float y) {
  namespace d = chart_draw_detail;
  const bool place_ok = std::isfinite(x) && std::isfinite(y) && std::abs(x) < 1'000'000.f && std::abs(y) < 1'000'000.f;
  bool latin = true;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char ch = utf8_char_at(text, i);
    i += ch.len;
    if (d::right_to_left_letter(ch.cp)) {
      latin = false;
      break;
    }
  }
  if (place_ok && latin) return true;
  std::call_once(d::refusal_reported, [&] {
    std::fprintf(stderr, "chart text skipped (finite position: %s, Latin: %s); further ones are skipped silently\n",
                 place_ok ? "true" : "false", latin ? "true" : "false");
  });
  return false;
}

ui::CanvasText chart_text(std::string content, ui::Point at, ui::Color colour, float size, ui::Horizontal h,
                          ui::Vertical v, const ui::Font& font) {
  ui::CanvasText t;
  t.content = std::move(content);
  t.position = at;
  t.color = colour;
  t.size = size;
  t.line_height = ui::LineHeight::relative(1.2f);
  t.font = font;
  t.horizontal = h;
  t.vertical = v;
  t.shaping = ui::Shaping::Basic;
  return t;
}

void fill_chart_text(ui::Frame& f, ui::CanvasText t) {
  if (canvas_text_plain_ok(t.content, t.position.x, t.position.y)) f.fill_text(t);
}

void fill_empty_chart_note(ui::Frame& f, float width, float height, std::string_view text) {
  const float x = width / 2, y = height / 2;
  if (!canvas_text_plain_ok(text, x, y)) return;
  f.fill_text(chart_text(std::string(text), {x, y}, kChartMuted, 11, ui::Horizontal::Center, ui::Vertical::Center,
                         ui::Font::with_name("Inter")));
}

void fill_chart_label(ui::Frame& f, std::string text, float x, ui::Color colour, ui::Horizontal align,
                      const ui::Font& font) {
  if (!canvas_text_plain_ok(text, x, 12)) return;
  f.fill_text(chart_text(std::move(text), {x, 12.0f}, colour, 10.5f, align, ui::Vertical::Center, font));
}

}  // namespace kova::charts
