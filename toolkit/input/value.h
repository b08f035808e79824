#pragma once
// The text input's value: a sequence of extended grapheme clusters, its word
// boundaries, the caret-or-selection cursor with its moves, and the four
// edits that change value and cursor together. Every position is a grapheme
// position from 0 to the length.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kova::ui {

// A position meaning "the end of the text", whatever its length.
inline constexpr size_t kTextEnd = std::numeric_limits<size_t>::max();

class InputValue {
 public:
  InputValue() = default;
  static InputValue from_text(std::string_view text);

  size_t length() const { return graphemes_.size(); }
  bool empty() const { return graphemes_.empty(); }
  std::string to_text() const;
  const std::vector<std::string>& graphemes() const { return graphemes_; }

  InputValue slice(size_t a, size_t b) const;
  // One bullet per grapheme.
  InputValue masked() const;
  // Inserts c (one character, UTF-8) at i and splits the whole text again, so a
  // combining mark joins the cluster before it.
  void insert_char(size_t i, std::string_view c);
  // Splices v's graphemes in at i, without splitting again.
  void insert_value(size_t i, const InputValue& v);
  void remove_at(size_t i);
  void remove_range(size_t a, size_t b);

  size_t word_start_before(size_t i) const;
  size_t word_end_after(size_t i) const;

  friend bool operator==(const InputValue&, const InputValue&) = default;

 private:
  std::vector<std::string> graphemes_;
};

// The number of extended grapheme clusters of a text.
size_t grapheme_count(std::string_view text);
// The byte offsets where the graphemes of a text start.
std::vector<size_t> grapheme_starts(std::string_view text);

// A caret (Index) or a selection from an anchor (start) to a moving end (end).
// Positions may exceed the length; every reading clamps them.
struct TextCursor {
  enum class Kind : uint8_t { Index, Selection };
  Kind kind = Kind::Index;
  size_t start = 0, end = 0;

  static TextCursor index(size_t i) { return {Kind::Index, i, i}; }
  static TextCursor selection(size_t a, size_t b) { return {Kind::Selection, a, b}; }

  // The cursor clamped to a length; a selection whose ends meet reads as a caret.
  TextCursor normalised(size_t n) const;
  size_t anchor(size_t n) const { return normalised(n).start; }
  size_t moving_end(size_t n) const { return normalised(n).end; }
  size_t lower(size_t n) const;
  size_t upper(size_t n) const;
  // The selected range (lower, upper) of a selection.
  bool selected_range(size_t n, size_t& lo, size_t& hi) const;

  void place_caret(size_t p) { *this = index(p); }
  void select_between(size_t a, size_t b) { *this = a == b ? index(a) : selection(a, b); }
  void select_all(const InputValue& v);
  void caret_back(const InputValue& v);
  void caret_forward(const InputValue& v);
  void extend_back(const InputValue& v);
  void extend_forward(const InputValue& v);
  void caret_word_back(const InputValue& v);
  void caret_word_forward(const InputValue& v);
  void extend_word_back(const InputValue& v);
  void extend_word_forward(const InputValue& v);

  friend bool operator==(const TextCursor&, const TextCursor&) = default;
};

void edit_insert(InputValue& v, TextCursor& c, std::string_view character);
void edit_paste(InputValue& v, TextCursor& c, const InputValue& pasted);
void edit_backspace(InputValue& v, TextCursor& c);
void edit_delete(InputValue& v, TextCursor& c);

}  // namespace kova::ui
