#pragma once
// For chart tests: everything a list of layers records, in drawing order (the
// primitives, then the texts, as the renderer draws a layer's texts over its
// primitives), to compare kept layers with one fresh frame.
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/canvas/frame.h"

namespace kova::charts {

struct RecordedLayers {
  std::vector<ui::Primitive> primitives;
  std::vector<std::tuple<std::string, float, float>> texts;  // content, x, y
  size_t clipped = 0;
  bool operator==(const RecordedLayers&) const = default;
};

inline RecordedLayers recorded_layers(const std::vector<ui::Geometry>& layers) {
  RecordedLayers out;
  for (const ui::Geometry& g : layers) {
    if (g.primitives) out.primitives.insert(out.primitives.end(), g.primitives->begin(), g.primitives->end());
    for (const ui::GeometryText& t : g.texts) out.texts.emplace_back(t.run.content, t.position.x, t.position.y);
    out.clipped += g.clipped.size();
  }
  return out;
}

}  // namespace kova::charts
