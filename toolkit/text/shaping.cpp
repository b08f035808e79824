// Turning text into positioned glyphs: graphemes and line breaks from ICU,
// bidi levels from ICU, per-grapheme face fallback, HarfBuzz shaping per run,
// then greedy line breaking and visual reordering per line.

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "toolkit/text/font_system_impl.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/text/segments.h"
#include "toolkit/text/shaping_internal.h"

namespace kova::ui {

namespace shaping_detail {

bool is_format_char(uint32_t cp) {
  return cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
         (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF;
}

bool is_space_at(const std::string& text, uint32_t at) {
  if (at >= text.size()) return false;
  int32_t i = int32_t(at);
  UChar32 cp = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(text.size()), cp);
  return cp >= 0 && u_isUWhiteSpace(cp);
}

struct PendingRun {
  uint32_t start, end;
  uint16_t face;
  uint8_t level;
};

void shape_run(FontSystem::Impl& impl, const std::string& text, const PendingRun& run, float size,
               ShapedRun& out) {
  auto& face = *impl.faces[run.face];
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_add_utf8(buf, text.data(), int(text.size()), run.start, int(run.end - run.start));
  hb_buffer_set_direction(buf, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face.hb_font, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  const float scale = size / float(face.upem);

  std::vector<uint32_t> clusters;
  clusters.reserve(n);
  for (unsigned i = 0; i < n; ++i) clusters.push_back(info[i].cluster);
  std::sort(clusters.begin(), clusters.end());
  clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());

  out.face = run.face;
  out.level = run.level;
  out.glyphs.reserve(n);
  float pen = 0;
  for (unsigned i = 0; i < n; ++i) {
    ShapedGlyph g;
    g.face = run.face;
    g.glyph_id = info[i].codepoint;
    g.start = info[i].cluster;
    auto next = std::upper_bound(clusters.begin(), clusters.end(), g.start);
    g.end = next == clusters.end() ? run.end : *next;
    g.width = float(pos[i].x_advance) * scale;
    g.x = pen;
    // In units of the font size, taken from the face's own units so a size of 0 stays finite.
    g.x_offset = float(pos[i].x_offset) / float(face.upem);
    g.y_offset = float(pos[i].y_offset) / float(face.upem);
    g.font_size = size;
    g.level = run.level;
    pen += g.width;
    out.glyphs.push_back(g);
  }
  hb_buffer_destroy(buf);
}

void shape_piece(FontSystem::Impl& impl, const std::string& text, uint32_t ps, uint32_t pe,
                 size_t primary, float size, const std::vector<uint32_t>& graphemes,
                 const std::vector<uint32_t>& line_breaks, ShapedPiece& piece) {
  piece.start = ps;
  piece.end = pe;
  for (uint32_t b : line_breaks)
    if (b > ps && b < pe) piece.breaks.push_back(b);
  if (ps == pe) return;

  // UTF-16 for the bidi algorithm, with the byte offset of every unit.
  std::vector<UChar> u16;
  std::vector<uint32_t> u16_to_byte;
  u16.reserve(pe - ps);
  for (int32_t i = int32_t(ps); i < int32_t(pe);) {
    const int32_t at = i;
    UChar32 cp = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(pe), cp);
    if (cp < 0) cp = 0xFFFD;
    if (cp > 0xFFFF) {
      u16.push_back(UChar(U16_LEAD(cp)));
      u16.push_back(UChar(U16_TRAIL(cp)));
      u16_to_byte.push_back(uint32_t(at));
      u16_to_byte.push_back(uint32_t(at));
    } else {
      u16.push_back(UChar(cp));
      u16_to_byte.push_back(uint32_t(at));
    }
  }
  std::vector<uint8_t> byte_level(pe - ps, 0);
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, u16.data(), int32_t(u16.size()), UBIDI_DEFAULT_LTR, nullptr, &err);
  if (U_SUCCESS(err)) {
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &err);
    piece.rtl = (ubidi_getParaLevel(bidi) & 1) != 0;
    if (U_SUCCESS(err) && levels)
      for (size_t k = 0; k < u16.size(); ++k) byte_level[u16_to_byte[k] - ps] = levels[k];
  }
  ubidi_close(bidi);

  // Runs of one level and one face; faces chosen per grapheme.
  std::vector<PendingRun> runs;
  auto first = std::lower_bound(graphemes.begin(), graphemes.end(), ps);
  size_t previous_face = primary;
  for (auto it = first; it != graphemes.end() && *it < pe; ++it) {
    const uint32_t gs = *it;
    const uint32_t ge = std::min(pe, (it + 1) != graphemes.end() ? *(it + 1) : pe);
    bool primary_ok = true, previous_ok = true, neutral = true;
    uint32_t first_cp = 0;
    for (int32_t i = int32_t(gs); i < int32_t(ge);) {
      UChar32 cp = 0;
      U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(ge), cp);
      if (cp < 0 || is_format_char(uint32_t(cp)) || cp == '\t') continue;
      if (!first_cp) first_cp = uint32_t(cp);
      if (u_isalpha(cp)) neutral = false;
      if (u_getCombiningClass(cp) != 0) continue;  // marks follow their base's face
      primary_ok = primary_ok && impl.covers(primary, uint32_t(cp));
      previous_ok = previous_ok && impl.covers(previous_face, uint32_t(cp));
    }
    size_t face = primary;
    if (neutral && previous_ok)
      face = previous_face;
    else if (!primary_ok)
      face =
          previous_ok ? previous_face : (first_cp ? impl.fallback_for(primary, first_cp) : primary);
    const uint8_t level = byte_level[gs - ps];
    if (!runs.empty() && runs.back().face == face && runs.back().level == level &&
        runs.back().end == gs)
      runs.back().end = ge;
    else
      runs.push_back({gs, ge, uint16_t(face), level});
    previous_face = face;
  }
  piece.runs.resize(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) shape_run(impl, text, runs[r], size, piece.runs[r]);
}

}  // namespace shaping_detail

std::shared_ptr<ShapedBuffer> shape_text_locked(const std::string& text, const Font& font,
                                                float size, float line_height, Size bounds,
                                                Horizontal horizontal) {
  using namespace shaping_detail;  // NOLINT: local
  auto& fs = FontSystem::instance();
  auto& impl = fs.impl();
  auto buf = std::make_shared<ShapedBuffer>();
  buf->text = text;
  buf->font_size = size;
  buf->line_height = line_height;
  buf->horizontal = horizontal;
  const size_t primary = fs.resolve_face(font);
  buf->ascent = impl.faces.empty() ? size * 0.8f : impl.faces[primary]->ascent_em * size;
  buf->descent = impl.faces.empty() ? size * 0.2f : impl.faces[primary]->descent_em * size;
  buf->graphemes = grapheme_boundaries(text);
  const std::vector<uint32_t> line_breaks = line_break_opportunities(text);

  uint32_t ps = 0;
  for (;;) {
    const size_t nl = text.find('\n', ps);
    uint32_t pe = nl == std::string::npos ? uint32_t(text.size()) : uint32_t(nl);
    const uint32_t next = nl == std::string::npos ? pe : pe + 1;
    if (pe > ps && text[pe - 1] == '\r') --pe;
    ShapedPiece piece;
    if (!impl.faces.empty())
      shape_piece(impl, text, ps, pe, primary, size, buf->graphemes, line_breaks, piece);
    piece.start = ps, piece.end = pe;
    buf->pieces.push_back(std::move(piece));
    if (nl == std::string::npos) break;
    ps = next;
  }
  buf->relayout(bounds);
  return buf;
}

std::shared_ptr<ShapedBuffer> shape_text(const std::string& text, const Font& font, float size,
                                         float line_height, Size bounds, Horizontal horizontal) {
  auto& fs = FontSystem::instance();
  std::unique_lock lk(fs.lock());
  return shape_text_locked(text, font, size, line_height, bounds, horizontal);
}

namespace shaping_detail {

struct LogicalGlyph {
  uint32_t run, index;
};

void build_line(const ShapedBuffer& buf, const ShapedPiece& piece,
                const std::vector<LogicalGlyph>& logical, size_t a, size_t b, uint32_t text_start,
                uint32_t text_end, float top, ShapedLine& line) {
  line.start = text_start;
  line.end = text_end;
  line.rtl = piece.rtl;
  line.top = top;
  line.height = buf.line_height;
  struct Group {
    uint32_t run;
    std::vector<uint32_t> glyphs;
  };
  std::vector<Group> groups;
  for (size_t i = a; i < b; ++i) {
    if (groups.empty() || groups.back().run != logical[i].run)
      groups.push_back({logical[i].run, {}});
    groups.back().glyphs.push_back(logical[i].index);
  }
  std::vector<UBiDiLevel> levels;
  for (auto& g : groups) {
    levels.push_back(piece.runs[g.run].level);
    std::sort(g.glyphs.begin(), g.glyphs.end());  // shaper order is visual order
  }
  std::vector<int32_t> order(groups.size());
  if (!groups.empty()) ubidi_reorderVisual(levels.data(), int32_t(levels.size()), order.data());
  const float baseline = top + (buf.line_height - (buf.ascent + buf.descent)) / 2 + buf.ascent;
  float pen = 0;
  for (int32_t gi : order) {
    const Group& g = groups[size_t(gi)];
    for (uint32_t idx : g.glyphs) {
      ShapedGlyph glyph = piece.runs[g.run].glyphs[idx];
      glyph.x = pen;
      glyph.y = baseline;
      pen += glyph.width;
      line.glyphs.push_back(glyph);
    }
  }
  line.width = pen;
}

}  // namespace shaping_detail

void ShapedBuffer::relayout(Size new_size) {
  using namespace shaping_detail;  // NOLINT: local
  size = new_size;
  const float limit = (!std::isfinite(new_size.width) || new_size.width > 1'000'000.0f)
                          ? kInfinity
                          : new_size.width;
  lines.clear();
  float top = 0;
  for (const ShapedPiece& piece : pieces) {
    std::vector<LogicalGlyph> logical;
    for (uint32_t r = 0; r < piece.runs.size(); ++r) {
      const auto& run = piece.runs[r];
      const uint32_t n = uint32_t(run.glyphs.size());
      for (uint32_t k = 0; k < n; ++k) logical.push_back({r, (run.level & 1) ? n - 1 - k : k});
    }
    auto glyph = [&](size_t i) -> const ShapedGlyph& {
      return piece.runs[logical[i].run].glyphs[logical[i].index];
    };
    auto cluster_start = [&](size_t i) { return i == 0 || glyph(i - 1).start != glyph(i).start; };
    auto can_break_before = [&](size_t i) {
      return cluster_start(i) &&
             std::binary_search(piece.breaks.begin(), piece.breaks.end(), glyph(i).start);
    };
    const size_t n = logical.size();
    if (n == 0) {
      ShapedLine line;
      build_line(*this, piece, logical, 0, 0, piece.start, piece.end, top, line);
      lines.push_back(std::move(line));
      top += line_height;
      continue;
    }
    size_t start = 0;
    while (start < n) {
      size_t end = n;
      if (std::isfinite(limit)) {
        float w = 0;
        size_t last_break = 0;
        for (size_t i = start; i < n; ++i) {
          if (i > start && can_break_before(i)) last_break = i;
          const ShapedGlyph& g = glyph(i);
          if (!is_space_at(text, g.start) && w + g.width > limit && i > start) {
            if (last_break > start) {
              end = last_break;
              break;
            }
            if (cluster_start(i)) {  // a word wider than the line breaks between glyphs
              end = i;
              break;
            }
          }
          w += g.width;
        }
      }
      size_t visible_end = end;
      if (end < n)
        while (visible_end > start && is_space_at(text, glyph(visible_end - 1).start))
          --visible_end;
      const uint32_t text_start = start == 0 ? piece.start : glyph(start).start;
      const uint32_t text_end = end < n ? glyph(end).start : piece.end;
      ShapedLine line;
      build_line(*this, piece, logical, start, visible_end, text_start, text_end, top, line);
      lines.push_back(std::move(line));
      top += line_height;
      start = end;
    }
  }
  block_width = 0;
  for (const auto& l : lines) block_width = std::max(block_width, l.width);
  for (auto& l : lines) {
    const float dx = align_offset(to_alignment(horizontal), block_width, l.width);
    if (dx != 0)
      for (auto& g : l.glyphs) g.x += dx;
  }
}

Size ShapedBuffer::measure() const {
  Size s{0, 0};
  for (const auto& l : lines) {
    if (l.top >= size.height && l.top > 0) break;
    s.width = std::max(s.width, l.width);
    s.height += l.height;
  }
  return s;
}

size_t ShapedBuffer::grapheme_count(uint32_t from, uint32_t to) const {
  auto a = std::lower_bound(graphemes.begin(), graphemes.end(), from);
  auto b = std::lower_bound(graphemes.begin(), graphemes.end(), to);
  return size_t(b - a);
}

uint32_t ShapedBuffer::grapheme_start(size_t index) const {
  // `graphemes` ends with the text length, so the last entry is not a grapheme start.
  if (graphemes.size() <= 1 || index >= graphemes.size() - 1) return uint32_t(text.size());
  return graphemes[index];
}

}  // namespace kova::ui
