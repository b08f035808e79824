#pragma once
// Inside the software renderer: the glyph cache and text drawing.

#include <unordered_map>
#include <unordered_set>

#include "toolkit/soft/soft_renderer.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/text/text_cache.h"

namespace kova::ui {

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

// Rasterised glyphs per colour, trimmed every 302nd frame or at 16,384 keys.
class GlyphCache {
 public:
  // Caller holds the font system's write lock. None when the glyph has no image.
  const GlyphEntry* get(const GlyphKey& key, float pixel_size, Color color, SoftStats& stats);
  void trim();
  size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<GlyphKey, std::optional<GlyphEntry>, GlyphKeyHash> entries_;
  std::unordered_set<GlyphKey, GlyphKeyHash> recently_used_;
  uint32_t counter_ = 0;
};

// Draws one text item; `clip` is the layer's clip in physical pixels.
void draw_text_item(PixelView pixels, const Rectangle& clip, float scale, const Transformation& t,
                    const TextItem& item, GlyphCache& glyphs, TextCache& text_cache,
                    SoftStats& stats);

}  // namespace kova::ui
