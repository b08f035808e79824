#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#include "toolkit/soft/pixel_fill.h"
#include "toolkit/soft/soft_internal.h"
#include "toolkit/text/font_system.h"
#include "toolkit/text/text_item_draw.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

namespace soft_text_detail {

uint32_t channel8(float v) { return uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

uint32_t premultiply(uint32_t c, uint32_t a) {
  return a == 255 ? c : (c * a + 128 + ((c * a + 128) >> 8)) >> 8;
}

// Source-over of a premultiplied glyph image at (x, y), cut to `clip`.
void blend(PixelView px, const GlyphEntry& g, int x, int y, uint32_t opacity,
           const Rectangle& clip) {
  const int cx0 = std::max(0, int(std::lround(clip.x))),
            cy0 = std::max(0, int(std::lround(clip.y)));
  const int cx1 = std::min(px.width, int(std::lround(clip.right())));
  const int cy1 = std::min(px.height, int(std::lround(clip.bottom())));
  const int x0 = std::max(x, cx0), x1 = std::min(x + g.width, cx1);
  const int y0 = std::max(y, cy0), y1 = std::min(y + g.height, cy1);
  if (x1 <= x0) return;
  for (int yy = y0; yy < y1; ++yy) {
    auto* dst = reinterpret_cast<uint32_t*>(px.data + size_t(yy) * size_t(px.stride));
    const uint32_t* src = &g.pixels[size_t(yy - y) * size_t(g.width)];
    blend_glyph_run(dst + x0, src + (x0 - x), size_t(x1 - x0), opacity);
  }
}

}  // namespace soft_text_detail

void blend_glyph_run(uint32_t* dst, const uint32_t* src, size_t n, uint32_t opacity) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Pixels4 s;
    std::memcpy(&s, src + i, sizeof s);
    const Pixels4 clear = Pixels4(s == 0);
    if ((clear[0] & clear[1] & clear[2] & clear[3]) != 0) continue;
    if (opacity != 255) s = glyph_scaled(s, opacity);
    Pixels4 d;
    std::memcpy(&d, dst + i, sizeof d);
    const Pixels4 sa = s >> 24;
    const Pixels4 opaque = Pixels4(sa == 255);
    Pixels4 out = glyph_over(s, d, Pixels4(255 - sa));
    out = (out & ~opaque) | (s & opaque);
    out = (out & ~clear) | (d & clear);
    std::memcpy(dst + i, &out, sizeof out);
  }
  for (; i < n; ++i) {
    uint32_t s = src[i];
    if (s == 0) continue;
    if (opacity != 255) s = glyph_scaled(s, opacity);
    const uint32_t sa = s >> 24;
    dst[i] = sa == 255 ? s : glyph_over(s, dst[i], 255 - sa);
  }
}

namespace soft_text_detail {

void draw_buffer(PixelView px, const ShapedBuffer& buf, Rectangle bounds, Color color, Horizontal h,
                 Vertical v, const Rectangle& clip, const Transformation& t, GlyphCache& glyphs,
                 SoftStats& stats) {
  const Color c = substitute_color(color);
  const Rectangle b = aligned_text_box(t.apply(bounds), h, v);
  const float s = t.scale_factor();
  const uint32_t opacity = channel8(c.a);
  if (opacity == 0) return;
  for_each_placed_glyph(buf, b, s, clip, [&](const PlacedGlyph& p) {
    const ShapedGlyph& g = p.glyph;
    const GlyphKey key{g.face, p.subpixel, g.glyph_id, std::bit_cast<uint32_t>(p.pixel_size),
                       channel8(c.r) << 16 | channel8(c.g) << 8 | channel8(c.b)};
    const GlyphEntry* e = glyphs.get(key, p.pixel_size, c, stats);
    if (!e) return;
    stats.glyphs++;
    blend(px, *e, p.x + e->left, p.y - e->top, opacity, clip);
  });
}

}  // namespace soft_text_detail

const GlyphEntry* GlyphCache::get(const GlyphKey& key, float pixel_size, Color color,
                                  SoftStats& stats) {
  auto [it, fresh] = entries_.try_emplace(key);
  if (it->second.period != period_) it->second.period = period_, ++used_in_period_;
  if (fresh) {
    stats.glyph_rasterised++;
    auto img = FontSystem::instance().rasterize(key.face, key.glyph, pixel_size,
                                                float(key.subpixel) / 4.0f);
    if (img && img->width > 0 && img->height > 0) {
      GlyphEntry e;
      e.left = img->left, e.top = img->top, e.width = img->width, e.height = img->height;
      e.pixels.resize(size_t(e.width) * size_t(e.height));
      using soft_text_detail::premultiply;
      const uint32_t r = soft_text_detail::channel8(color.r),
                     g = soft_text_detail::channel8(color.g),
                     b = soft_text_detail::channel8(color.b);
      for (size_t i = 0; i < e.pixels.size(); ++i) {
        if (img->format == GlyphImage::Format::Coverage) {
          const uint32_t a = img->pixels[i];
          e.pixels[i] =
              a << 24 | premultiply(r, a) << 16 | premultiply(g, a) << 8 | premultiply(b, a);
        } else {
          const uint8_t* p = &img->pixels[i * 4];
          const uint32_t a = p[3];
          e.pixels[i] = a << 24 | premultiply(p[0], a) << 16 | premultiply(p[1], a) << 8 |
                        premultiply(p[2], a);
        }
      }
      it->second.entry = std::move(e);
    }
  }
  return it->second.entry ? &*it->second.entry : nullptr;
}

void GlyphCache::trim() {
  if (counter_ > 300 || used_in_period_ >= 16384) {
    std::erase_if(entries_, [&](const auto& e) { return e.second.period != period_; });
    ++period_;
    used_in_period_ = 0;
    if (entries_.bucket_count() > 16384 && entries_.size() <= 16384) entries_.rehash(16384);
    counter_ = 0;
  } else {
    ++counter_;
  }
}

void draw_text_item(PixelView px, const Rectangle& clip, float scale, const Transformation& t,
                    const TextItem& item, GlyphCache& glyphs, TextCache& text_cache,
                    SoftStats& stats) {
  (void)scale;
  const bool drew = draw_text_item_with(item, t, clip, text_cache, [&](const TextItemDraw& d) {
    soft_text_detail::draw_buffer(px, d.buffer, d.bounds, d.color, d.horizontal, d.vertical,
                                  d.visible, d.t, glyphs, stats);
  });
  if (drew) stats.text_items++;
}

}  // namespace kova::ui
