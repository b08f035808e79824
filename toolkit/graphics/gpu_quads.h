#pragma once
// What a GPU back-end is handed for a layer's quads: colours substituted and
// in linear light, solid and gradient quads in two lists, and the run list that
// keeps their recorded order across the two.

#include <cstdint>
#include <vector>

#include "toolkit/graphics/layer.h"

namespace kova::ui {

float srgb_to_linear(float c);
Color linear_color(Color c);  // substitution first, then each channel to linear light
uint16_t to_half_float(float v);

struct GpuSolidQuad {
  Color color;
  Rectangle bounds;
  Color border_color;
  Radius border_radius;
  float border_width = 0;
  Color shadow_color;
  Vector shadow_offset;
  float shadow_blur = 0;
};

struct GpuGradientQuad {
  std::array<uint16_t, 32> colors{};  // 8 stops x RGBA, linear, half floats
  std::array<uint16_t, 8> offsets{};  // half floats; 2.0 for a missing stop
  Point start, end;                   // the gradient line
  Rectangle bounds;
  Color border_color;
  Radius border_radius;
  float border_width = 0;
  Color shadow_color;
  Vector shadow_offset;
  float shadow_blur = 0;
};

enum class GpuQuadKind : uint8_t { Solid, Gradient };
struct GpuQuadRun {
  GpuQuadKind kind;
  uint32_t count;
  friend bool operator==(const GpuQuadRun&, const GpuQuadRun&) = default;
};

struct GpuQuadBatch {
  std::vector<GpuSolidQuad> solids;
  std::vector<GpuGradientQuad> gradients;
  std::vector<GpuQuadRun> runs;

  void push(const QuadEntry& entry);
};

GpuQuadBatch gpu_quads(const Layer& layer);

}  // namespace kova::ui
