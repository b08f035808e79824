#include "toolkit/graphics/geometry.h"

#include <algorithm>

namespace kova::ui {

std::optional<Rectangle> Rectangle::intersection(const Rectangle& o) const {
  const float l = std::max(x, o.x), t = std::max(y, o.y);
  const float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
  if (!(r - l > 0) || !(b - t > 0)) return std::nullopt;
  return Rectangle{l, t, r - l, b - t};
}

Rectangle Rectangle::union_with(const Rectangle& o) const {
  const float l = std::min(x, o.x), t = std::min(y, o.y);
  const float r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
  return {l, t, r - l, b - t};
}

Transformation Transformation::translate(float dx, float dy) {
  Transformation t;
  t.at(0, 3) = dx;
  t.at(1, 3) = dy;
  return t;
}

Transformation Transformation::scale(float s) {
  Transformation t;
  t.at(0, 0) = s;
  t.at(1, 1) = s;
  return t;
}

Point Transformation::apply(Point p) const {
  return {p.x * at(0, 0) + p.y * at(0, 1) + at(0, 2) + at(0, 3),
          p.x * at(1, 0) + p.y * at(1, 1) + at(1, 2) + at(1, 3)};
}

Rectangle Transformation::apply(const Rectangle& r) const {
  const Point p = apply(Point{r.x, r.y});
  const float w = r.width * at(0, 0) + r.height * at(0, 1) + at(0, 2);
  const float h = r.width * at(1, 0) + r.height * at(1, 1) + at(1, 2);
  return {p.x, p.y, w, h};
}

Transformation operator*(const Transformation& a, const Transformation& b) {
  Transformation out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(r, k) * b.at(k, c);
      out.at(r, c) = s;
    }
  return out;
}

}  // namespace kova::ui
