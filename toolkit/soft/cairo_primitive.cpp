// Paths, images and meshes drawn through Cairo: one body for the software
// renderer and the GPU renderer's canvas rasters, so both draw alike.

#include "toolkit/soft/cairo_primitive.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "toolkit/theme/theme.h"

namespace kova::ui {

void set_color(cairo_t* cr, Color c) {
  const Color s = substitute_color(c);
  cairo_set_source_rgba(cr, s.r, s.g, s.b, s.a);
}

void rounded_rectangle_path(cairo_t* cr, const Rectangle& b, const std::array<float, 4>& r) {
  const double x = b.x, y = b.y, right = b.right(), bottom = b.bottom();
  const double pi = std::numbers::pi;
  if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) {
    cairo_rectangle(cr, x, y, b.width, b.height);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x + r[0], y);
  cairo_line_to(cr, right - r[1], y);
  if (r[1] > 0) cairo_arc(cr, right - r[1], y + r[1], r[1], -pi / 2, 0);
  cairo_line_to(cr, right, bottom - r[2]);
  if (r[2] > 0) cairo_arc(cr, right - r[2], bottom - r[2], r[2], 0, pi / 2);
  cairo_line_to(cr, x + r[3], bottom);
  if (r[3] > 0) cairo_arc(cr, x + r[3], bottom - r[3], r[3], pi / 2, pi);
  cairo_line_to(cr, x, y + r[0]);
  if (r[0] > 0) cairo_arc(cr, x + r[0], y + r[0], r[0], pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void path_commands(cairo_t* cr, const Path& p) {
  cairo_new_path(cr);
  for (const auto& c : p.commands) {
    const auto& pt = c.points;
    switch (c.kind) {
      case PathCommand::Kind::MoveTo:
        cairo_move_to(cr, pt[0].x, pt[0].y);
        break;
      case PathCommand::Kind::LineTo:
        cairo_line_to(cr, pt[0].x, pt[0].y);
        break;
      case PathCommand::Kind::QuadTo: {
        double x0 = 0, y0 = 0;
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
        cairo_curve_to(cr, x0 + 2.0 / 3 * (pt[0].x - x0), y0 + 2.0 / 3 * (pt[0].y - y0),
                       pt[1].x + 2.0 / 3 * (pt[0].x - pt[1].x),
                       pt[1].y + 2.0 / 3 * (pt[0].y - pt[1].y), pt[1].x, pt[1].y);
        break;
      }
      case PathCommand::Kind::CubicTo:
        cairo_curve_to(cr, pt[0].x, pt[0].y, pt[1].x, pt[1].y, pt[2].x, pt[2].y);
        break;
      case PathCommand::Kind::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

void set_style(cairo_t* cr, const PathStyle& style) {
  if (auto* c = std::get_if<Color>(&style)) {
    set_color(cr, *c);
    return;
  }
  const auto& g = std::get<LinearGradient>(style);
  cairo_pattern_t* p = cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y);
  add_stops(p, g.stops);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

cairo_surface_t* cairo_surface_from_image(const Image& img) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Larger than an image can be: nothing is drawn.
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
      const uint32_t a = p[3];
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      reinterpret_cast<uint32_t*>(data + y * stride)[x] =
          a << 24 | pm(p[0]) << 16 | pm(p[1]) << 8 | pm(p[2]);
    }
  cairo_surface_mark_dirty(s);
  return s;
}

void set_stroke_settings(cairo_t* cr, const StrokeSettings& s) {
  cairo_set_line_width(cr, s.width);
  cairo_set_line_cap(cr, s.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, s.miter_limit);
  // A dash with a negative or non-finite length, or with no length at all, strokes solid:
  // handed to Cairo it would stop every later drawing of the frame.
  std::vector<double> dash(s.dash.begin(), s.dash.end());
  const bool dash_ok =
      std::all_of(dash.begin(), dash.end(), [](double v) { return std::isfinite(v) && v >= 0; }) &&
      std::any_of(dash.begin(), dash.end(), [](double v) { return v > 0; });
  if (!dash_ok) dash.clear();
  cairo_set_dash(cr, dash.data(), int(dash.size()),
                 std::isfinite(s.dash_offset) ? s.dash_offset : 0.0);
}

void cairo_draw_primitive(cairo_t* cr, const Primitive& prim, const CairoImageSource& image_for) {
  if (auto* fill = std::get_if<primitive::Fill>(&prim)) {
    path_commands(cr, fill->path);
    cairo_set_fill_rule(
        cr, fill->rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    set_style(cr, fill->style);
    cairo_fill(cr);
  } else if (auto* st = std::get_if<primitive::Stroke>(&prim)) {
    path_commands(cr, st->path);
    set_style(cr, st->style);
    set_stroke_settings(cr, st->settings);
    cairo_stroke(cr);
  } else if (auto* im = std::get_if<primitive::DrawImage>(&prim)) {
    // An image whose pixels are fewer than its size says is malformed: draw nothing
    // rather than read past its data.
    if (im->image && im->image->width > 0 && im->image->height > 0 &&
        im->image->rgba.size() / 4 / size_t(im->image->width) >= size_t(im->image->height)) {
      cairo_surface_t* s = image_for(*im);
      if (!s) return;
      cairo_translate(cr, im->bounds.x, im->bounds.y);
      cairo_scale(cr, im->bounds.width / im->image->width, im->bounds.height / im->image->height);
      cairo_set_source_surface(cr, s, 0, 0);
      cairo_paint_with_alpha(cr, im->opacity);
    }
  } else if (auto* mesh = std::get_if<primitive::Mesh>(&prim)) {
    cairo_pattern_t* p = cairo_pattern_create_mesh();
    const size_t vertex_count = mesh->vertices.size();
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      // A triangle that names a vertex the mesh lacks is skipped, never drawn
      // from out of range or thrown from the middle of a frame.
      if (mesh->indices[i] >= vertex_count || mesh->indices[i + 1] >= vertex_count ||
          mesh->indices[i + 2] >= vertex_count)
        continue;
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
}

}  // namespace kova::ui
