#pragma once
// Points, sizes, rectangles, colours and transformations in logical pixels.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kova::ui {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Point {
  float x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Vector {
  float x = 0, y = 0;
  friend bool operator==(const Vector&, const Vector&) = default;
};

struct Size {
  float width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rectangle {
  float x = 0, y = 0, width = 0, height = 0;

  static Rectangle from_size(Size s) { return {0, 0, s.width, s.height}; }
  static Rectangle at(Point p, Size s) { return {p.x, p.y, s.width, s.height}; }

  float right() const { return x + width; }
  float bottom() const { return y + height; }
  Point position() const { return {x, y}; }
  Size size() const { return {width, height}; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  float area() const { return width * height; }

  // Right and bottom edges are outside.
  bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
  // The overlap, when it has a positive width and height.
  std::optional<Rectangle> intersection(const Rectangle& o) const;
  // The smallest rectangle covering both.
  Rectangle union_with(const Rectangle& o) const;
  Rectangle expand(float by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
  Rectangle translated(Vector v) const { return {x + v.x, y + v.y, width, height}; }
  Rectangle scaled(float s) const { return {x * s, y * s, width * s, height * s}; }
  bool is_within(const Rectangle& o) const {
    return x >= o.x && y >= o.y && right() <= o.right() && bottom() <= o.bottom();
  }

  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// Straight (not premultiplied) colour, each component 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  static constexpr Color rgb8(uint8_t r, uint8_t g, uint8_t b, float a = 1.0f) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
  }
  // 0xRRGGBB.
  static constexpr Color hex(uint32_t rgb, float a = 1.0f) {
    return rgb8(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a);
  }
  Color with_alpha(float alpha) const { return {r, g, b, alpha}; }

  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kTransparent{0, 0, 0, 0};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kWhite{1, 1, 1, 1};

// 4 x 4 matrix in column order: element (row r, column c) is m[c * 4 + r].
struct Transformation {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Transformation identity() { return {}; }
  static Transformation translate(float dx, float dy);
  static Transformation scale(float s);

  float at(int row, int col) const { return m[size_t(col * 4 + row)]; }
  float& at(int row, int col) { return m[size_t(col * 4 + row)]; }
  float scale_factor() const { return at(0, 0); }
  Vector translation() const { return {at(0, 3), at(1, 3)}; }

  Point apply(Point p) const;
  // Position as a point, size as a vector; the translation column leaves the size alone.
  Rectangle apply(const Rectangle& r) const;

  friend Transformation operator*(const Transformation& a, const Transformation& b);
  friend bool operator==(const Transformation&, const Transformation&) = default;
};

}  // namespace kova::ui
