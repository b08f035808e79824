#pragma once
// A window's software surface: its pixel buffer, and the layers of the last
// frame it drew. Each present compares the new frame with the remembered one,
// redraws only what changed, and shows nothing when nothing did.

#include <deque>

#include "toolkit/soft/soft_renderer.h"

namespace kova::ui {

// The rectangles (logical pixels) where two layers differ.
std::vector<Rectangle> layer_damage(const Layer& previous, const Layer& current);
std::vector<Rectangle> frame_damage(std::span<const Layer> previous,
                                    std::span<const Layer> current);
// Sorted from the origin, cut to the window, small ones dropped, neighbours
// merged while a merge wastes at most 20,000 square pixels.
std::vector<Rectangle> group_damage(std::vector<Rectangle> rects, Size logical);

struct Viewport {
  Size physical;  // pixels
  float scale = 1;
  Size logical() const { return {physical.width / scale, physical.height / scale}; }
};

class SoftSurface {
 public:
  // Width and height are non-zero.
  SoftSurface(int width, int height);

  // On every change of physical size: a new buffer and no history.
  void configure(int width, int height);

  // Draws the frame when it differs from the last one; answers the rectangles
  // drawn (empty: nothing was drawn or shown).
  std::vector<Rectangle> present(SoftRenderer& renderer, const Viewport& viewport, Color background,
                                 std::span<const Layer> layers);

  PixelBuffer& buffer() { return buffer_; }
  const PixelBuffer& buffer() const { return buffer_; }
  // 0 when the buffer's content is unknown, 1 when it holds the last presented frame.
  uint8_t buffer_age() const { return age_; }

 private:
  PixelBuffer buffer_;
  uint8_t age_ = 0;
  std::deque<std::vector<Layer>> history_;
  Color background_ = kBlack;
  uint32_t generation_ = 0;
  uint8_t max_age_ = 0;
};

}  // namespace kova::ui
