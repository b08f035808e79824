#include "toolkit/controls/scroll_core.h"

#include <cfloat>
#include <cmath>

#include "toolkit/controls/button.h"

namespace kova::ui {
namespace scroll_core_detail {

float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

bool close_enough(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::fabs(a - b) <= std::ldexp(1.0f, -23);
}

// Drag fraction for a cursor coordinate along one bar.
float drag_fraction(const ScrollbarGeometry& g, bool vertical, float cursor, float grab) {
  if (!g.scroller) return 0;
  const float rail_start = vertical ? g.rail.y : g.rail.x;
  const float rail_len = vertical ? g.rail.height : g.rail.width;
  const float len = vertical ? g.scroller->height : g.scroller->width;
  float p = (cursor - rail_start - len * grab) / (rail_len - len);
  if (g.anchor == ScrollAnchor::End) p = 1 - p;
  return p;
}

float grab_point(const ScrollbarGeometry& g, bool vertical, Point c) {
  if (!g.scroller) return 0.5f;
  if (!g.scroller->contains(c)) return 0.5f;
  return vertical ? (c.y - g.scroller->y) / g.scroller->height : (c.x - g.scroller->x) / g.scroller->width;
}

void drag_to(ScrollState& s, bool vertical, float p, const Rectangle& b, const Rectangle& c) {
  const float r = clampf(p, 0, 1);
  if (vertical)
    s.offset_y = ScrollOffset::relative_fraction(r);
  else
    s.offset_x = ScrollOffset::relative_fraction(r);
  s.offset_x = ScrollOffset::absolute_px(s.offset_x.absolute(b.width, c.width));
  s.offset_y = ScrollOffset::absolute_px(s.offset_y.absolute(b.height, c.height));
}

Vector align_delta(const ScrollDirection& d, Vector v) {
  if (d.horizontal && d.horizontal->anchor == ScrollAnchor::End) v.x = -v.x;
  if (d.vertical && d.vertical->anchor == ScrollAnchor::End) v.y = -v.y;
  return v;
}

bool notify_viewport(ScrollState& s, const ScrollConfig& cfg, const Rectangle& b, const Rectangle& c,
                     const std::function<void(const ScrollViewport&)>& publish) {
  if (c.width <= b.width && c.height <= b.height) return false;
  ScrollViewport now{s.offset_x, s.offset_y, b, c};
  if (s.last_notified) {
    const auto& last = *s.last_notified;
    const Vector ra = last.relative_offset(), rb = now.relative_offset();
    const Vector aa = last.absolute_offset(), ab = now.absolute_offset();
    if (last.bounds == b && last.content_bounds == c && close_enough(ra.x, rb.x) && close_enough(ra.y, rb.y) &&
        close_enough(aa.x, ab.x) && close_enough(aa.y, ab.y))
      return false;
  }
  s.last_notified = now;
  if (cfg.notifies) publish(now);
  return true;
}

bool notify_scroll(ScrollState& s, const ScrollConfig& cfg, const Rectangle& b, const Rectangle& c,
                   const std::function<void(const ScrollViewport&)>& publish) {
  const bool n = notify_viewport(s, cfg, b, c, publish);
  if (n) s.last_scrolled = ui_now();
  return n;
}

bool over(const std::optional<ScrollbarGeometry>& g, const Cursor& c) {
  return g && c.available && g->total_bounds.contains(c.position);
}

}  // namespace scroll_core_detail

Vector ScrollViewport::absolute_offset() const {
  return {offset_x.absolute(bounds.width, content_bounds.width),
          offset_y.absolute(bounds.height, content_bounds.height)};
}
Vector ScrollViewport::relative_offset() const {
  const Vector a = absolute_offset();
  return {a.x / (content_bounds.width - bounds.width), a.y / (content_bounds.height - bounds.height)};
}

void ScrollState::snap_to(float rx, float ry) {
  offset_x = ScrollOffset::relative_fraction(scroll_core_detail::clampf(rx, 0, 1));
  offset_y = ScrollOffset::relative_fraction(scroll_core_detail::clampf(ry, 0, 1));
}
void ScrollState::scroll_to(float ax, float ay) {
  offset_x = ScrollOffset::absolute_px(std::max(ax, 0.0f));
  offset_y = ScrollOffset::absolute_px(std::max(ay, 0.0f));
}
void ScrollState::scroll_by(Vector d, const Rectangle& b, const Rectangle& c) {
  if (b.height < c.height)
    offset_y = ScrollOffset::absolute_px(
        scroll_core_detail::clampf(offset_y.absolute(b.height, c.height) + d.y, 0, c.height - b.height));
  if (b.width < c.width)
    offset_x = ScrollOffset::absolute_px(
        scroll_core_detail::clampf(offset_x.absolute(b.width, c.width) + d.x, 0, c.width - b.width));
}
Vector ScrollState::translation(const ScrollDirection& d, const Rectangle& b, const Rectangle& c) const {
  auto axis = [](const std::optional<Scrollbar>& bar, const ScrollOffset& o, float bl, float cl) {
    if (!bar) return 0.0f;
    const float a = o.absolute(bl, cl);
    if (bar->anchor == ScrollAnchor::Start) return a;
    return std::max(std::max(cl - bl, 0.0f) - a, 0.0f);
  };
  return {axis(d.horizontal, offset_x, b.width, c.width), axis(d.vertical, offset_y, b.height, c.height)};
}

ScrollbarPair scrollbar_geometry(const ScrollState& s, const ScrollDirection& d, const Rectangle& b,
                                 const Rectangle& c) {
  ScrollbarPair out;
  const Vector t = s.translation(d, b, c);
  const bool show_v = d.vertical && (d.vertical->spacing || c.height > b.height);
  const bool show_h = d.horizontal && (d.horizontal->spacing || c.width > b.width);
  float v_total = 0;
  if (show_v) {
    const Scrollbar& v = *d.vertical;
    const float h_room = show_h ? std::max(d.horizontal->width, d.horizontal->scroller_width) + d.horizontal->margin : 0;
    const float T = std::max(v.width, v.scroller_width) + 2 * v.margin;
    v_total = T;
    ScrollbarGeometry g;
    g.anchor = v.anchor;
    const float h = std::max(b.height - h_room, 0.0f);
    g.total_bounds = {b.right() - T, b.y, T, h};
    g.rail = {b.right() - T / 2 - v.width / 2, b.y, v.width, h};
    const float ratio = b.height / c.height;
    if (ratio < 1) {
      const float len = std::max(g.rail.height * ratio, 2.0f);
      const float off = t.y * ratio * g.rail.height / b.height;
      g.scroller = Rectangle{b.right() - T / 2 - v.scroller_width / 2, std::max(g.rail.y + off, 0.0f), v.scroller_width, len};
    }
    out.vertical = g;
  }
  if (show_h) {
    const Scrollbar& hb = *d.horizontal;
    const float T = std::max(hb.width, hb.scroller_width) + 2 * hb.margin;
    ScrollbarGeometry g;
    g.anchor = hb.anchor;
    const float w = std::max(b.width - v_total, 0.0f);
    g.total_bounds = {b.x, b.bottom() - T, w, T};
    g.rail = {b.x, b.bottom() - T / 2 - hb.width / 2, w, hb.width};
    const float ratio = b.width / c.width;
    if (ratio < 1) {
      const float len = std::max(g.rail.width * ratio, 2.0f);
      const float off = t.x * ratio * g.rail.width / b.width;
      g.scroller = Rectangle{std::max(g.rail.x + off, 0.0f), b.bottom() - T / 2 - hb.scroller_width / 2, len, hb.scroller_width};
    }
    out.horizontal = g;
  }
  return out;
}

Cursor scroll_content_cursor(const ScrollState& s, const ScrollDirection& d, const Rectangle& b, const Rectangle& c,
                             const Cursor& cursor) {
  const ScrollbarPair bars = scrollbar_geometry(s, d, b, c);
  if (!cursor.is_over(b) || scroll_core_detail::over(bars.vertical, cursor) ||
      scroll_core_detail::over(bars.horizontal, cursor))
    return Cursor::unavailable();
  const Vector t = s.translation(d, b, c);
  return Cursor::at({cursor.position.x + t.x, cursor.position.y + t.y});
}

Rectangle scroll_content_viewport(const ScrollState& s, const ScrollDirection& d, const Rectangle& b,
                                  const Rectangle& c) {
  const Vector t = s.translation(d, b, c);
  return {b.x + t.x, b.y + t.y, b.width, b.height};
}

EventStatus scrollable_event(ScrollState& s, const ScrollConfig& cfg, const Event& event, const Rectangle& b,
                             const Rectangle& c, const Cursor& cursor,
                             const std::function<EventStatus(const Cursor&, const Rectangle&)>& deliver,
                             const std::function<void(const ScrollViewport&)>& publish) {
  using namespace scroll_core_detail;  // NOLINT: local helpers
  const ScrollDirection& d = cfg.direction;
  const ScrollbarPair bars = scrollbar_geometry(s, d, b, c);
  const bool over_v = over(bars.vertical, cursor), over_h = over(bars.horizontal, cursor);
  const bool is_press = is_left_press(event) || std::holds_alternative<event::FingerPressed>(event);
  const bool is_move =
      std::holds_alternative<event::CursorMoved>(event) || std::holds_alternative<event::FingerMoved>(event);

  // Key events carry the modifier keys too (the window loop reports them that way).
  if (auto* k = std::get_if<event::KeyPressed>(&event)) s.modifiers = k->modifiers;
  if (auto* k = std::get_if<event::KeyReleased>(&event)) s.modifiers = k->modifiers;

  // 1. Transaction end.
  if (s.last_scrolled) {
    const auto since = ui_now() - *s.last_scrolled;
    const bool button = std::holds_alternative<event::ButtonPressed>(event) ||
                        std::holds_alternative<event::ButtonReleased>(event) ||
                        std::holds_alternative<event::CursorLeft>(event);
    if (button || (std::holds_alternative<event::CursorMoved>(event) && since > std::chrono::milliseconds(100)) ||
        (!std::holds_alternative<event::CursorMoved>(event) && since > std::chrono::milliseconds(1500)))
      s.last_scrolled.reset();
  }

  // 2, 3. Scrollers.
  auto scroller_step = [&](bool vertical, std::optional<float>& grabbed, const std::optional<ScrollbarGeometry>& g,
                           bool over_bar) -> std::optional<EventStatus> {
    if (grabbed) {
      if (is_move && g) {
        if (!cursor.available) return EventStatus::Ignored;
        drag_to(s, vertical, drag_fraction(*g, vertical, vertical ? cursor.position.y : cursor.position.x, *grabbed), b, c);
        notify_scroll(s, cfg, b, c, publish);
        return EventStatus::Captured;
      }
    } else if (over_bar && is_press) {
      if (!cursor.available) return EventStatus::Ignored;
      if (g->scroller) {
        const float grab = grab_point(*g, vertical, cursor.position);
        drag_to(s, vertical, drag_fraction(*g, vertical, vertical ? cursor.position.y : cursor.position.x, grab), b, c);
        grabbed = grab;
        notify_scroll(s, cfg, b, c, publish);
      }
      return EventStatus::Captured;
    }
    return std::nullopt;
  };
  if (auto r = scroller_step(true, s.y_grabbed_at, bars.vertical, over_v)) return *r;
  if (auto r = scroller_step(false, s.x_grabbed_at, bars.horizontal, over_h)) return *r;

  // 4. The content.
  EventStatus content_status = EventStatus::Ignored;
  if (!(s.last_scrolled && is_wheel(event)))
    content_status = deliver(scroll_content_cursor(s, d, b, c, cursor), scroll_content_viewport(s, d, b, c));

  // 5.
  const auto* rel = std::get_if<event::ButtonReleased>(&event);
  if ((rel && rel->button == MouseButton::Left) || std::holds_alternative<event::FingerLifted>(event) ||
      std::holds_alternative<event::FingerLost>(event)) {
    s.touched_at.reset();
    s.x_grabbed_at.reset();
    s.y_grabbed_at.reset();
    return content_status;
  }
  if (content_status == EventStatus::Captured) return EventStatus::Captured;
  if (auto* m = std::get_if<event::ModifiersChanged>(&event)) {
    s.modifiers = m->modifiers;
    return EventStatus::Ignored;
  }
  if (auto* w = std::get_if<event::WheelScrolled>(&event)) {
    if (!cursor.is_over(b)) return EventStatus::Ignored;
    Vector delta;
    if (w->delta.unit == ScrollDelta::Unit::Lines) {
      bool vertical = d.kind == ScrollDirection::Kind::Vertical ||
                      (d.kind == ScrollDirection::Kind::Both && !s.modifiers.shift());
      const Vector movement = vertical ? Vector{w->delta.x, w->delta.y} : Vector{w->delta.y, w->delta.x};
      delta = {movement.x * -kScrollLinePixels, movement.y * -kScrollLinePixels};
    } else {
      delta = {-w->delta.x, -w->delta.y};
    }
    s.scroll_by(align_delta(d, delta), b, c);
    const bool notified = notify_scroll(s, cfg, b, c, publish);
    return notified || s.last_scrolled ? EventStatus::Captured : EventStatus::Ignored;
  }
  if (s.touched_at || (!over_v && !over_h)) {
    if (auto* f = std::get_if<event::FingerPressed>(&event)) {
      (void)f;
      if (!cursor.available) return EventStatus::Ignored;
      s.touched_at = cursor.position;
      return EventStatus::Captured;
    }
    if (std::holds_alternative<event::FingerMoved>(event) && s.touched_at) {
      if (!cursor.available) return EventStatus::Ignored;
      const Vector delta{s.touched_at->x - cursor.position.x, s.touched_at->y - cursor.position.y};
      s.scroll_by(align_delta(d, delta), b, c);
      s.touched_at = cursor.position;
      notify_scroll(s, cfg, b, c, publish);
      return EventStatus::Captured;
    }
  }
  if (std::holds_alternative<event::WindowRedrawRequested>(event)) {
    notify_viewport(s, cfg, b, c, publish);
    return EventStatus::Ignored;
  }
  return EventStatus::Ignored;
}

Interaction scrollable_interaction(const ScrollState& s, const ScrollDirection& d, const Rectangle& b,
                                   const Rectangle& c, const Cursor& cursor,
                                   const std::function<Interaction(const Cursor&, const Rectangle&)>& inner) {
  const ScrollbarPair bars = scrollbar_geometry(s, d, b, c);
  if (scroll_core_detail::over(bars.vertical, cursor) || scroll_core_detail::over(bars.horizontal, cursor) ||
      s.x_grabbed_at || s.y_grabbed_at)
    return Interaction::None;
  return inner(scroll_content_cursor(s, d, b, c, cursor), scroll_content_viewport(s, d, b, c));
}

namespace scroll_core_detail {
bool visible_color(Color c) { return !(c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0); }
void draw_scrollbar(Renderer& r, const ScrollbarGeometry& g, const RailStyle& st) {
  if (g.rail.width > 0 && g.rail.height > 0 &&
      (st.background || (visible_color(st.border.color) && st.border.width > 0)))
    r.fill_quad(Quad{g.rail, st.border, {}}, st.background.value_or(Background{kTransparent}));
  if (g.scroller && g.scroller->width > 0 && g.scroller->height > 0 &&
      (visible_color(st.scroller_color) || (visible_color(st.scroller_border.color) && st.scroller_border.width > 0)))
    r.fill_quad(Quad{*g.scroller, st.scroller_border, {}}, st.scroller_color);
}
}  // namespace scroll_core_detail

void scrollable_draw(const ScrollState& s, const ScrollDirection& d, const ScrollableClass& cls, Renderer& renderer,
                     const Theme& theme, const Rectangle& b, const Rectangle& c, const Cursor& cursor,
                     const Rectangle& viewport,
                     const std::function<void(Renderer&, const Cursor&, const Rectangle&)>& draw_content) {
  using namespace scroll_core_detail;  // NOLINT: local helpers
  auto visible = b.intersection(viewport);
  if (!visible) return;
  const ScrollbarPair bars = scrollbar_geometry(s, d, b, c);
  ScrollableStatusInfo status;
  if (s.x_grabbed_at || s.y_grabbed_at)
    status = {ScrollableStatus::Dragged, bool(s.x_grabbed_at), bool(s.y_grabbed_at)};
  else if (cursor.is_over(b))
    status = {ScrollableStatus::Hovered, over(bars.horizontal, cursor), over(bars.vertical, cursor)};
  const ScrollableStyle style = cls(theme, status);
  draw_container_background(renderer, style.container, b);
  const Cursor cc = scroll_content_cursor(s, d, b, c, cursor);
  const Rectangle cv = scroll_content_viewport(s, d, b, c);
  if (!bars.vertical && !bars.horizontal) {
    draw_content(renderer, cc, cv);
    return;
  }
  const Vector t = s.translation(d, b, c);
  renderer.with_layer(*visible, [&](Renderer& r) {
    r.with_translation({-t.x, -t.y}, [&](Renderer& r2) { draw_content(r2, cc, cv); });
  });
  const Rectangle bar_clip{visible->x, visible->y, std::min(visible->width + 2, viewport.width),
                           std::min(visible->height + 2, viewport.height)};
  renderer.with_layer(bar_clip, [&](Renderer& r) {
    if (bars.vertical) draw_scrollbar(r, *bars.vertical, style.vertical_rail);
    if (bars.horizontal) draw_scrollbar(r, *bars.horizontal, style.horizontal_rail);
    if (bars.vertical && bars.horizontal) {
      std::optional<Background> corner = style.gap ? style.gap : style.container.background;
      if (corner)
        r.fill_quad(Quad{Rectangle{bars.vertical->rail.x, bars.horizontal->rail.y, bars.vertical->rail.width,
                                   bars.horizontal->rail.height},
                         {}, {}},
                    *corner);
    }
  });
}

LayoutBox scrollable_layout(const ScrollDirection& d, Length width, Length height, const Limits& limits,
                            const std::function<LayoutBox(const Limits&)>& layout_content) {
  Padding inset(0);
  if (d.kind == ScrollDirection::Kind::Vertical && d.vertical && d.vertical->spacing)
    inset.right = d.vertical->width + 2 * d.vertical->margin + *d.vertical->spacing;
  if (d.kind == ScrollDirection::Kind::Horizontal && d.horizontal && d.horizontal->spacing)
    inset.bottom = d.horizontal->width + 2 * d.horizontal->margin + *d.horizontal->spacing;
  return padded_layout(limits, width, height, inset, [&](const Limits& shrunk) {
    Limits l = shrunk;
    l.max.width = d.horizontal ? kInfinity : shrunk.max.width;
    l.max.height = d.vertical ? FLT_MAX : shrunk.max.height;
    return layout_content(l);
  });
}

ScrollableStyle default_scrollable_style(const Theme& theme, ScrollableStatusInfo status) {
  const auto p = extended_palette(theme);
  RailStyle rail{Background{p.background.weak.color}, Border{kTransparent, 0, Radius(2)}, p.background.strong.color,
                 Border{kTransparent, 0, Radius(2)}};
  ScrollableStyle s{ContainerStyle{}, rail, rail, std::nullopt};
  if (status.status == ScrollableStatus::Hovered) {
    if (status.horizontal) s.horizontal_rail.scroller_color = p.primary.strong.color;
    if (status.vertical) s.vertical_rail.scroller_color = p.primary.strong.color;
  } else if (status.status == ScrollableStatus::Dragged) {
    if (status.horizontal) s.horizontal_rail.scroller_color = p.primary.base.color;
    if (status.vertical) s.vertical_rail.scroller_color = p.primary.base.color;
  }
  return s;
}

}  // namespace kova::ui
