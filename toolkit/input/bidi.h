#pragma once
// The text input's bidirectional caret model: caret boxes per grapheme from
// the shaped first line, caret positions, hit tests, selection spans, the
// text origin and visual Left/Right moves. Used whenever the input reads right
// to left or its shaped value holds a right-to-left run; computed afresh for
// every event and drawing.

#include <optional>
#include <vector>

#include "toolkit/input/value.h"
#include "toolkit/widget/event.h"
#include "toolkit/widget/layout.h"

namespace kova::ui {

class Paragraph;

enum class TextDirection : uint8_t { Auto = 0, LeftToRight = 1, RightToLeft = 2 };
enum class BaseDirection : uint8_t { Undetermined, LeftToRight, RightToLeft };

struct CaretBox {
  float left = 0, right = 0;
  uint8_t level = 0;
  bool rtl() const { return level & 1; }
  float leading() const { return rtl() ? right : left; }
  float trailing() const { return rtl() ? left : right; }
};

struct CaretTable {
  std::vector<CaretBox> carets;
  float line_width = 0;
  bool line_right_to_left = false;
};

struct BidiLayout {
  std::vector<CaretBox> carets;
  float line_width = 0;
  bool line_right_to_left = false;
  bool base_right_to_left = false;
};

// The first letter decides: right to left for Hebrew and Arabic script ranges.
BaseDirection base_direction(std::string_view text);
// None when the plain left-to-right model applies (always for a secure input).
// With automatic direction, a text without letters (empty, digits) takes
// `neutral`: the reading direction of the interface around it.
std::optional<BidiLayout> text_input_visual_runs(bool secure, TextDirection direction, TextDirection neutral,
                                                 const Paragraph& paragraph, const InputValue& value);
CaretTable visual_caret_table(const Paragraph& paragraph);
float caret_x(const std::vector<CaretBox>& carets, size_t position);
size_t nearest_caret(const std::vector<CaretBox>& carets, float x);
struct Span {
  float left = 0, right = 0;
  friend bool operator==(const Span&, const Span&) = default;
};
std::vector<Span> selection_spans(const std::vector<CaretBox>& carets, size_t lower, size_t upper);
float text_origin(bool base_right_to_left, Horizontal alignment, float area_width, float line_width,
                  std::optional<float> caret);

enum class MoveKey : uint8_t { Left, Right, Home, End };
void visual_key_move(const InputValue& value, TextCursor& cursor, const BidiLayout& layout, MoveKey key,
                     Modifiers modifiers);

}  // namespace kova::ui
