// Canvas primitives through Cairo, exactly as the software renderer draws
// them, into a transparent raster the GPU renderer keeps as a texture.

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "toolkit/gpu/gpu_internal.h"
#include "toolkit/soft/cairo_primitive.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

namespace gpu_canvas_detail {

void draw_one(cairo_t* cr, const Primitive& prim, const Transformation& t, int ox, int oy) {
  cairo_save(cr);
  cairo_matrix_t m;
  const float s = t.scale_factor();
  cairo_matrix_init(&m, s, 0, 0, s, t.at(0, 3) - float(ox), t.at(1, 3) - float(oy));
  cairo_set_matrix(cr, &m);
  // Canvas rasters are redrawn only when their content changes, so images are
  // converted per raster rather than cached.
  std::vector<cairo_surface_t*> made;
  cairo_draw_primitive(cr, prim, [&made](const primitive::DrawImage& d) {
    cairo_surface_t* surface = cairo_surface_from_image(*d.image);
    if (surface) made.push_back(surface);
    return surface;
  });
  cairo_restore(cr);
  for (cairo_surface_t* surface : made) cairo_surface_destroy(surface);
}

// FNV-1a over the bytes of everything fed in.
struct CanvasHasher {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void f(float v) { bytes(&v, sizeof v); }
  void u(uint64_t v) { bytes(&v, sizeof v); }
  void color(const Color& c) { f(c.r), f(c.g), f(c.b), f(c.a); }
  void point(const Point& p) { f(p.x), f(p.y); }
  void rect(const Rectangle& r) { f(r.x), f(r.y), f(r.width), f(r.height); }
  void path(const Path& p) {
    u(p.commands.size());
    for (const auto& c : p.commands) {
      u(uint64_t(c.kind));
      for (const auto& pt : c.points) point(pt);
    }
  }
  template <class Stops>
  void stops(const Stops& ss) {
    for (const auto& s : ss) {
      u(s.has_value());
      if (s) f(s->offset), color(s->color);
    }
  }
  void style(const PathStyle& s) {
    u(s.index());
    if (auto* c = std::get_if<Color>(&s)) {
      color(*c);
    } else {
      const auto& g = std::get<LinearGradient>(s);
      point(g.start), point(g.end), stops(g.stops);
    }
  }
};

}  // namespace gpu_canvas_detail

std::optional<CanvasRaster> canvas_area(const std::vector<Primitive>& primitives, const Transformation& t,
                                        const Rectangle& clip, int frame_width, int frame_height) {
  std::optional<Rectangle> covered;
  for (const Primitive& p : primitives) {
    Rectangle b = t.apply(visible_bounds(p));
    // Strokes reach past the path by half their width, joins and caps a little more.
    if (auto* st = std::get_if<primitive::Stroke>(&p))
      b = b.expand(st->settings.width * t.scale_factor() * std::max(2.0f, st->settings.miter_limit) + 1);
    else
      b = b.expand(1);
    covered = covered ? covered->union_with(b) : b;
  }
  if (!covered) return std::nullopt;
  auto cut = covered->intersection(clip);
  if (!cut) return std::nullopt;
  auto in_frame = cut->intersection(Rectangle{0, 0, float(frame_width), float(frame_height)});
  if (!in_frame) return std::nullopt;
  const int x0 = int(std::floor(in_frame->x)), y0 = int(std::floor(in_frame->y));
  const int x1 = int(std::ceil(in_frame->right())), y1 = int(std::ceil(in_frame->bottom()));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  CanvasRaster r;
  r.x = x0, r.y = y0, r.width = x1 - x0, r.height = y1 - y0;
  return r;
}

void rasterise_canvas(CanvasRaster& area, const std::vector<Primitive>& primitives, const Transformation& t,
                      const Rectangle& clip) {
  area.pixels.assign(size_t(area.width) * size_t(area.height), 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(area.pixels.data()), CAIRO_FORMAT_ARGB32, area.width, area.height, area.width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, clip.x - float(area.x), clip.y - float(area.y), clip.width, clip.height);
  cairo_clip(cr);
  for (const Primitive& p : primitives) {
    if (!t.apply(visible_bounds(p)).intersection(clip)) continue;
    gpu_canvas_detail::draw_one(cr, p, t, area.x, area.y);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

uint64_t canvas_hash(const std::vector<Primitive>& primitives, const Transformation& t, const Rectangle& clip) {
  gpu_canvas_detail::CanvasHasher h;
  for (float v : t.m) h.f(v);
  h.rect(clip);
  h.u(primitives.size());
  for (const Primitive& p : primitives) {
    h.u(p.index());
    if (auto* fill = std::get_if<primitive::Fill>(&p)) {
      h.path(fill->path), h.style(fill->style), h.u(uint64_t(fill->rule));
    } else if (auto* st = std::get_if<primitive::Stroke>(&p)) {
      h.path(st->path), h.style(st->style);
      const StrokeSettings& s = st->settings;
      h.f(s.width), h.u(uint64_t(s.cap)), h.u(uint64_t(s.join)), h.f(s.miter_limit), h.f(s.dash_offset);
      h.u(s.dash.size());
      for (float d : s.dash) h.f(d);
    } else if (auto* im = std::get_if<primitive::DrawImage>(&p)) {
      h.u(std::bit_cast<uint64_t>(im->image.get())), h.rect(im->bounds), h.f(im->opacity);
    } else if (auto* m = std::get_if<primitive::Mesh>(&p)) {
      h.u(m->vertices.size()), h.u(m->indices.size());
      for (const auto& v : m->vertices) h.point(v.position), h.color(v.color);
      for (uint32_t i : m->indices) h.u(i);
    }
  }
  return h.h;
}

}  // namespace kova::ui
