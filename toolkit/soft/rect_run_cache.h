#pragma once
// Runs of solid rectangle fills sharing one band of rows (a bar drawn as
// segments darkening outwards, a dashed line), kept as the pixels they leave:
// when a run with the very same boxes and colours meets the very same pixels
// beneath it again, those pixels are written back at once instead of
// blending each rectangle again. What a run leaves depends only on its boxes,
// its colours and the pixels of its block, so the bytes are the ones the
// rectangles give one by one.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "toolkit/soft/pixel_fill.h"

namespace kova::ui {

class RectRunCache {
 public:
  // One rectangle of a run: its device box and premultiplied pixel.
  struct Box {
    FixedBox box;
    uint32_t pixel = 0;
  };
  // Fills the boxes in order, all on the same rows (equal y0 and y1), across
  // the buffer `px`: from a kept result when the block they reach holds what
  // it held when that result was kept, else one by one through
  // `fill_fixed_box` (and the result kept). False (nothing written) when the
  // block reaches past the whole pixels of `clip` or the buffer, or is larger
  // than a kept block may be: the caller fills them as usual.
  bool fill(PixelView px, std::span<const Box> run, const FixedBox& clip, uint64_t frame);
  // Drops runs unused for `idle` frames. Past a budget of 16 MB a new run
  // empties the cache first.
  void trim(uint64_t frame, uint64_t idle);
  size_t size() const { return runs_.size(); }

 private:
  struct Kept {
    std::vector<int64_t> boxes;  // relative to the block's corner, with the pixels
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // the block before the run, then after it
    uint64_t last_frame = 0;
  };
  static size_t kept_bytes(const Kept& k) { return k.boxes.size() * 8 + k.pixels.size() * 4; }
  std::unordered_map<uint64_t, Kept> runs_;
  size_t bytes_ = 0;
};

}  // namespace kova::ui
