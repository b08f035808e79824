#pragma once
// The software back-end: draws a frame's recorded layers into a 32-bit pixel
// buffer (bytes blue, green, red, alpha; premultiplied), only inside the damage
// rectangles it is given.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "toolkit/graphics/layer.h"

namespace kova::ui {

// Pixels of a window, row after row, `stride` bytes a row.
struct PixelView {
  uint8_t* data = nullptr;
  int width = 0, height = 0;
  int stride = 0;
};

// An owned buffer of the same layout.
struct PixelBuffer {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  void resize(int w, int h) {
    width = std::max(w, 0), height = std::max(h, 0);  // a negative size is an empty buffer
    pixels.assign(size_t(width) * size_t(height), 0);
  }
  PixelView view() { return {reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4}; }
  // Straight RGBA of one pixel (tests and screenshots).
  std::array<uint8_t, 4> rgba_at(int x, int y) const;
};

// What the last frame cost (tests and benchmarks read it).
struct SoftStats {
  uint64_t quads = 0, primitives = 0, glyphs = 0, text_items = 0;
  uint64_t shadows_rendered = 0, shadows_reused = 0;
  uint64_t glyph_rasterised = 0;
  uint64_t direct_fills = 0;    // solid rectangles written without Cairo
  uint64_t coverage_fills = 0;  // fills and strokes blended through a kept coverage mask
};

class SoftRenderer {
 public:
  SoftRenderer();
  ~SoftRenderer();
  SoftRenderer(const SoftRenderer&) = delete;
  SoftRenderer& operator=(const SoftRenderer&) = delete;

  // Draws the layers into the damaged parts (logical pixels) of the buffer; the
  // background replaces what was there. Trims the text and glyph caches after.
  void draw_frame(PixelView pixels, float scale, std::span<const Rectangle> damage,
                  Color background, std::span<const Layer> layers);

  const SoftStats& stats() const { return stats_; }
  size_t glyph_cache_size() const;
  size_t text_cache_size() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  SoftStats stats_;
};

}  // namespace kova::ui
