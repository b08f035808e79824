#pragma once
// Shaped text: paragraphs kept in widgets' retained state, reshaped only when
// their text or settings change.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/graphics/geometry.h"
#include "toolkit/text/font.h"
#include "toolkit/text/text_request.h"
#include "toolkit/widget/layout.h"

namespace kova::ui {

struct ShapedGlyph {
  uint16_t face = 0;
  uint32_t glyph_id = 0;
  uint32_t start = 0, end = 0;       // byte range in the buffer's text
  float x = 0;                       // from the left of the text block, alignment included
  float y = 0;                       // the line's baseline
  float x_offset = 0, y_offset = 0;  // in units of the font size
  float width = 0;                   // advance
  float font_size = 0;
  uint8_t level = 0;  // bidi embedding level; odd runs right to left
  bool rtl() const { return level & 1; }
};

struct ShapedLine {
  uint32_t start = 0, end = 0;  // byte range of the line's text
  bool rtl = false;             // resolved base direction
  float width = 0;
  float top = 0, height = 0;
  std::vector<ShapedGlyph> glyphs;  // visual order
};

// One run as shaped, kept so a new width only breaks lines again.
struct ShapedRun {
  uint16_t face = 0;
  uint8_t level = 0;
  std::vector<ShapedGlyph> glyphs;  // visual order, x relative to the run
};
struct ShapedPiece {  // a hard line of the text
  uint32_t start = 0, end = 0;
  bool rtl = false;
  std::vector<ShapedRun> runs;   // logical order
  std::vector<uint32_t> breaks;  // byte offsets where a line may break
};

struct ShapedBuffer {
  std::string text;
  float font_size = 0;
  float line_height = 0;
  Size size{kInfinity, kInfinity};  // width limit and height; a width limit over 1,000,000 is none
  Horizontal horizontal = Horizontal::Left;
  float ascent = 0, descent = 0;  // of the primary face, at font size
  std::vector<ShapedPiece> pieces;
  std::vector<uint32_t> graphemes;  // byte offsets where graphemes start, then the text length
  std::vector<ShapedLine> lines;
  float block_width = 0;  // the widest line: lines align inside it

  // Lines again for a new size (no shaping).
  void relayout(Size new_size);
  Size measure() const;
  size_t grapheme_count(uint32_t from, uint32_t to) const;
  uint32_t grapheme_start(size_t index) const;
};

enum class ParagraphDifference : uint8_t { None, Bounds, Shape };

// A shared, copy-on-write shaped paragraph. Layers keep non-owning references.
class Paragraph {
 public:
  Paragraph();  // an empty text
  static Paragraph with_text(const TextSpec& spec);

  ParagraphDifference compare(const TextSpec& spec) const;  // content not looked at
  void resize(Size bounds);

  Size min_bounds() const { return min_bounds_; }
  Size bounds() const { return bounds_; }
  Horizontal horizontal_alignment() const { return horizontal_; }
  Vertical vertical_alignment() const { return vertical_; }
  const ShapedBuffer& buffer() const { return *buffer_; }
  std::weak_ptr<const ShapedBuffer> buffer_ref() const { return buffer_; }
  uint32_t version() const { return version_; }

  // Where grapheme `index` of the first line starts; none without a line or glyphs.
  std::optional<Point> grapheme_position(size_t index) const;
  // The byte offset of the character under a point.
  std::optional<size_t> hit_test(Point p) const;

 private:
  std::shared_ptr<const ShapedBuffer> buffer_;
  Font font_;
  float size_ = 0;
  float line_height_ = 0;
  Horizontal horizontal_ = Horizontal::Left;
  Vertical vertical_ = Vertical::Top;
  Shaping shaping_ = Shaping::Basic;
  Wrapping wrapping_ = Wrapping::Word;
  Size bounds_;
  Size min_bounds_;
  uint32_t version_ = 0;
};

// What a widget keeps: the text last shaped and its paragraph.
class PlainParagraph {
 public:
  // Reshapes on a new text or setting, lays out again on new bounds only.
  void update(const TextSpec& spec);
  Size min_bounds() const { return paragraph_.min_bounds(); }
  const Paragraph& paragraph() const { return paragraph_; }
  const std::string& text() const { return text_; }
  // How many times the text was shaped (the retained state's cost).
  uint64_t shape_count() const { return shapes_; }

 private:
  std::string text_;
  Paragraph paragraph_;
  uint64_t shapes_ = 0;
  bool shaped_once_ = false;
};

// Shapes a text into a new buffer (font system write lock taken inside).
std::shared_ptr<ShapedBuffer> shape_text(const std::string& text, const Font& font, float size,
                                         float line_height, Size bounds, Horizontal horizontal);

}  // namespace kova::ui
