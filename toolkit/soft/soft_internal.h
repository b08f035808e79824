#pragma once
// Inside the software renderer: the glyph cache and text drawing.

#include <unordered_map>

#include "toolkit/soft/soft_renderer.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/text/text_cache.h"

namespace kova::ui {

// Glyph blending sums, two channels of a pixel (0 and 2, or 1 and 3) at a
// time in 16-bit lanes; on one pixel or, lane by lane, on a vector of four.
// x / 255 rounded down for lanes below 65535.
template <class T>
constexpr T div255_pairs(T x) {
  return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// A glyph pixel at an opacity: each channel times opacity / 255, rounded down.
template <class T>
constexpr T glyph_scaled(T s, uint32_t opacity) {
  return div255_pairs(T((s & 0x00FF00FFu) * opacity)) | div255_pairs(T(((s >> 8) & 0x00FF00FFu) * opacity)) << 8;
}

// A glyph pixel laid over d: each channel s + d × inv / 255 (rounded to
// nearest), at most 255.
template <class T, class Inv>
constexpr T glyph_over(T s, T d, Inv inv) {
  const auto half = [&](T sp, T dp) {
    T v = sp + div255_pairs(T(dp * inv + 0x007F007Fu));
    v |= 0x01000100u - ((v >> 8) & 0x00010001u);  // a lane past 255 keeps 255
    return T(v & 0x00FF00FFu);
  };
  return half(s & 0x00FF00FFu, d & 0x00FF00FFu) | half((s >> 8) & 0x00FF00FFu, (d >> 8) & 0x00FF00FFu) << 8;
}

// Lays n premultiplied glyph pixels at an opacity (0-255) over `dst`: a
// transparent one leaves its pixel, an opaque one replaces it, others blend
// by `glyph_over`. Four at a time, each lane as the single pixel's sums.
void blend_glyph_run(uint32_t* dst, const uint32_t* src, size_t n, uint32_t opacity);

struct GlyphKey {
  uint16_t face = 0;
  uint8_t subpixel = 0;  // quarter pixels
  uint32_t glyph = 0;
  uint32_t size_bits = 0;  // the pixel size's float bits
  uint32_t color = 0;      // 8-bit red, green, blue
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    uint64_t h = k.face;
    h = h * 1000003u ^ k.subpixel;
    h = h * 1000003u ^ k.glyph;
    h = h * 1000003u ^ k.size_bits;
    h = h * 1000003u ^ k.color;
    return size_t(h ^ (h >> 29));
  }
};

struct GlyphEntry {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint32_t> pixels;  // premultiplied, bytes blue, green, red, alpha
};

// Rasterised glyphs per colour, trimmed every 302nd frame or at 16,384 keys
// used since the last trim: a trim drops the glyphs not used since the one
// before.
class GlyphCache {
 public:
  // Caller holds the font system's write lock. None when the glyph has no image.
  const GlyphEntry* get(const GlyphKey& key, float pixel_size, Color color, SoftStats& stats);
  void trim();
  size_t size() const { return entries_.size(); }

 private:
  struct Slot {
    std::optional<GlyphEntry> entry;
    uint32_t period = 0;  // the trim period it was last used in
  };
  std::unordered_map<GlyphKey, Slot, GlyphKeyHash> entries_;
  uint32_t period_ = 1;
  size_t used_in_period_ = 0;  // distinct keys
  uint32_t counter_ = 0;
};

// Draws one text item; `clip` is the layer's clip in physical pixels.
void draw_text_item(PixelView pixels, const Rectangle& clip, float scale, const Transformation& t,
                    const TextItem& item, GlyphCache& glyphs, TextCache& text_cache,
                    SoftStats& stats);

}  // namespace kova::ui
