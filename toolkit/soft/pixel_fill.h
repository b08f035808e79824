#pragma once
// Solid fills of axis-aligned rectangles written straight into the pixel
// buffer, with the exact bytes Cairo gives them: Cairo keeps device
// coordinates in 24.8 fixed point and gives a lone rectangle's edge pixels the
// covered fraction of each row and column, blending them with its own
// rounding. Here the same sums run without building a path, a clip or a
// pattern for every rectangle. A clip whose edge splits a pixel the rectangle
// reaches is left to Cairo.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <unordered_map>

#include "toolkit/graphics/geometry.h"
#include "toolkit/soft/soft_renderer.h"

namespace kova::ui {

// Device coordinate to Cairo's 24.8 fixed point (ties to even); none when it
// is not finite or lies beyond a few million pixels.
inline std::optional<int64_t> device_fixed(double v) {
  // Cairo's 24.8 fixed point stops holding a coordinate at about 2^23 pixels.
  if (!(std::fabs(v) < 4'000'000.0)) return std::nullopt;
  // Nearest, ties to even, as nearbyint under the default rounding: below
  // 2^51 in size, adding 1.5 * 2^52 leaves only whole numbers representable.
  constexpr double kShift = 6755399441055744.0;
  return int64_t((v * 256 + kShift) - kShift);
}

// A rectangle in 24.8 fixed point, right and bottom edges excluded.
struct FixedBox {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  friend bool operator==(const FixedBox&, const FixedBox&) = default;
};

// The box between two device corners, in either order (a path's corners).
inline std::optional<FixedBox> fixed_box(double x0, double y0, double x1, double y1) {
  const auto l = device_fixed(x0), t = device_fixed(y0), r = device_fixed(x1), b = device_fixed(y1);
  if (!l || !t || !r || !b) return std::nullopt;
  return FixedBox{std::min(*l, *r), std::min(*t, *b), std::max(*l, *r), std::max(*t, *b)};
}
// The box of a corner and a size as `cairo_rectangle` takes them: Cairo adds
// the rounded size to the rounded corner.
std::optional<FixedBox> fixed_rect(double x, double y, double w, double h);

// Four pixels at once (GCC and Clang vector extensions: each operation
// applies lane by lane).
using Pixels4 = uint32_t __attribute__((vector_size(16)));

// Where solid boxes are written under a clip: a clip on whole pixels cuts
// every box to itself and the buffer; one whose edge splits a pixel admits
// only boxes reaching whole pixels of it inside the buffer (Cairo masks the
// split pixels, which is left to it).
struct FillBounds {
  FixedBox cut;             // boxes are cut to this
  bool whole_clip = false;  // else a box's pixel reach must lie inside `cut`
};
FillBounds fill_bounds(PixelView px, const FixedBox& clip);
// The whole pixels a box reaches (its corners rounded outwards), in 24.8 fixed point.
FixedBox pixel_reach(const FixedBox& b);
// The part of `b` (whose pixel reach is `reach`) written within `bounds`,
// empty when none is; none when the bounds refuse it.
std::optional<FixedBox> bounded_box(const FillBounds& bounds, const FixedBox& b, const FixedBox& reach);
// Source-over of one premultiplied pixel (bytes blue, green, red, alpha) across
// a box `bounded_box` gave, with Cairo's edge coverage and rounding.
void fill_bounded_box(PixelView px, const FixedBox& b, uint32_t premultiplied);
// Both steps for one box under `clip`. False (nothing written) when the
// clip's edge splits a pixel the box reaches.
bool fill_fixed_box(PixelView px, const FixedBox& box, const FixedBox& clip, uint32_t premultiplied);

// Asks the processor to bring in the first pixel of the first few rows of a
// box inside the buffer, ahead of drawing it.
void prefetch_box(PixelView px, const FixedBox& b);

// Stores one pixel value across pixels [x0, x1) of rows [y0, y1), which lie
// inside the buffer (opaque fills and the background).
void store_solid(PixelView px, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pixel);

// One destination pixel after Cairo blends premultiplied `s` over it at
// coverage `a` (0-255).
uint32_t blend_at_coverage(uint32_t s, uint32_t a, uint32_t d);
// `blend_at_coverage` along n pixels of a row, each at its own coverage.
void blend_coverage_run(uint32_t* row, const uint8_t* coverage, size_t n, uint32_t s);

// A mask's covered stretches: row y's are `stretches[first[y]]` up to
// `stretches[first[y + 1]]`, as (begin, end) columns of the mask.
struct MaskStretches {
  const uint8_t* coverage = nullptr;  // `width` bytes a row
  int width = 0, height = 0;
  const std::pair<int, int>* stretches = nullptr;
  const uint32_t* first = nullptr;
};
// `blend_coverage_run` over every stretch of a mask whose corner is pixel
// (left, top) of the buffer (the mask lies inside it). A stretch's last one
// to three pixels blend four at a time, the pixels past it at coverage 0
// (which leaves them as they were), where the buffer's row reaches that far.
void blend_mask_stretches(PixelView px, int64_t left, int64_t top, const MaskStretches& mask, uint32_t s);

// The premultiplied pixel Cairo makes of a colour (after the theme's
// substitution), asked of Cairo once per colour and kept. The colours asked
// lately are answered from a small table until the theme changes.
class SolidPixels {
 public:
  SolidPixels();
  ~SolidPixels();
  SolidPixels(const SolidPixels&) = delete;
  SolidPixels& operator=(const SolidPixels&) = delete;

  uint32_t pixel(Color c);

 private:
  uint32_t substituted(Color asked);

  struct Recent {
    std::array<uint32_t, 4> asked{};  // the colour's bits
    uint32_t pixel = 0;
    uint32_t generation = 0;  // the theme's look generation
    bool used = false;
  };
  cairo_surface_t* probe_ = nullptr;
  std::unordered_map<uint64_t, std::pair<Color, uint32_t>> pixels_;
  std::array<Recent, 1024> recent_{};  // a chart shades hundreds of colours a frame
};

}  // namespace kova::ui
