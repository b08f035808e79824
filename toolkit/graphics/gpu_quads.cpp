#include "toolkit/graphics/gpu_quads.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "toolkit/theme/theme.h"

namespace kova::ui {

float srgb_to_linear(float c) {
  return c < 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Color linear_color(Color c) {
  const Color s = substitute_color(c);
  return {srgb_to_linear(s.r), srgb_to_linear(s.g), srgb_to_linear(s.b), s.a};
}

uint16_t to_half_float(float v) {
  const uint32_t f = std::bit_cast<uint32_t>(v);
  const uint32_t sign = (f >> 16) & 0x8000;
  int32_t exp = int32_t((f >> 23) & 0xFF) - 127 + 15;
  uint32_t mant = f & 0x7FFFFF;
  if (((f >> 23) & 0xFF) == 0xFF) return uint16_t(sign | 0x7C00 | (mant ? 0x200 : 0));  // inf, NaN
  if (exp >= 31) return uint16_t(sign | 0x7C00);
  if (exp <= 0) {
    if (exp < -10) return uint16_t(sign);
    mant |= 0x800000;
    const uint32_t shift = uint32_t(14 - exp);
    uint32_t h = mant >> shift;
    if ((mant >> (shift - 1)) & 1) ++h;  // round half up
    return uint16_t(sign | h);
  }
  uint32_t h = sign | uint32_t(exp) << 10 | (mant >> 13);
  if (mant & 0x1000) ++h;  // round half up; a carry correctly bumps the exponent
  return uint16_t(h);
}

void GpuQuadBatch::push(const QuadEntry& e) {
  const Quad& q = e.quad;
  GpuQuadKind kind;
  if (auto* c = std::get_if<Color>(&e.background)) {
    solids.push_back({linear_color(*c), q.bounds, linear_color(q.border.color), q.border.radius,
                      q.border.width, linear_color(q.shadow.color), q.shadow.offset,
                      q.shadow.blur_radius});
    kind = GpuQuadKind::Solid;
  } else {
    const Gradient& g = std::get<Gradient>(e.background);
    GpuGradientQuad out;
    for (size_t i = 0; i < 8; ++i) {
      if (const auto& s = g.stops[i]) {
        const Color c = linear_color(s->color);
        out.colors[i * 4 + 0] = to_half_float(c.r);
        out.colors[i * 4 + 1] = to_half_float(c.g);
        out.colors[i * 4 + 2] = to_half_float(c.b);
        out.colors[i * 4 + 3] = to_half_float(c.a);
        out.offsets[i] = to_half_float(s->offset);
      } else {
        out.offsets[i] = to_half_float(2.0f);
      }
    }
    const Rectangle& b = q.bounds;
    const double rx = std::cos(g.angle - std::numbers::pi / 2),
                 ry = std::sin(g.angle - std::numbers::pi / 2);
    const double d = std::max(std::fabs(rx * b.width / 2), std::fabs(ry * b.height / 2));
    const Point mid = b.center();
    out.start = {float(mid.x - rx * d), float(mid.y - ry * d)};
    out.end = {float(mid.x + rx * d), float(mid.y + ry * d)};
    out.bounds = b;
    out.border_color = linear_color(q.border.color);
    out.border_radius = q.border.radius;
    out.border_width = q.border.width;
    out.shadow_color = linear_color(q.shadow.color);
    out.shadow_offset = q.shadow.offset;
    out.shadow_blur = q.shadow.blur_radius;
    gradients.push_back(out);
    kind = GpuQuadKind::Gradient;
  }
  if (!runs.empty() && runs.back().kind == kind)
    runs.back().count++;
  else
    runs.push_back({kind, 1});
}

GpuQuadBatch gpu_quads(const Layer& layer) {
  GpuQuadBatch b;
  for (const QuadEntry& e : layer.quads) b.push(e);
  return b;
}

}  // namespace kova::ui
