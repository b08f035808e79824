#include "toolkit/canvas/frame.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "toolkit/text/font_system_impl.h"
#include "toolkit/text/paragraph.h"

namespace kova::ui {

Affine Affine::then(const Affine& o) const {
  return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d, o.a * e + o.c * f + o.e,
          o.b * e + o.d * f + o.f};
}

LinearGradient linear_gradient(Point start, Point end) {
  LinearGradient g;
  g.start = start;
  g.end = end;
  return g;
}

LinearGradient& add_stop(LinearGradient& g, float offset, Color color) {
  if (!std::isfinite(offset) || offset < 0 || offset > 1) return g;
  // Binary search: filled slots by offset, empty slots after every offset.
  size_t lo = 0, hi = g.stops.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const auto& s = g.stops[mid];
    if (s && s->offset == offset) {
      g.stops[mid] = ColorStop{offset, color};
      return g;
    }
    if (s && s->offset < offset)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < g.stops.size()) {
    for (size_t k = g.stops.size() - 1; k > lo; --k) g.stops[k] = g.stops[k - 1];
    g.stops[lo] = ColorStop{offset, color};
  }
  return g;
}

namespace frame_detail {

// Primitive lists handed back when the renderer lets go of a frame's
// geometry, so the next frame records into room already made (a chart
// records thousands of shapes each frame). A few lists of moderate size are
// kept, and the command lists of their short paths; the lock covers
// geometry released on another thread.
class PrimitiveLists {
 public:
  static PrimitiveLists& shared() {
    static auto* lists = new PrimitiveLists;  // never destroyed: geometry may outlive static teardown
    return *lists;
  }
  std::vector<Primitive> take() {
    std::lock_guard hold(lock_);
    if (free_.empty()) return {};
    std::vector<Primitive> v = std::move(free_.back());
    free_.pop_back();
    return v;
  }
  void give(std::vector<Primitive>&& v) {
    {
      std::lock_guard hold(lock_);
      for (Primitive& p : v) {
        if (commands_.size() >= kMaxCommandLists) break;
        std::vector<PathCommand>* c = nullptr;
        if (auto* fill = std::get_if<primitive::Fill>(&p)) c = &fill->path.commands;
        if (auto* stroke = std::get_if<primitive::Stroke>(&p)) c = &stroke->path.commands;
        if (c && c->capacity() >= 4 && c->capacity() <= kMaxCommands) commands_.push_back(std::move(*c));
      }
    }
    v.clear();
    if (v.capacity() < 256 || v.capacity() > (1u << 14)) return;  // at most a few MB each
    std::lock_guard hold(lock_);
    if (free_.size() < 4) free_.push_back(std::move(v));
  }

  // Up to `n` spare command lists (their contents are stale).
  void take_commands(std::vector<std::vector<PathCommand>>& into, size_t n) {
    std::lock_guard hold(lock_);
    for (; n > 0 && !commands_.empty(); --n) {
      into.push_back(std::move(commands_.back()));
      commands_.pop_back();
    }
  }

 private:
  // At most 8,192 lists of 16 commands: a few MB.
  static constexpr size_t kMaxCommandLists = 8192, kMaxCommands = 16;
  std::mutex lock_;
  std::vector<std::vector<Primitive>> free_;
  std::vector<std::vector<PathCommand>> commands_;
};

// The recorded list as shared geometry: a list with much more room than it
// uses moves into one of its own size and goes back at once; otherwise it
// goes back when the last holder lets go.
std::shared_ptr<const std::vector<Primitive>> share_primitives(std::vector<Primitive>&& v) {
  if (v.capacity() > 4 * v.size() + 64) {
    auto fitted = std::make_shared<std::vector<Primitive>>();
    fitted->reserve(v.size());
    for (Primitive& p : v) fitted->push_back(std::move(p));
    PrimitiveLists::shared().give(std::move(v));
    return fitted;
  }
  return std::shared_ptr<const std::vector<Primitive>>(new std::vector<Primitive>(std::move(v)),
                                                         [](const std::vector<Primitive>* p) {
                                                           auto* owned = const_cast<std::vector<Primitive>*>(p);
                                                           PrimitiveLists::shared().give(std::move(*owned));
                                                           delete owned;
                                                         });
}

}  // namespace frame_detail

Frame::Frame(const Renderer& renderer, Size size)
    : renderer_(&renderer), size_(size), primitives_(frame_detail::PrimitiveLists::shared().take()) {}

namespace frame_detail {

// An empty command list: a spare one of released paths when there is one,
// taken from the shared ones a batch at a time (per-thread scratch).
std::vector<PathCommand> command_list() {
  thread_local std::vector<std::vector<PathCommand>> spare;
  if (spare.empty()) PrimitiveLists::shared().take_commands(spare, 256);
  if (spare.empty()) return {};
  std::vector<PathCommand> c = std::move(spare.back());
  spare.pop_back();
  // A spare list's room is seldom still cached: asked for two lists ahead,
  // it is by the time it is written (a rectangle's five commands).
  if (const size_t ahead = std::min<size_t>(spare.size(), 2)) {
    const std::vector<PathCommand>& next = spare[spare.size() - ahead];
    const auto* at = reinterpret_cast<const char*>(next.data());
    for (size_t b = 0; b < std::min<size_t>(next.capacity(), 5) * sizeof(PathCommand); b += 64) __builtin_prefetch(at + b, 1);
  }
  return c;
}

}  // namespace frame_detail

Path Frame::transformed(const Path& p) const {
  if (transform_.is_identity()) {
    // A copy into a spare list where one will do.
    Path out;
    if (p.commands.size() <= 16) {
      out.commands = frame_detail::command_list();
      out.commands.assign(p.commands.begin(), p.commands.end());
    } else {
      out.commands = p.commands;
    }
    out.left = p.left, out.top = p.top, out.right = p.right, out.bottom = p.bottom;
    return out;
  }
  Path out;
  for (const auto& c : p.commands) {
    switch (c.kind) {
      case PathCommand::Kind::MoveTo: out.move_to(transform_.apply(c.points[0])); break;
      case PathCommand::Kind::LineTo: out.line_to(transform_.apply(c.points[0])); break;
      case PathCommand::Kind::QuadTo: out.quad_to(transform_.apply(c.points[0]), transform_.apply(c.points[1])); break;
      case PathCommand::Kind::CubicTo:
        out.cubic_to(transform_.apply(c.points[0]), transform_.apply(c.points[1]), transform_.apply(c.points[2]));
        break;
      case PathCommand::Kind::Close: out.close(); break;
    }
  }
  return out;
}

namespace frame_detail {
PathStyle transform_style(const PathStyle& s, const Affine& t) {
  // Built from the colour alone: copying the whole style copies the room a gradient takes.
  if (const Color* c = std::get_if<Color>(&s)) return *c;
  if (auto* g = std::get_if<LinearGradient>(&s)) {
    LinearGradient out = *g;
    out.start = t.apply(g->start);
    out.end = t.apply(g->end);
    return out;
  }
  return s;
}

// A fill appended in place, its style set on the new entry: a style is as
// large as a gradient, and a plain colour moved as a whole style copies all
// of that room (thousands of rectangles a frame).
void push_fill(std::vector<Primitive>& out, Path&& path, const PathStyle& style, const Affine& t) {
  auto& fill = std::get<primitive::Fill>(out.emplace_back(std::in_place_type<primitive::Fill>));
  fill.path = std::move(path);
  if (const Color* c = std::get_if<Color>(&style))
    fill.style = *c;
  else
    fill.style = transform_style(style, t);
}
}  // namespace frame_detail

void Frame::fill(const Path& path, const CanvasFill& fill) {
  frame_detail::push_fill(primitives_, transformed(path), fill, transform_);
}

void Frame::fill(Path&& path, const CanvasFill& fill) {
  if (!transform_.is_identity()) return this->fill(static_cast<const Path&>(path), fill);
  frame_detail::push_fill(primitives_, std::move(path), fill, transform_);
}

void Frame::fill_rectangle(Point top_left, Size size, const CanvasFill& f) {
  // Into a spare command list: charts fill thousands of rectangles a frame.
  Path p;
  p.commands = frame_detail::command_list();
  p.commands.clear();
  p.rectangle(Rectangle::at(top_left, size));
  if (!transform_.is_identity()) p = transformed(p);
  frame_detail::push_fill(primitives_, std::move(p), f, transform_);
}

void Frame::stroke(const Path& path, const CanvasStroke& s) {
  StrokeSettings settings;
  const float k = std::sqrt(std::fabs(transform_.a * transform_.d - transform_.b * transform_.c));
  settings.width = s.width * k;
  settings.cap = s.cap;
  settings.join = s.join;
  for (float d : s.dash) settings.dash.push_back(d * k);
  settings.dash_offset = s.dash_offset * k;
  primitives_.push_back(
      primitive::Stroke{transformed(path), frame_detail::transform_style(s.style, transform_), std::move(settings)});
}

namespace frame_detail {

struct OutlineSink {
  Path* path;
  Point origin;
  Point map(const FT_Vector* v) const { return {origin.x + float(v->x) / 64.0f, origin.y - float(v->y) / 64.0f}; }
};
int outline_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (!s->path->commands.empty()) s->path->close();
  s->path->move_to(s->map(to));
  return 0;
}
int outline_line(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path->line_to(s->map(to));
  return 0;
}
int outline_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path->quad_to(s->map(c), s->map(to));
  return 0;
}
int outline_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->path->cubic_to(s->map(c1), s->map(c2), s->map(to));
  return 0;
}

}  // namespace frame_detail

void Frame::fill_text(const CanvasText& t) {
  const Affine& m = transform_;
  // Text keeps the text pipeline under a translation and an equal, non-zero scale.
  const bool uniform = m.b == 0 && m.c == 0 && std::fabs(m.a) == std::fabs(m.d) && m.a != 0;
  if (uniform) {
    const float s = std::fabs(m.a);
    GeometryText item;
    item.run.content = t.content;
    item.run.size = t.size * s;
    const float lh = t.line_height.kind == LineHeight::Kind::Absolute ? t.line_height.value * s
                                                                      : t.line_height.value * t.size * s;
    item.run.line_height = LineHeight::absolute(lh);
    item.run.font = t.font;
    item.run.horizontal = t.horizontal;
    item.run.vertical = t.vertical;
    item.run.shaping = t.shaping;
    item.run.bounds = {kCanvasTextBox, kCanvasTextBox};
    item.run.wrapping = Wrapping::None;
    item.position = m.apply(t.position);
    item.color = t.color;
    texts_.push_back(std::move(item));
    return;
  }
  // Rotated, skewed or unevenly scaled: the glyphs become filled outlines.
  const float lh = t.line_height.to_absolute(t.size);
  auto buffer = shape_text(t.content, t.font, t.size, lh, {kInfinity, kInfinity}, Horizontal::Left);
  float w = 0;
  for (const auto& l : buffer->lines) w = std::max(w, l.width);
  float sx = t.position.x, sy = t.position.y;
  if (t.horizontal == Horizontal::Center) sx -= w / 2;
  if (t.horizontal == Horizontal::Right) sx -= w;
  if (t.vertical == Vertical::Center) sy -= lh / 2;
  if (t.vertical == Vertical::Bottom) sy -= lh;
  auto& fs = FontSystem::instance();
  std::unique_lock lock(fs.lock());
  auto& impl = fs.impl();
  for (const auto& line : buffer->lines) {
    for (const auto& g : line.glyphs) {
      if (g.face >= impl.faces.size()) continue;
      FT_Face face = impl.faces[g.face]->ft;
      if (!face) continue;
      FT_Set_Char_Size(face, 0, FT_F26Dot6(t.size * 64), 72, 72);
      if (FT_Load_Glyph(face, g.glyph_id, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
      if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;  // bitmap glyphs are not drawn this way
      Path path;
      frame_detail::OutlineSink sink{&path, {sx + g.x + g.x_offset * g.font_size, sy + g.y_offset * g.font_size + t.size}};
      FT_Outline_Funcs funcs{frame_detail::outline_move, frame_detail::outline_line, frame_detail::outline_conic,
                             frame_detail::outline_cubic, 0, 0};
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
      if (path.commands.empty()) continue;
      path.close();
      primitives_.push_back(primitive::Fill{transformed(path), t.color});
    }
  }
}

void Frame::translate(Vector v) { transform_ = Affine{1, 0, 0, 1, v.x, v.y}.then(transform_); }
void Frame::rotate(float r) {
  const float c = std::cos(r), s = std::sin(r);
  transform_ = Affine{c, s, -s, c, 0, 0}.then(transform_);
}
void Frame::scale(float s) { scale_xy(s, s); }
void Frame::scale_xy(float sx, float sy) { transform_ = Affine{sx, 0, 0, sy, 0, 0}.then(transform_); }

void Frame::with_save(const std::function<void(Frame&)>& f) {
  saved_.push_back(transform_);
  f(*this);
  transform_ = saved_.back();
  saved_.pop_back();
}

namespace frame_detail {

Path map_path(const Path& p, const Affine& t) {
  Path out;
  for (const auto& c : p.commands) {
    switch (c.kind) {
      case PathCommand::Kind::MoveTo: out.move_to(t.apply(c.points[0])); break;
      case PathCommand::Kind::LineTo: out.line_to(t.apply(c.points[0])); break;
      case PathCommand::Kind::QuadTo: out.quad_to(t.apply(c.points[0]), t.apply(c.points[1])); break;
      case PathCommand::Kind::CubicTo: out.cubic_to(t.apply(c.points[0]), t.apply(c.points[1]), t.apply(c.points[2])); break;
      case PathCommand::Kind::Close: out.close(); break;
    }
  }
  return out;
}

Rectangle map_rect(const Rectangle& r, const Affine& t) {
  const Point c[] = {t.apply({r.x, r.y}), t.apply({r.right(), r.y}), t.apply({r.x, r.bottom()}),
                     t.apply({r.right(), r.bottom()})};
  float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
  for (const Point& p : c) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Moves a finished geometry (and the clipped parts inside it) under a transformation.
void place(Geometry& g, const Affine& t) {
  const float k = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
  auto prims = std::make_shared<std::vector<Primitive>>();
  if (g.primitives)
    for (const auto& p : *g.primitives) {
      if (auto* fl = std::get_if<primitive::Fill>(&p)) {
        prims->push_back(primitive::Fill{map_path(fl->path, t), transform_style(fl->style, t), fl->rule});
      } else if (auto* st = std::get_if<primitive::Stroke>(&p)) {
        StrokeSettings settings = st->settings;
        settings.width *= k;
        for (float& d : settings.dash) d *= k;
        settings.dash_offset *= k;
        prims->push_back(primitive::Stroke{map_path(st->path, t), transform_style(st->style, t), std::move(settings)});
      } else {
        prims->push_back(p);
      }
    }
  g.primitives = std::move(prims);
  for (auto& tx : g.texts) {
    tx.position = t.apply(tx.position);
    tx.run.size *= k;
    if (tx.run.line_height.kind == LineHeight::Kind::Absolute) tx.run.line_height.value *= k;
    if (std::isfinite(tx.clip.width) && std::isfinite(tx.clip.height)) tx.clip = map_rect(tx.clip, t);
  }
  g.clip = map_rect(g.clip, t);
  for (auto& nested : g.clipped) place(nested, t);
}

}  // namespace frame_detail

void Frame::with_clip(const Rectangle& rect, const std::function<void(Frame&)>& f) {
  Frame inner(*renderer_, rect.size());
  f(inner);
  Geometry g = std::move(inner).into_geometry();  // clipped to (0, 0, rect size)
  // The inner frame's origin goes to the rectangle's corner, under this frame's transformation.
  frame_detail::place(g, Affine{1, 0, 0, 1, rect.x, rect.y}.then(transform_));
  for (auto& tx : g.texts)
    if (tx.clip.width >= kNoCanvasClip.width / 2 || !std::isfinite(tx.clip.width) || !std::isfinite(tx.clip.height)) tx.clip = g.clip;
  clipped_.push_back(std::move(g));
}

Geometry Frame::into_geometry() && {
  Geometry g;
  g.primitives = frame_detail::share_primitives(std::move(primitives_));
  g.texts = std::move(texts_);
  g.clip = Rectangle{0, 0, size_.width, size_.height};
  g.clipped = std::move(clipped_);
  return g;
}

void draw_geometry(Renderer& renderer, const Geometry& g) {
  if (g.primitives && !g.primitives->empty()) renderer.draw_cached(g.primitives, g.clip);
  for (const auto& t : g.texts) renderer.fill_text(t.run, t.position, t.color, t.clip);
  for (const auto& c : g.clipped) draw_geometry(renderer, c);
}

Geometry GeometryCache::draw(const Renderer& renderer, Size size, const std::function<void(Frame&)>& build) {
  if (cached_ && cached_->first == size) return cached_->second;
  Frame f(renderer, size);
  build(f);
  Geometry g = std::move(f).into_geometry();
  cached_ = {size, g};
  return g;
}

}  // namespace kova::ui
