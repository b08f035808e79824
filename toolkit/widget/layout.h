#pragma once
// Lengths, limits, padding, alignment and layout boxes.

#include <cstdint>
#include <vector>

#include "toolkit/graphics/geometry.h"

namespace kova::ui {

// How a widget wants to be sized on one axis.
struct Length {
  enum class Kind : uint8_t { Fill, FillPortion, Shrink, Fixed };
  Kind kind = Kind::Shrink;
  float value = 0;  // the share (FillPortion) or the size (Fixed)

  static constexpr Length fill() { return {Kind::Fill, 0}; }
  static constexpr Length fill_portion(uint16_t share) { return {Kind::FillPortion, float(share)}; }
  static constexpr Length shrink() { return {Kind::Shrink, 0}; }
  static constexpr Length fixed(float px) { return {Kind::Fixed, px}; }

  uint16_t fill_factor() const {
    switch (kind) {
      case Kind::Fill:
        return 1;
      case Kind::FillPortion:
        return uint16_t(value);
      default:
        return 0;
    }
  }
  bool is_fluid() const { return fill_factor() != 0; }
  // Fill for fluid lengths, Shrink for the others.
  Length fluid() const { return is_fluid() ? fill() : shrink(); }
  // A Shrink parent takes a fluid child's length; every other case keeps the parent's.
  Length enclose(Length child) const {
    return (kind == Kind::Shrink && (child.kind == Kind::Fill || child.kind == Kind::FillPortion))
               ? child
               : *this;
  }
  friend bool operator==(const Length&, const Length&) = default;
};

// Width and height lengths of a widget.
struct Lengths {
  Length width, height;
  friend bool operator==(const Lengths&, const Lengths&) = default;
};

struct Padding {
  float top = 0, right = 0, bottom = 0, left = 0;
  Padding() = default;
  Padding(float all)
      : top(all), right(all), bottom(all), left(all) {}  // NOLINT: a number is all four
  Padding(float vertical, float horizontal)
      : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
  Padding(float t, float r, float b, float l) : top(t), right(r), bottom(b), left(l) {}
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
  friend bool operator==(const Padding&, const Padding&) = default;
};

struct Limits {
  Size min{0, 0};
  Size max{kInfinity, kInfinity};

  static Limits between(Size min, Size max) { return {min, max}; }

  Limits width(Length l) const;
  Limits height(Length l) const;
  Limits max_width(float v) const;
  Limits max_height(float v) const;
  Limits shrink(const Padding& p) const;  // both sizes, floored at 0
  Limits shrink(Size s) const;
  Limits loose() const { return {{0, 0}, max}; }
  Size resolve(Length width, Length height, Size intrinsic) const;
  friend bool operator==(const Limits&, const Limits&) = default;
};

enum class Alignment : uint8_t { Start = 0, Center = 1, End = 2 };
enum class Horizontal : uint8_t { Left = 0, Center = 1, Right = 2 };
enum class Vertical : uint8_t { Top = 0, Center = 1, Bottom = 2 };

inline Alignment to_alignment(Horizontal h) { return Alignment(uint8_t(h)); }
inline Alignment to_alignment(Vertical v) { return Alignment(uint8_t(v)); }

// The offset that aligns something of size `inner` inside `outer`.
inline float align_offset(Alignment a, float outer, float inner) {
  switch (a) {
    case Alignment::Center:
      return (outer - inner) / 2;
    case Alignment::End:
      return outer - inner;
    default:
      return 0;
  }
}

// The result of a layout. Boxes returned by `layout` are placed relative to
// their parent; the core turns the finished tree into absolute positions before
// drawing and routing events, so every later operation sees absolute bounds.
struct LayoutBox {
  Rectangle bounds;
  std::vector<LayoutBox> children;

  LayoutBox() = default;
  explicit LayoutBox(Size s) : bounds{0, 0, s.width, s.height} {}
  LayoutBox(Size s, std::vector<LayoutBox> c)
      : bounds{0, 0, s.width, s.height}, children(std::move(c)) {}

  void move_to(Point p) { bounds.x = p.x, bounds.y = p.y; }
  void translate(Vector v) { bounds.x += v.x, bounds.y += v.y; }
  Size size() const { return bounds.size(); }
};

// Adds every parent's position to its children, from `origin` down.
void make_absolute(LayoutBox& box, Point origin = {});

}  // namespace kova::ui
