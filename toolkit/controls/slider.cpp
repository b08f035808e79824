#include "toolkit/controls/slider.h"

namespace kova::ui {
namespace slider_detail {
double step_of(const SliderRange& r, bool shift) { return shift && r.shift_step ? *r.shift_step : r.step; }
// A step of zero, below zero or not a number cannot divide the range: the
// slider is then continuous and the arrow keys leave the value where it is.
bool usable_step(double s) { return std::isfinite(s) && s > 0; }
}  // namespace slider_detail

double slider_locate(const SliderRange& r, bool shift, const Rectangle& b, float x) {
  if (x <= b.x) return r.start;
  if (x >= b.x + b.width) return r.end;
  const double s = slider_detail::step_of(r, shift);
  const double fraction = double(x - b.x) / double(b.width);
  if (!slider_detail::usable_step(s)) return std::min(r.start + (r.end - r.start) * fraction, r.end);
  const double steps = std::round((r.end - r.start) * double(x - b.x) / double(b.width) / s);
  return std::min(steps * s + r.start, r.end);
}
double slider_step_up(const SliderRange& r, bool shift, double v) {
  const double s = slider_detail::step_of(r, shift);
  if (!slider_detail::usable_step(s)) return v;
  return std::min(s * (std::round(v / s) + 1), r.end);
}
double slider_step_down(const SliderRange& r, bool shift, double v) {
  const double s = slider_detail::step_of(r, shift);
  if (!slider_detail::usable_step(s)) return v;
  return std::max(s * (std::round(v / s) - 1), r.start);
}

void slider_draw(Renderer& r, const SliderStyle& s, const Rectangle& b, const SliderRange& range, double v) {
  const Size handle = s.handle_circle ? Size{2 * s.handle_radius, 2 * s.handle_radius} : Size{s.handle_width, b.height};
  const float offset = range.start >= range.end
                           ? 0.0f
                           : float((b.width - handle.width) * (v - range.start) / (range.end - range.start));
  const float cy = b.y + b.height / 2;
  const float split = b.x + offset + handle.width / 2;
  r.fill_quad(Quad{Rectangle{b.x, cy - s.rail_width / 2, split - b.x, s.rail_width}, s.rail_border, {}}, s.rail_before);
  r.fill_quad(Quad{Rectangle{split, cy - s.rail_width / 2, b.right() - split, s.rail_width}, s.rail_border, {}},
              s.rail_after);
  const float radius = s.handle_circle ? s.handle_radius : s.handle_corner;
  r.fill_quad(Quad{Rectangle{b.x + offset, cy - handle.height / 2, handle.width, handle.height},
                   Border{s.handle_border_color, s.handle_border_width, Radius(radius)}, {}},
              s.handle_background);
}

SliderStyle default_slider_style(const Theme& theme, SliderStatus status) {
  const auto p = extended_palette(theme);
  SliderStyle s;
  s.rail_before = p.primary.base.color;
  s.rail_after = p.background.strong.color;
  s.rail_width = 4;
  s.rail_border = Border{kTransparent, 0, Radius(2)};
  s.handle_background = status == SliderStatus::Active ? p.primary.base.color : p.primary.strong.color;
  return s;
}

}  // namespace kova::ui
