// Quads, paths, images and meshes through Cairo; text through our own glyph
// cache blended straight into the buffer. Cairo's ARGB32 already lays its
// bytes out as blue, green, red, alpha on this machine, so colours go in as asked.

#include "toolkit/soft/soft_renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <unordered_map>

#include "toolkit/soft/cairo_primitive.h"
#include "toolkit/soft/coverage_cache.h"
#include "toolkit/soft/pixel_fill.h"
#include "toolkit/soft/rect_run_cache.h"
#include "toolkit/soft/soft_internal.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

std::array<uint8_t, 4> PixelBuffer::rgba_at(int x, int y) const {
  const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
  const uint8_t a = uint8_t(p >> 24), r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
  auto un = [a](uint8_t c) {
    return a == 0 ? uint8_t(0) : uint8_t(std::min(255, (c * 255 + a / 2) / a));
  };
  return {un(r), un(g), un(b), a};
}

namespace soft_detail {

void apply_transformation(cairo_t* cr, const Transformation& t) {
  // Scale and translation only: shear and rotation are not used by the widgets.
  cairo_matrix_t m;
  const float s = t.scale_factor();
  cairo_matrix_init(&m, s, 0, 0, s, t.at(0, 3), t.at(1, 3));
  cairo_set_matrix(cr, &m);
}

struct ShadowKey {
  int w, h;
  float radii[4];
  float blur;
  int fx, fy;  // sub-pixel placement in 1/64
  uint32_t rgba;
  bool operator==(const ShadowKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct ShadowKeyHash {
  size_t operator()(const ShadowKey& k) const {
    uint64_t h = 1469598103934665603ull;
    auto* b = reinterpret_cast<const unsigned char*>(&k);
    for (size_t i = 0; i < sizeof k; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return size_t(h);
  }
};

float smoothstep(float a, float e, float v) {
  const float k = std::clamp((v - a) / (e - a), 0.0f, 1.0f);
  return k * k * (3 - 2 * k);
}

}  // namespace soft_detail

struct SoftRenderer::Impl {
  struct CachedShadow {
    cairo_surface_t* surface = nullptr;
    uint64_t last_frame = 0;
  };
  std::unordered_map<soft_detail::ShadowKey, CachedShadow, soft_detail::ShadowKeyHash> shadows;
  std::unordered_map<const Image*, std::pair<std::weak_ptr<const Image>, cairo_surface_t*>> images;
  GlyphCache glyphs;
  TextCache text_cache;
  SolidPixels solid;
  CoverageCache coverage;
  RectRunCache runs;
  std::vector<RectRunCache::Box> run_boxes;  // the run being gathered
  std::vector<FixedBox> path_boxes;          // a rectangle path's boxes
  uint64_t frame = 0;

  ~Impl() {
    for (auto& [_, s] : shadows) cairo_surface_destroy(s.surface);
    for (auto& [_, i] : images) cairo_surface_destroy(i.second);
  }
};

SoftRenderer::SoftRenderer() : impl_(std::make_unique<Impl>()) {}
SoftRenderer::~SoftRenderer() = default;
size_t SoftRenderer::glyph_cache_size() const { return impl_->glyphs.size(); }
size_t SoftRenderer::text_cache_size() const { return impl_->text_cache.size(); }

namespace soft_detail {

// One frame's drawing context.
struct Frame {
  cairo_t* cr;
  cairo_surface_t* surface;
  PixelView pixels;
  float scale;
  SoftRenderer::Impl& impl;
  SoftStats& stats;
  Rectangle damage;  // physical
  Rectangle clip;    // physical: damage cut by the layer
  bool direct = false;  // pixels were last written by us, not by Cairo

  void clip_to(const Rectangle& r) {
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
  }

  // Cairo and the direct fills take turns on the same pixels.
  void begin_direct() {
    if (!direct) cairo_surface_flush(surface), direct = true;
  }
  void begin_cairo() {
    if (direct) cairo_surface_mark_dirty(surface), direct = false;
  }

  // Fills the device box `b` (none: out of Cairo's range) with a solid
  // colour as Cairo would under the current clip; false leaves it to Cairo.
  bool fill_direct(std::optional<FixedBox> b, Color c) {
    if (!b) return false;
    const auto cut = fixed_rect(clip.x, clip.y, clip.width, clip.height);
    if (!cut) return false;
    const uint32_t p = impl.solid.pixel(c);
    begin_direct();
    if (!fill_fixed_box(pixels, *b, *cut, p)) return false;
    stats.direct_fills++;
    return true;
  }
};

// The device box of the axis-aligned rectangle drawn by the five commands
// from `k[i]` (move, three lines, close); none when they draw anything else.
std::optional<FixedBox> rectangle_box_at(const std::vector<PathCommand>& k, size_t i, const Transformation& t) {
  using K = PathCommand::Kind;
  if (k.size() - i < 5 || k[i].kind != K::MoveTo || k[i + 1].kind != K::LineTo || k[i + 2].kind != K::LineTo ||
      k[i + 3].kind != K::LineTo || k[i + 4].kind != K::Close)
    return std::nullopt;
  const Point a = k[i].points[0], b = k[i + 1].points[0], c = k[i + 2].points[0], d = k[i + 3].points[0];
  const bool across = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
  const bool down = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
  if (!across && !down) return std::nullopt;
  // As Cairo maps a point through the scale-and-translate matrix.
  const double s = t.scale_factor(), tx = t.at(0, 3), ty = t.at(1, 3);
  return fixed_box(s * a.x + tx, s * a.y + ty, s * c.x + tx, s * c.y + ty);
}

// The box of a solid fill of one axis-aligned rectangle path, in device
// pixels; none when the path is anything else.
std::optional<FixedBox> rectangle_fill_box(const primitive::Fill& fill, const Transformation& t) {
  if (fill.path.commands.size() != 5) return std::nullopt;
  return rectangle_box_at(fill.path.commands, 0, t);
}

// A fill whose path is a row or column of axis-aligned rectangles (a dashed
// or dotted line), each reaching only pixels past those of the one before:
// no pixel is covered by two of them, so the path's coverage is each box's
// own and the boxes are written one by one (cut to a clip on whole pixels).
// False (nothing written) for any other path, or when a box reaches a pixel
// the clip's edge splits.
bool fill_rectangle_path(Frame& f, const primitive::Fill& fill, const Transformation& t, Color c) {
  const auto& k = fill.path.commands;
  if (k.size() < 10 || k.size() % 5 != 0) return false;
  const auto clip = fixed_rect(f.clip.x, f.clip.y, f.clip.width, f.clip.height);
  if (!clip) return false;
  const FillBounds bounds = fill_bounds(f.pixels, *clip);
  auto& boxes = f.impl.path_boxes;
  boxes.clear();
  enum class Order { unknown, down, across } order = Order::unknown;
  FixedBox last_reach;
  for (size_t i = 0; i < k.size(); i += 5) {
    const auto box = rectangle_box_at(k, i, t);
    if (!box || box->empty()) return false;
    const FixedBox reach = pixel_reach(*box);
    if (i > 0) {
      // One axis throughout, so every earlier box lies behind the new one.
      const bool down = reach.y0 >= last_reach.y1, across = reach.x0 >= last_reach.x1;
      if (order == Order::unknown) order = down ? Order::down : across ? Order::across : Order::unknown;
      if (!(order == Order::down ? down : order == Order::across && across)) return false;
    }
    last_reach = reach;
    const auto part = bounded_box(bounds, *box, reach);
    if (!part) return false;
    if (!part->empty()) boxes.push_back(*part);
  }
  const uint32_t p = f.impl.solid.pixel(c);
  f.begin_direct();
  // A column's boxes are a few rows each: the rows of the next ones are asked for while one is drawn.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < std::min(kAhead, boxes.size()); ++i) prefetch_box(f.pixels, boxes[i]);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (i + kAhead < boxes.size()) prefetch_box(f.pixels, boxes[i + kAhead]);
    fill_bounded_box(f.pixels, boxes[i], p);
  }
  f.stats.direct_fills++;
  return true;
}

void draw_shadow(Frame& f, const Quad& q, const std::array<float, 4>& fill_radii) {
  const float s = f.scale;
  const Shadow& sh = q.shadow;
  const Rectangle P = q.bounds.scaled(s);
  const Rectangle sb =
      Rectangle{q.bounds.x + sh.offset.x - sh.blur_radius,
                q.bounds.y + sh.offset.y - sh.blur_radius, q.bounds.width + 2 * sh.blur_radius,
                q.bounds.height + 2 * sh.blur_radius}
          .scaled(s);
  auto trunc_u = [](float v) { return v > 0 && std::isfinite(v) ? int(std::min(v, 2.0e9f)) : 0; };
  const int x0 = trunc_u(sb.x), y0 = trunc_u(sb.y), w = trunc_u(sb.width), h = trunc_u(sb.height);
  const float hw = P.width / 2, hh = P.height / 2;
  if (w == 0 || h == 0 || !(hw > 0) || !(hh > 0) || !std::isfinite(hw) || !std::isfinite(hh))
    return;
  // Only the damaged part is touched: anything drawn beyond it would pile up on every redraw.
  if (!Rectangle{float(x0), float(y0), float(w), float(h)}.intersection(f.damage)) return;

  const Color c = substitute_color(sh.color);
  auto to8 = [](float v) { return uint32_t(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); };
  ShadowKey key{w,
                h,
                {},
                sh.blur_radius * s,
                0,
                0,
                to8(c.r) << 24 | to8(c.g) << 16 | to8(c.b) << 8 | to8(c.a)};
  for (int i = 0; i < 4; ++i) key.radii[i] = fill_radii[size_t(i)] * s;
  const float ox = float(x0) - P.x - sh.offset.x * s, oy = float(y0) - P.y - sh.offset.y * s;
  key.fx = int(std::lround(ox * 64)), key.fy = int(std::lround(oy * 64));

  auto [it, fresh] = f.impl.shadows.try_emplace(key);
  if (fresh) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      // Larger than an image can be: no shadow rather than writing through a null buffer.
      cairo_surface_destroy(img);
      f.impl.shadows.erase(it);
      return;
    }
    cairo_surface_flush(img);
    uint8_t* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    const float blur = sh.blur_radius * s;
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < w; ++x) {
        const float tx = float(x) + ox - hw, ty = float(y) + oy - hh;
        const float rho = tx > 0 && ty > 0 ? key.radii[2]
                          : tx > 0         ? key.radii[1]
                          : ty > 0         ? key.radii[3]
                                           : key.radii[0];
        const float dx = std::max(std::fabs(tx) - hw + rho, 0.0f),
                    dy = std::max(std::fabs(ty) - hh + rho, 0.0f);
        const float dist = std::max(std::sqrt(dx * dx + dy * dy) - rho, 0.0f);
        const float alpha = std::clamp(1 - smoothstep(-blur, blur, dist), 0.0f, 1.0f);
        const uint32_t a = to8(c.a * alpha);
        auto pm = [a](uint32_t ch) {
          return a == 255 ? ch : (ch * a + 128 + ((ch * a + 128) >> 8)) >> 8;
        };
        row[x] = a << 24 | pm(to8(c.r)) << 16 | pm(to8(c.g)) << 8 | pm(to8(c.b));
      }
    }
    cairo_surface_mark_dirty(img);
    it->second.surface = img;
    f.stats.shadows_rendered++;
  } else {
    f.stats.shadows_reused++;
  }
  it->second.last_frame = f.impl.frame;
  f.begin_cairo();
  cairo_save(f.cr);
  f.clip_to(f.damage);
  cairo_set_source_surface(f.cr, it->second.surface, x0, y0);
  cairo_set_operator(f.cr, CAIRO_OPERATOR_OVER);
  cairo_paint(f.cr);
  cairo_restore(f.cr);
}

void draw_quad(Frame& f, const QuadEntry& e) {
  const Quad& q = e.quad;
  const Rectangle P = q.bounds.scaled(f.scale);
  if (!P.intersection(f.clip) && q.shadow.color.a <= 0) return;
  f.stats.quads++;
  const Rectangle& b = q.bounds;
  const float half = std::min(b.width, b.height) / 2;
  const float w = std::min(q.border.width, half);
  std::array<float, 4> radii = q.border.radius.as_array();
  for (auto& r : radii) r = std::max(0.0f, std::min(r, half));

  if (q.shadow.color.a > 0) draw_shadow(f, q, radii);
  if (!P.intersection(f.clip)) return;

  const Color* solid = std::get_if<Color>(&e.background);
  if (solid && !(w > 0) && radii == std::array<float, 4>{} &&
      f.fill_direct(fixed_rect(double(f.scale) * b.x, double(f.scale) * b.y,
                                     double(f.scale) * b.width, double(f.scale) * b.height),
                    *solid))
    return;

  f.begin_cairo();
  cairo_t* cr = f.cr;
  cairo_save(cr);
  f.clip_to(f.clip);
  cairo_scale(cr, f.scale, f.scale);
  rounded_rectangle_path(cr, b, radii);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  if (auto* c = std::get_if<Color>(&e.background)) {
    set_color(cr, *c);
    cairo_fill(cr);
  } else {
    const Gradient& g = std::get<Gradient>(e.background);
    const double rx = std::cos(g.angle - std::numbers::pi / 2),
                 ry = std::sin(g.angle - std::numbers::pi / 2);
    const double d = std::max(std::fabs(rx * b.width / 2), std::fabs(ry * b.height / 2));
    const Point mid = b.center();
    cairo_pattern_t* p =
        cairo_pattern_create_linear(mid.x - rx * d, mid.y - ry * d, mid.x + rx * d, mid.y + ry * d);
    add_stops(p, g.stops);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }

  if (w > 0) {
    const Rectangle bb{b.x + w / 2, b.y + w / 2, b.width - w, b.height - w};
    bool simple = true;
    std::array<float, 4> br = q.border.radius.as_array();
    for (auto& r : br) {
      if (r <= 0)
        r = 0;
      else if (r > w / 2)
        r -= w / 2;
      else
        r = 0, simple = false;
      r = std::min({r, bb.width / 2, bb.height / 2});
    }
    if (!simple) {
      // Corners too tight for the border: square inside, cut to the rounded outline outside.
      rounded_rectangle_path(cr, b, radii);
      cairo_clip(cr);
    }
    rounded_rectangle_path(cr, bb, br);
    set_color(cr, q.border.color);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 4);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

cairo_surface_t* image_surface(Frame& f, const primitive::DrawImage& d) {
  auto& slot = f.impl.images[d.image.get()];
  if (slot.second && slot.first.lock() == d.image) return slot.second;
  if (slot.second) cairo_surface_destroy(slot.second);
  cairo_surface_t* s = cairo_surface_from_image(*d.image);
  if (!s) {
    f.impl.images.erase(d.image.get());
    return nullptr;
  }
  slot = {d.image, s};
  return s;
}

void draw_primitive(Frame& f, const Primitive& prim, const Transformation& t) {
  const Rectangle phys = t.apply(visible_bounds(prim));
  if (!phys.intersection(f.clip)) return;
  f.stats.primitives++;
  // Solid fills and strokes: a plain rectangle straight into the pixels, else
  // through a kept coverage mask where one can serve.
  const auto* fill = std::get_if<primitive::Fill>(&prim);
  const auto* stroke = std::get_if<primitive::Stroke>(&prim);
  const Color* solid = fill     ? std::get_if<Color>(&fill->style)
                       : stroke ? std::get_if<Color>(&stroke->style)
                                : nullptr;
  if (fill && solid && (f.fill_direct(rectangle_fill_box(*fill, t), *solid) || fill_rectangle_path(f, *fill, t, *solid)))
    return;
  const auto clip = fixed_rect(f.clip.x, f.clip.y, f.clip.width, f.clip.height);
  if (solid && clip) {
    const uint32_t pixel = f.impl.solid.pixel(*solid);
    f.begin_direct();
    const double s = t.scale_factor(), tx = t.at(0, 3), ty = t.at(1, 3);
    if (fill ? f.impl.coverage.fill(f.pixels, *fill, s, tx, ty, *clip, pixel, f.impl.frame)
             : f.impl.coverage.stroke(f.pixels, *stroke, s, tx, ty, *clip, pixel, f.impl.frame)) {
      f.stats.coverage_fills++;
      return;
    }
  }
  f.begin_cairo();
  cairo_t* cr = f.cr;
  cairo_save(cr);
  apply_transformation(cr, t);
  cairo_draw_primitive(cr, prim, [&f](const primitive::DrawImage& d) { return image_surface(f, d); });
  cairo_restore(cr);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    // Cairo refuses every later call on a context in error: start a fresh one under the same clip.
    cairo_destroy(cr);
    f.cr = cairo_create(f.surface);
    f.clip_to(f.clip);
  }
}

// Asks the processor for the path commands of items from `ahead` up to
// `end`, and for the items themselves as far again ahead: the list and each
// path's commands (an allocation of its own) are seldom still cached when
// the frame is drawn, and an item or a rectangle's commands span several
// lines of memory.
constexpr size_t kPathsAhead = 8;
void prefetch_paths(std::span<const Primitive> items, size_t& ahead, size_t end) {
  for (end = std::min(end, items.size()); ahead < end; ++ahead) {
    if (ahead + kPathsAhead < items.size()) {
      const auto* item = reinterpret_cast<const char*>(&items[ahead + kPathsAhead]);
      for (size_t b = 0; b < sizeof(Primitive); b += 64) __builtin_prefetch(item + b);
    }
    const Path* path = nullptr;
    if (const auto* fill = std::get_if<primitive::Fill>(&items[ahead]))
      path = &fill->path;
    else if (const auto* stroke = std::get_if<primitive::Stroke>(&items[ahead]))
      path = &stroke->path;
    if (!path || path->commands.empty()) continue;
    const auto* at = reinterpret_cast<const char*>(path->commands.data());
    const size_t bytes = std::min<size_t>(path->commands.size() * sizeof(PathCommand), 192);
    for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b);
  }
}

// Solid rectangles on one band of rows, drawn one after another (a bar in
// segments, a dashed line), through the kept runs: how many primitives from
// `i` were drawn, 0 when they are left to `draw_primitive`. A run too short
// sets `no_run_before` to the item that ended it: a run starting before
// that item would end there too, and be shorter still.
size_t draw_rect_run(Frame& f, std::span<const Primitive> items, size_t i, const Transformation& t,
                     size_t& no_run_before, size_t& ahead) {
  constexpr size_t kShortest = 4, kLongest = 64;
  auto& run = f.impl.run_boxes;
  run.clear();
  size_t j = i;
  for (; j < items.size() && run.size() < kLongest; ++j) {
    prefetch_paths(items, ahead, j + kPathsAhead);
    const auto* fill = std::get_if<primitive::Fill>(&items[j]);
    const Color* c = fill ? std::get_if<Color>(&fill->style) : nullptr;
    const std::optional<FixedBox> box = c ? rectangle_fill_box(*fill, t) : std::nullopt;
    if (!box || box->empty() || (!run.empty() && (box->y0 != run[0].box.y0 || box->y1 != run[0].box.y1))) break;
    run.push_back({*box, f.impl.solid.pixel(*c)});
  }
  if (run.size() < kShortest) {
    no_run_before = j;
    return 0;
  }
  const auto clip = fixed_rect(f.clip.x, f.clip.y, f.clip.width, f.clip.height);
  if (!clip) return 0;
  f.begin_direct();
  if (!f.impl.runs.fill(f.pixels, run, *clip, f.impl.frame)) return 0;
  f.stats.primitives += run.size();
  f.stats.direct_fills += run.size();
  return run.size();
}

// Whether a layer covering the device box [l, r) x [t, b) holds a plain
// opaque quad over all of it: the quad stores its pixel across the box, so
// what lay there before, the background included, never shows.
bool opaque_quad_covers(std::span<const Layer> layers, float scale, int l, int t, int r, int b, SolidPixels& solid) {
  for (const Layer& layer : layers) {
    const Rectangle lb = layer.bounds.scaled(scale);
    if (!(lb.x <= float(l) && lb.y <= float(t) && lb.right() >= float(r) && lb.bottom() >= float(b))) continue;
    for (const QuadEntry& e : layer.quads) {
      const Quad& q = e.quad;
      const Color* c = std::get_if<Color>(&e.background);
      const float half = std::min(q.bounds.width, q.bounds.height) / 2;
      const std::array<float, 4> radii = q.border.radius.as_array();
      const bool plain = std::all_of(radii.begin(), radii.end(), [&](float v) { return !(std::min(v, half) > 0); });
      if (!c || q.shadow.color.a > 0 || std::min(q.border.width, half) > 0 || !plain) continue;
      const auto box = fixed_rect(double(scale) * q.bounds.x, double(scale) * q.bounds.y,
                                  double(scale) * q.bounds.width, double(scale) * q.bounds.height);
      if (box && box->x0 <= int64_t(l) * 256 && box->y0 <= int64_t(t) * 256 && box->x1 >= int64_t(r) * 256 &&
          box->y1 >= int64_t(b) * 256 && solid.pixel(*c) >> 24 == 255)
        return true;
    }
  }
  return false;
}

}  // namespace soft_detail

void SoftRenderer::draw_frame(PixelView pixels, float scale, std::span<const Rectangle> damage,
                              Color background, std::span<const Layer> layers) {
  using namespace soft_detail;  // NOLINT: local
  stats_ = {};
  impl_->frame++;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels.data, CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.stride);
  cairo_t* cr = cairo_create(surface);
  const Transformation S = Transformation::scale(scale);
  Frame f{cr, surface, pixels, scale, *impl_, stats_, {}, {}};
  for (const Rectangle& d : damage) {
    // Whole pixels only: along a fractional edge the background would be
    // refilled whole but the content drawn over it only in part, leaving a
    // faint line that a whole redraw does not have.
    const Rectangle p = d.scaled(scale);
    const float x0 = std::floor(p.x), y0 = std::floor(p.y);
    f.damage = Rectangle{x0, y0, std::ceil(p.x + p.width) - x0, std::ceil(p.y + p.height) - y0};
    // The background replaces what was there: a plain store of its pixel.
    // Damage lies on whole pixels (above).
    if (std::fabs(f.damage.x) < 1e7f && std::fabs(f.damage.y) < 1e7f && std::fabs(f.damage.right()) < 1e7f &&
        std::fabs(f.damage.bottom()) < 1e7f) {
      const int left = std::max(int(f.damage.x), 0), right = std::min(int(f.damage.right()), pixels.width);
      const int top = std::max(int(f.damage.y), 0), bottom = std::min(int(f.damage.bottom()), pixels.height);
      if (!opaque_quad_covers(layers, scale, left, top, right, bottom, impl_->solid)) {
        f.begin_direct();
        store_solid(pixels, left, top, right, bottom, impl_->solid.pixel(background));
      }
    } else {
      f.begin_cairo();
      cairo_reset_clip(f.cr);
      cairo_identity_matrix(f.cr);
      cairo_rectangle(f.cr, f.damage.x, f.damage.y, f.damage.width, f.damage.height);
      cairo_set_operator(f.cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_antialias(f.cr, CAIRO_ANTIALIAS_NONE);
      set_color(f.cr, background);
      cairo_fill(f.cr);
      cairo_set_operator(f.cr, CAIRO_OPERATOR_OVER);
      cairo_set_antialias(f.cr, CAIRO_ANTIALIAS_DEFAULT);
    }
    for (const Layer& layer : layers) {
      auto clip = f.damage.intersection(layer.bounds.scaled(scale));
      if (!clip) {
        // Shadows reach past their layer: damage beside the layer still shows them.
        f.clip = Rectangle{f.damage.x, f.damage.y, 0, 0};
        for (const QuadEntry& q : layer.quads)
          if (q.quad.shadow.color.a > 0) draw_quad(f, q);
        continue;
      }
      f.clip = *clip;
      for (const QuadEntry& q : layer.quads) draw_quad(f, q);
      for (const auto& item : layer.primitives) {
        const Transformation t = S * item.transformation;
        Rectangle group_clip = f.clip;
        if (item.kind != LayerItem<Primitive>::Kind::Live) {
          auto cut = item.transformation.apply(item.clip_bounds).scaled(scale).intersection(f.clip);
          if (!cut) continue;
          group_clip = *cut;
        }
        const Rectangle layer_clip = f.clip;
        f.clip = group_clip;
        f.clip_to(group_clip);
        const std::vector<Primitive>& items = item.items();
        size_t no_run_before = 0, ahead = 0;
        for (size_t i = 0; i < items.size();) {
          prefetch_paths(items, ahead, i + kPathsAhead);
          if (i >= no_run_before)
            if (const size_t drawn = draw_rect_run(f, items, i, t, no_run_before, ahead)) {
              i += drawn;
              continue;
            }
          draw_primitive(f, items[i++], t);
        }
        f.clip = layer_clip;
      }
      if (!layer.text.empty()) {
        f.begin_direct();
        for (const auto& item : layer.text) {
          Rectangle text_clip = f.clip;
          if (item.kind !=
              LayerItem<TextItem>::Kind::Live) {  // a canvas's labels stay inside the canvas
            auto cut =
                item.transformation.apply(item.clip_bounds).scaled(scale).intersection(f.clip);
            if (!cut) continue;
            text_clip = *cut;
          }
          for (const TextItem& t : item.items())
            draw_text_item(f.pixels, text_clip, scale, S * item.transformation, t, impl_->glyphs,
                           impl_->text_cache, stats_);
        }
      }
    }
  }
  f.begin_cairo();
  cairo_destroy(f.cr);
  cairo_surface_destroy(surface);
  impl_->text_cache.trim();
  impl_->glyphs.trim();
  if (impl_->frame % 60 == 0) impl_->coverage.trim(impl_->frame, 300), impl_->runs.trim(impl_->frame, 300);
  // Shadows not drawn for a while leave the cache.
  if (impl_->frame % 300 == 0)
    std::erase_if(impl_->shadows, [&](auto& e) {
      if (impl_->frame - e.second.last_frame < 300) return false;
      cairo_surface_destroy(e.second.surface);
      return true;
    });
}

}  // namespace kova::ui
