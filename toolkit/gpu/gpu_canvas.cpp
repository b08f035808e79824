// Canvas primitives through Cairo, exactly as the software renderer draws
// them, into a transparent raster the GPU renderer keeps as a texture.

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "toolkit/gpu/gpu_internal.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

namespace gpu_canvas_detail {

float clamp_unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

void source_color(cairo_t* cr, Color c) {
  const Color s = substitute_color(c);
  cairo_set_source_rgba(cr, s.r, s.g, s.b, s.a);
}

template <class Stops>
void gradient_stops(cairo_pattern_t* p, const Stops& stops) {
  bool any = false;
  for (const auto& s : stops) {
    if (!s) continue;
    const Color c = substitute_color(s->color);
    cairo_pattern_add_color_stop_rgba(p, clamp_unit(s->offset), c.r, c.g, c.b, c.a);
    any = true;
  }
  if (!any) cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
}

void trace_path(cairo_t* cr, const Path& p) {
  cairo_new_path(cr);
  for (const auto& c : p.commands) {
    const auto& pt = c.points;
    switch (c.kind) {
      case PathCommand::Kind::MoveTo: cairo_move_to(cr, pt[0].x, pt[0].y); break;
      case PathCommand::Kind::LineTo: cairo_line_to(cr, pt[0].x, pt[0].y); break;
      case PathCommand::Kind::QuadTo: {
        double x0 = 0, y0 = 0;
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
        cairo_curve_to(cr, x0 + 2.0 / 3 * (pt[0].x - x0), y0 + 2.0 / 3 * (pt[0].y - y0),
                       pt[1].x + 2.0 / 3 * (pt[0].x - pt[1].x), pt[1].y + 2.0 / 3 * (pt[0].y - pt[1].y), pt[1].x,
                       pt[1].y);
        break;
      }
      case PathCommand::Kind::CubicTo: cairo_curve_to(cr, pt[0].x, pt[0].y, pt[1].x, pt[1].y, pt[2].x, pt[2].y); break;
      case PathCommand::Kind::Close: cairo_close_path(cr); break;
    }
  }
}

void path_source(cairo_t* cr, const PathStyle& style) {
  if (auto* c = std::get_if<Color>(&style)) {
    source_color(cr, *c);
    return;
  }
  const auto& g = std::get<LinearGradient>(style);
  cairo_pattern_t* p = cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y);
  gradient_stops(p, g.stops);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

cairo_surface_t* image_source(const Image& img) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
      const uint32_t a = p[3];
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = a << 24 | pm(p[0]) << 16 | pm(p[1]) << 8 | pm(p[2]);
    }
  cairo_surface_mark_dirty(s);
  return s;
}

void draw_one(cairo_t* cr, const Primitive& prim, const Transformation& t, int ox, int oy) {
  cairo_save(cr);
  cairo_matrix_t m;
  const float s = t.scale_factor();
  cairo_matrix_init(&m, s, 0, 0, s, t.at(0, 3) - float(ox), t.at(1, 3) - float(oy));
  cairo_set_matrix(cr, &m);
  if (auto* fill = std::get_if<primitive::Fill>(&prim)) {
    trace_path(cr, fill->path);
    cairo_set_fill_rule(cr, fill->rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    path_source(cr, fill->style);
    cairo_fill(cr);
  } else if (auto* st = std::get_if<primitive::Stroke>(&prim)) {
    trace_path(cr, st->path);
    path_source(cr, st->style);
    const StrokeSettings& ss = st->settings;
    cairo_set_line_width(cr, ss.width);
    cairo_set_line_cap(cr, ss.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : ss.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, ss.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : ss.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, ss.miter_limit);
    std::vector<double> dash(ss.dash.begin(), ss.dash.end());
    cairo_set_dash(cr, dash.data(), int(dash.size()), ss.dash_offset);
    cairo_stroke(cr);
  } else if (auto* im = std::get_if<primitive::DrawImage>(&prim)) {
    if (im->image && im->image->width > 0 && im->image->height > 0 &&
        im->image->rgba.size() >= size_t(im->image->width) * size_t(im->image->height) * 4) {
      cairo_surface_t* src = image_source(*im->image);
      cairo_translate(cr, im->bounds.x, im->bounds.y);
      cairo_scale(cr, im->bounds.width / im->image->width, im->bounds.height / im->image->height);
      cairo_set_source_surface(cr, src, 0, 0);
      cairo_paint_with_alpha(cr, im->opacity);
      cairo_surface_destroy(src);
    }
  } else if (auto* mesh = std::get_if<primitive::Mesh>(&prim)) {
    cairo_pattern_t* p = cairo_pattern_create_mesh();
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      bool valid = true;
      for (int k = 0; k < 3; ++k) valid &= mesh->indices[i + size_t(k)] < mesh->vertices.size();
      if (!valid) continue;
      cairo_mesh_pattern_begin_patch(p);
      for (int k = 0; k < 3; ++k) {
        const MeshVertex& v = mesh->vertices[mesh->indices[i + size_t(k)]];
        if (k == 0)
          cairo_mesh_pattern_move_to(p, v.position.x, v.position.y);
        else
          cairo_mesh_pattern_line_to(p, v.position.x, v.position.y);
        const Color c = substitute_color(v.color);
        cairo_mesh_pattern_set_corner_color_rgba(p, unsigned(k), c.r, c.g, c.b, c.a);
      }
      cairo_mesh_pattern_end_patch(p);
    }
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  }
  cairo_restore(cr);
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
