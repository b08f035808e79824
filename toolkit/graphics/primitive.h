#pragma once
// What gets drawn: quads, backgrounds, paths, paints, images and meshes. The
// same records feed every back-end.

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "toolkit/graphics/geometry.h"

namespace kova::ui {

// Corner radii: top-left, top-right, bottom-right, bottom-left.
struct Radius {
  float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
  Radius() = default;
  Radius(float all)
      : top_left(all), top_right(all), bottom_right(all), bottom_left(all) {}  // NOLINT
  Radius(float tl, float tr, float br, float bl)
      : top_left(tl), top_right(tr), bottom_right(br), bottom_left(bl) {}
  std::array<float, 4> as_array() const { return {top_left, top_right, bottom_right, bottom_left}; }
  friend bool operator==(const Radius&, const Radius&) = default;
};

struct Border {
  Color color = kTransparent;
  float width = 0;
  Radius radius;
  friend bool operator==(const Border&, const Border&) = default;
};

struct Shadow {
  Color color = kTransparent;
  Vector offset;
  float blur_radius = 0;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct Quad {
  Rectangle bounds;
  Border border;
  Shadow shadow;
  friend bool operator==(const Quad&, const Quad&) = default;
};

struct ColorStop {
  float offset = 0;
  Color color;
  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

// A linear gradient across a quad: angle in radians (0 runs bottom to top,
// pi/2 left to right) and up to 8 stops.
struct Gradient {
  float angle = 0;
  std::array<std::optional<ColorStop>, 8> stops;

  Gradient& add_stop(float offset, Color c) {
    for (auto& s : stops)
      if (!s) {
        s = ColorStop{offset, c};
        break;
      }
    return *this;
  }
  friend bool operator==(const Gradient&, const Gradient&) = default;
};

using Background = std::variant<Color, Gradient>;

// Path commands in logical units; the path keeps its own bounds.
struct PathCommand {
  enum class Kind : uint8_t { MoveTo, LineTo, QuadTo, CubicTo, Close };
  Kind kind;
  std::array<Point, 3> points{};
  friend bool operator==(const PathCommand&, const PathCommand&) = default;
};

struct Path {
  std::vector<PathCommand> commands;
  float left = kInfinity, top = kInfinity, right = -kInfinity, bottom = -kInfinity;

  void move_to(Point p);
  void line_to(Point p);
  void quad_to(Point c, Point p);
  void cubic_to(Point c1, Point c2, Point p);
  void close();
  void rectangle(const Rectangle& r);
  void circle(Point center, float radius);

  Rectangle bounds() const {
    return commands.empty() ? Rectangle{} : Rectangle{left, top, right - left, bottom - top};
  }
  friend bool operator==(const Path&, const Path&) = default;

 private:
  void grow(Point p);
};

// A linear gradient between two points for paths.
struct LinearGradient {
  Point start, end;
  std::array<std::optional<ColorStop>, 8> stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

using PathStyle = std::variant<Color, LinearGradient>;

enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class LineCap : uint8_t { Butt, Square, Round };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

struct StrokeSettings {
  float width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 4;
  std::vector<float> dash;  // empty: solid
  float dash_offset = 0;
  friend bool operator==(const StrokeSettings&, const StrokeSettings&) = default;
};

// Straight RGBA pixels, row after row.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Triangles with a colour per vertex.
struct MeshVertex {
  Point position;
  Color color;
  friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

namespace primitive {
struct Fill {
  Path path;
  PathStyle style;
  FillRule rule = FillRule::NonZero;
  friend bool operator==(const Fill&, const Fill&) = default;
};
struct Stroke {
  Path path;
  PathStyle style;
  StrokeSettings settings;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};
struct DrawImage {
  std::shared_ptr<const Image> image;
  Rectangle bounds;
  float opacity = 1;
  friend bool operator==(const DrawImage&, const DrawImage&) = default;
};
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  friend bool operator==(const Mesh&, const Mesh&) = default;
};
}  // namespace primitive

using Primitive =
    std::variant<primitive::Fill, primitive::Stroke, primitive::DrawImage, primitive::Mesh>;

// Where a primitive lands before any transformation.
Rectangle visible_bounds(const Primitive& p);

}  // namespace kova::ui
