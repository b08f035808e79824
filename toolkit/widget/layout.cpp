#include "toolkit/widget/layout.h"

#include <algorithm>

namespace kova::ui {

namespace layout_detail {
float clamp_into(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
}  // namespace layout_detail

Limits Limits::width(Length l) const {
  if (l.kind != Length::Kind::Fixed) return *this;
  const float v = layout_detail::clamp_into(l.value, min.width, max.width);
  return {{v, min.height}, {v, max.height}};
}

Limits Limits::height(Length l) const {
  if (l.kind != Length::Kind::Fixed) return *this;
  const float v = layout_detail::clamp_into(l.value, min.height, max.height);
  return {{min.width, v}, {max.width, v}};
}

Limits Limits::max_width(float v) const {
  Limits o = *this;
  o.max.width = std::max(std::min(max.width, v), min.width);
  return o;
}

Limits Limits::max_height(float v) const {
  Limits o = *this;
  o.max.height = std::max(std::min(max.height, v), min.height);
  return o;
}

Limits Limits::shrink(const Padding& p) const { return shrink(Size{p.horizontal(), p.vertical()}); }

Limits Limits::shrink(Size s) const {
  return {{std::max(min.width - s.width, 0.0f), std::max(min.height - s.height, 0.0f)},
          {std::max(max.width - s.width, 0.0f), std::max(max.height - s.height, 0.0f)}};
}

Size Limits::resolve(Length w, Length h, Size intrinsic) const {
  auto axis = [](Length l, float lo, float hi, float in) {
    switch (l.kind) {
      case Length::Kind::Fill:
      case Length::Kind::FillPortion:
        return hi;
      case Length::Kind::Fixed:
        return layout_detail::clamp_into(l.value, lo, hi);
      case Length::Kind::Shrink:
        break;
    }
    return layout_detail::clamp_into(in, lo, hi);
  };
  return {axis(w, min.width, max.width, intrinsic.width),
          axis(h, min.height, max.height, intrinsic.height)};
}

void make_absolute(LayoutBox& box, Point origin) {
  box.bounds.x += origin.x;
  box.bounds.y += origin.y;
  for (LayoutBox& c : box.children) make_absolute(c, box.bounds.position());
}

}  // namespace kova::ui
