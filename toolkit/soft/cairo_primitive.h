#pragma once
// Drawing recorded primitives with Cairo. Shared by the software renderer and
// the GPU renderer's canvas rasters; only their .cpp files include it.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "toolkit/graphics/primitive.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

// The source colour after the theme's colour substitution.
void set_color(cairo_t* cr, Color c);

// A rectangle with corner radii (top-left, top-right, bottom-right, bottom-left).
void rounded_rectangle_path(cairo_t* cr, const Rectangle& b, const std::array<float, 4>& r);

inline float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Gradient stops after substitution; a gradient without stops is black.
template <class Stops>
void add_stops(cairo_pattern_t* p, const Stops& stops) {
  bool any = false;
  for (const auto& s : stops) {
    if (!s) continue;
    const Color c = substitute_color(s->color);
    cairo_pattern_add_color_stop_rgba(p, clamp01(s->offset), c.r, c.g, c.b, c.a);
    any = true;
  }
  if (!any) cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
}

void path_commands(cairo_t* cr, const Path& p);
void set_style(cairo_t* cr, const PathStyle& style);
// Width, cap, join, miter limit and dash of a stroke (a dash Cairo would
// refuse strokes solid).
void set_stroke_settings(cairo_t* cr, const StrokeSettings& s);

// A premultiplied Cairo copy of an image, or null when it is larger than an
// image surface can be. The caller destroys it.
cairo_surface_t* cairo_surface_from_image(const Image& img);

// The surface of an image (borrowed: the source keeps it); null draws nothing.
using CairoImageSource = std::function<cairo_surface_t*(const primitive::DrawImage&)>;

// Draws one primitive in the current user space of `cr`. Malformed images and
// meshes, and unusable dashes, draw nothing or draw solid instead of putting
// the context in error.
void cairo_draw_primitive(cairo_t* cr, const Primitive& prim, const CairoImageSource& image_for);

}  // namespace kova::ui
