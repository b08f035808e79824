#pragma once
// Resolving a recorded text item into a shaped buffer, its box, colour and the
// part of it that shows. Shared by the software and GPU renderers so both place
// text alike.

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "toolkit/graphics/layer.h"
#include "toolkit/text/font_system.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/text/text_cache.h"

namespace kova::ui {

// A text box moved so that its position is the anchor its alignment names.
inline Rectangle aligned_text_box(Rectangle b, Horizontal h, Vertical v) {
  if (h == Horizontal::Center) b.x -= b.width / 2;
  if (h == Horizontal::Right) b.x -= b.width;
  if (v == Vertical::Center) b.y -= b.height / 2;
  if (v == Vertical::Bottom) b.y -= b.height;
  return b;
}

// One glyph of a shaped buffer at its place in physical pixels: the pen
// position rounded (x down, y to nearest), the quarter-pixel bin of x, and the
// size the glyph is drawn at.
struct PlacedGlyph {
  const ShapedGlyph& glyph;
  float pixel_size;
  uint8_t subpixel;  // 0-3: quarters of a pixel right of `x`
  int x, y;
};

// Calls place(const PlacedGlyph&) for each glyph of `buf`, laid out in `box`
// (physical pixels, already aligned) at `scale`, that may show inside `clip`.
// Glyphs wholly outside it, and positions that are not finite or beyond any
// buffer, are skipped before they are rasterised. Both renderers place glyphs
// through this one loop, so text lands on the same pixels in either.
template <class Place>
void for_each_placed_glyph(const ShapedBuffer& buf, const Rectangle& box, float scale, const Rectangle& clip,
                           Place&& place) {
  for (const ShapedLine& line : buf.lines) {
    if (line.top >= buf.size.height && line.top > 0) break;
    for (const ShapedGlyph& g : line.glyphs) {
      const float gx = box.x + (g.x + g.x_offset * g.font_size) * scale;
      const float gy = box.y + (g.y - g.y_offset * g.font_size) * scale;
      const float pixel_size = g.font_size * scale;
      const float fx = std::floor(gx), fy = std::round(gy);
      if (!(std::fabs(fx) < 1e9f && std::fabs(fy) < 1e9f) || fx > clip.right() + 1 ||
          fx + pixel_size * 2 < clip.x || fy - pixel_size * 1.5f > clip.bottom() || fy + pixel_size < clip.y)
        continue;
      const uint8_t bin = uint8_t(std::min(3.0f, std::floor((gx - fx) * 4)));
      place(PlacedGlyph{g, pixel_size, bin, int(fx), int(fy)});
    }
  }
}

// One text item ready to draw: `bounds` in the item's own space under `t`,
// `visible` in physical pixels (the layer clip cut by the item's clip).
struct TextItemDraw {
  const ShapedBuffer& buffer;
  Rectangle bounds;
  Color color;
  Horizontal horizontal;
  Vertical vertical;
  Rectangle visible;
  const Transformation& t;
};

// Calls draw(const TextItemDraw&) for `item` under `t` when any of it falls in
// `clip`, holding the font system's lock while it draws. Returns whether it drew.
template <class Draw>
bool draw_text_item_with(const TextItem& item, const Transformation& t, const Rectangle& clip,
                         TextCache& text_cache, Draw&& draw) {
  auto& fs = FontSystem::instance();
  if (auto* p = std::get_if<text_item::Paragraph>(&item)) {
    auto buf = p->buffer.lock();
    if (!buf) return false;
    const Transformation tt = t * p->transformation;
    const Rectangle phys = aligned_text_box(tt.apply(Rectangle::at(p->position, p->min_bounds)),
                                            p->horizontal, p->vertical);
    if (!phys.intersection(clip)) return false;
    // The paragraph's own clip is honoured by cutting the visible rectangle.
    auto visible = tt.apply(p->clip).intersection(clip);
    if (!visible) return false;
    std::unique_lock lk(fs.lock());
    draw(TextItemDraw{*buf, Rectangle::at(p->position, p->min_bounds), p->color, p->horizontal,
                      p->vertical, *visible, tt});
    return true;
  }
  if (auto* c = std::get_if<text_item::Cached>(&item)) {
    const Rectangle phys = aligned_text_box(t.apply(c->bounds), c->horizontal, c->vertical);
    auto visible = t.apply(c->clip).intersection(clip);
    if (!visible || !phys.intersection(*visible)) return false;
    std::unique_lock lk(fs.lock());
    TextCacheKey key{c->content, c->size, c->line_height, c->font, c->bounds.size(), c->shaping};
    const TextCacheEntry* e = text_cache.allocate(key).second;
    draw(TextItemDraw{*e->buffer, Rectangle::at(c->bounds.position(), e->min_bounds), c->color,
                      c->horizontal, c->vertical, *visible, t});
    return true;
  }
  if (auto* r = std::get_if<text_item::Raw>(&item)) {
    auto buf = r->buffer.lock();
    if (!buf) return false;
    const Transformation tt = t * r->transformation;
    auto visible = tt.apply(r->clip).intersection(clip);
    if (!visible) return false;
    std::unique_lock lk(fs.lock());
    draw(TextItemDraw{*buf, Rectangle::at(r->position, buf->measure()), r->color, Horizontal::Left,
                      Vertical::Top, *visible, tt});
    return true;
  }
  return false;
}

}  // namespace kova::ui
