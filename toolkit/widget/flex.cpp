#include "toolkit/widget/flex.h"

#include <algorithm>
#include <cmath>

namespace kova::ui {

namespace flex_detail {
float& main_of(Size& s, Axis a) { return a == Axis::Horizontal ? s.width : s.height; }
float& cross_of(Size& s, Axis a) { return a == Axis::Horizontal ? s.height : s.width; }
float main_of(const Size& s, Axis a) { return a == Axis::Horizontal ? s.width : s.height; }
float cross_of(const Size& s, Axis a) { return a == Axis::Horizontal ? s.height : s.width; }
Length main_len(const Lengths& l, Axis a) { return a == Axis::Horizontal ? l.width : l.height; }
Length cross_len(const Lengths& l, Axis a) { return a == Axis::Horizontal ? l.height : l.width; }
Size make(Axis a, float main, float cross) {
  return a == Axis::Horizontal ? Size{main, cross} : Size{cross, main};
}
}  // namespace flex_detail

LayoutBox axis_layout(Axis axis, const Limits& received, const FlexSettings& s,
                      const FlexChildren& children) {
  using namespace flex_detail;  // NOLINT: local to this function
  const Limits limits = received.width(s.width).height(s.height);
  const Size max = limits.shrink(s.padding).max;
  const size_t n = children.count;
  const float total_spacing = n == 0 ? 0 : s.spacing * float(n - 1);
  const float max_cross = cross_of(max, axis);
  const Lengths own{s.width, s.height};
  float cross = cross_len(own, axis).kind == Length::Kind::Shrink ? 0 : max_cross;
  float available = main_of(max, axis) - total_spacing;

  std::vector<LayoutBox> boxes(n);
  uint16_t fill_sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const Lengths cl = children.size(i);
    const uint16_t main_factor = main_len(cl, axis).fill_factor();
    if (main_factor != 0) {
      fill_sum = uint16_t(fill_sum + main_factor);
      continue;
    }
    const uint16_t cross_factor = cross_len(cl, axis).fill_factor();
    const Limits child_limits{{0, 0}, make(axis, available, cross_factor == 0 ? max_cross : cross)};
    boxes[i] = children.layout(i, child_limits);
    const Size sz = boxes[i].size();
    available -= main_of(sz, axis);
    cross = std::max(cross, cross_of(sz, axis));
  }

  const float remaining =
      main_len(own, axis).kind == Length::Kind::Shrink ? 0 : std::max(available, 0.0f);
  for (size_t i = 0; i < n && fill_sum > 0; ++i) {
    const Lengths cl = children.size(i);
    const uint16_t f = main_len(cl, axis).fill_factor();
    if (f == 0) continue;
    const float max_main = remaining * float(f) / float(fill_sum);
    const float min_main = std::isinf(max_main) ? 0 : max_main;
    const uint16_t cross_factor = cross_len(cl, axis).fill_factor();
    const Limits child_limits{make(axis, min_main, 0),
                              make(axis, max_main, cross_factor == 0 ? max_cross : cross)};
    boxes[i] = children.layout(i, child_limits);
    cross = std::max(cross, cross_of(boxes[i].size(), axis));
  }

  const float start_main = axis == Axis::Horizontal ? s.padding.left : s.padding.top;
  const float start_cross = axis == Axis::Horizontal ? s.padding.top : s.padding.left;
  float main = start_main;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) main += s.spacing;
    const Size sz = boxes[i].size();
    const float c = start_cross + align_offset(s.align, cross, cross_of(sz, axis));
    boxes[i].move_to(axis == Axis::Horizontal ? Point{main, c} : Point{c, main});
    main += main_of(sz, axis);
  }

  const Size intrinsic = make(axis, main - start_main, cross);
  const Size size = limits.shrink(s.padding).resolve(s.width, s.height, intrinsic);
  return LayoutBox({size.width + s.padding.horizontal(), size.height + s.padding.vertical()},
                   std::move(boxes));
}

LayoutBox wrapping_layout(const Limits& received, const FlexSettings& s,
                          const FlexChildren& children) {
  const Limits limits = received.width(s.width).height(s.height).shrink(s.padding);
  const float max_width = limits.max.width;
  const float factor = s.align == Alignment::Center ? 2.0f
                       : s.align == Alignment::End  ? 1.0f
                                                    : 0.0f;

  float x = 0, y = 0, line_height = 0, intrinsic_width = 0;
  size_t line_start = 0;
  std::vector<LayoutBox> boxes;
  boxes.reserve(children.count);
  auto align_line = [&](size_t from, size_t to) {
    if (factor == 0) return;
    for (size_t k = from; k < to; ++k)
      boxes[k].bounds.y += (line_height - boxes[k].bounds.height) / factor;
  };
  for (size_t i = 0; i < children.count; ++i) {
    LayoutBox b = children.layout(i, limits);
    const Size sz = b.size();
    if (x != 0 && x + sz.width > max_width) {
      intrinsic_width = std::max(intrinsic_width, x - s.spacing);
      align_line(line_start, i);
      y += line_height + s.spacing;
      x = 0;
      line_start = i;
      line_height = 0;
    }
    line_height = std::max(line_height, sz.height);
    b.move_to({x + s.padding.left, y + s.padding.top});
    boxes.push_back(std::move(b));
    x += sz.width + s.spacing;
  }
  if (x != 0) intrinsic_width = std::max(intrinsic_width, x - s.spacing);
  const float intrinsic_height = y + line_height;
  align_line(line_start, boxes.size());
  const Size size = limits.resolve(s.width, s.height, {intrinsic_width, intrinsic_height});
  return LayoutBox({size.width + s.padding.horizontal(), size.height + s.padding.vertical()},
                   std::move(boxes));
}

}  // namespace kova::ui
