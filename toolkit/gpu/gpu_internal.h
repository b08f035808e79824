#pragma once
// Inside the GPU renderer: canvas primitives rasterised on the processor with
// the same path code as the software renderer.

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/graphics/layer.h"

namespace kova::ui {

// Premultiplied pixels (bytes blue, green, red, alpha) of a physical rectangle.
struct CanvasRaster {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The physical pixel rectangle a primitive item can touch: its primitives'
// visible bounds under `t`, cut to `clip` and to the frame. None when empty.
std::optional<CanvasRaster> canvas_area(const std::vector<Primitive>& primitives, const Transformation& t,
                                        const Rectangle& clip, int frame_width, int frame_height);
// Draws the primitives over transparent pixels of `area`, under the physical `clip`.
void rasterise_canvas(CanvasRaster& area, const std::vector<Primitive>& primitives, const Transformation& t,
                      const Rectangle& clip);
// A hash of everything that changes the item's pixels.
uint64_t canvas_hash(const std::vector<Primitive>& primitives, const Transformation& t, const Rectangle& clip);

}  // namespace kova::ui
