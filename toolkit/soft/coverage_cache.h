#pragma once
// Coverage masks of solid fills, kept between frames. Cairo
// turns a path into a coverage per pixel and blends the colour through it; the
// coverage depends only on the path's fixed-point device coordinates, and is
// the same for the path moved by whole pixels. A chart redraws the same
// polylines frame after frame: the mask is made once (by Cairo, into an 8-bit
// image) and blended here with Cairo's own sums (pixel_fill.h).

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/graphics/primitive.h"
#include "toolkit/soft/pixel_fill.h"

namespace kova::ui {

class CoverageCache {
 public:
  CoverageCache() = default;
  CoverageCache(const CoverageCache&) = delete;
  CoverageCache& operator=(const CoverageCache&) = delete;
  ~CoverageCache();

  // Blends `premultiplied` through the coverage of `fill` (in user space,
  // mapped by scale `s` and translation `tx`, `ty`) when the path has no
  // quadratic curves, its pixels all lie inside the whole pixels of `clip` and
  // of the buffer, and Cairo can hold its coordinates. False (nothing
  // written) otherwise: the fill is left to Cairo.
  bool fill(PixelView px, const primitive::Fill& fill, double s, double tx, double ty, const FixedBox& clip,
            uint32_t premultiplied, uint64_t frame);
  // The same for a solid stroke, kept by its exact placement: Cairo strokes
  // it into the mask at the very device position it is drawn at (its stroker
  // works in floating point, so a moved stroke is a new mask). False when the
  // stroke may reach a pixel outside the whole pixels of `clip` and the buffer.
  bool stroke(PixelView px, const primitive::Stroke& stroke, double s, double tx, double ty, const FixedBox& clip,
              uint32_t premultiplied, uint64_t frame);
  // Drops masks unused for `idle` frames. Past a budget of 32 MB a new mask
  // empties the cache first.
  void trim(uint64_t frame, uint64_t idle);
  size_t size() const { return masks_.size() + strokes_.size(); }

 private:
  struct Mask {
    std::vector<int64_t> points;  // fixed point, relative to the mask's corner (a stroke: its placement's bits)
    std::vector<uint8_t> kinds;
    FillRule rule = FillRule::NonZero;
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
    // The covered stretches of each row (begin, end), the rows' first
    // stretch at `row_spans[y]`: a line's mask is mostly empty.
    std::vector<std::pair<int, int>> spans;
    std::vector<uint32_t> row_spans;
    uint64_t last_frame = 0;
    int left = 0, top = 0;  // a stroke's mask corner in the buffer
  };
  static void blend(PixelView px, const Mask& m, int64_t left, int64_t top, uint32_t premultiplied);
  static size_t mask_bytes(const Mask& m) {
    return m.coverage.size() + m.points.size() * 8 + m.spans.size() * sizeof(m.spans[0]) + m.row_spans.size() * 4;
  }
  using Masks = std::unordered_map<uint64_t, Mask>;
  // Keeps a new mask (its stretches found) under the budget.
  Masks::iterator keep(Masks& into, uint64_t key, Mask&& m);
  Masks masks_;
  Masks strokes_;
  // A shape's points and kinds while its mask is looked up.
  std::vector<int64_t> scratch_points_;
  std::vector<uint8_t> scratch_kinds_;
  // A buffer-sized 8-bit image strokes are drawn into, kept clear between uses.
  cairo_surface_t* scratch_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace kova::ui
