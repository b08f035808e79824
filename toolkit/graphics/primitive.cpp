#include "toolkit/graphics/primitive.h"

#include <algorithm>

namespace kova::ui {

void Path::grow(Point p) {
  left = std::min(left, p.x);
  top = std::min(top, p.y);
  right = std::max(right, p.x);
  bottom = std::max(bottom, p.y);
}

void Path::move_to(Point p) {
  commands.push_back({PathCommand::Kind::MoveTo, {p}});
  grow(p);
}
void Path::line_to(Point p) {
  commands.push_back({PathCommand::Kind::LineTo, {p}});
  grow(p);
}
void Path::quad_to(Point c, Point p) {
  commands.push_back({PathCommand::Kind::QuadTo, {c, p}});
  grow(c);
  grow(p);
}
void Path::cubic_to(Point c1, Point c2, Point p) {
  commands.push_back({PathCommand::Kind::CubicTo, {c1, c2, p}});
  grow(c1);
  grow(c2);
  grow(p);
}
void Path::close() { commands.push_back({PathCommand::Kind::Close, {}}); }

void Path::rectangle(const Rectangle& r) {
  // The five commands in one insert (charts add thousands a frame); a lone
  // rectangle costs one allocation.
  const float r_right = r.right(), r_bottom = r.bottom();
  using K = PathCommand::Kind;
  const PathCommand c[5] = {{K::MoveTo, {Point{r.x, r.y}}},
                            {K::LineTo, {Point{r_right, r.y}}},
                            {K::LineTo, {Point{r_right, r_bottom}}},
                            {K::LineTo, {Point{r.x, r_bottom}}},
                            {K::Close, {}}};
  commands.insert(commands.end(), std::begin(c), std::end(c));
  grow({r.x, r.y});
  grow({r_right, r_bottom});
}

void Path::circle(Point c, float radius) {
  // Four cubic quarter arcs.
  constexpr float k = 0.5522847498f;
  const float d = radius * k;
  move_to({c.x + radius, c.y});
  cubic_to({c.x + radius, c.y + d}, {c.x + d, c.y + radius}, {c.x, c.y + radius});
  cubic_to({c.x - d, c.y + radius}, {c.x - radius, c.y + d}, {c.x - radius, c.y});
  cubic_to({c.x - radius, c.y - d}, {c.x - d, c.y - radius}, {c.x, c.y - radius});
  cubic_to({c.x + d, c.y - radius}, {c.x + radius, c.y - d}, {c.x + radius, c.y});
  close();
}

Rectangle visible_bounds(const Primitive& p) {
  struct V {
    Rectangle operator()(const primitive::Fill& f) const { return f.path.bounds(); }
    Rectangle operator()(const primitive::Stroke& s) const {
      return s.path.bounds().expand(s.settings.width / 2);
    }
    Rectangle operator()(const primitive::DrawImage& i) const { return i.bounds; }
    Rectangle operator()(const primitive::Mesh& m) const {
      if (m.vertices.empty()) return {};
      float l = kInfinity, t = kInfinity, r = -kInfinity, b = -kInfinity;
      for (const auto& v : m.vertices) {
        l = std::min(l, v.position.x), t = std::min(t, v.position.y);
        r = std::max(r, v.position.x), b = std::max(b, v.position.y);
      }
      return {l, t, r - l, b - t};
    }
  };
  return std::visit(V{}, p);
}

}  // namespace kova::ui
