#include "toolkit/input/value.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace kova::ui {
namespace input_value_detail {

std::vector<size_t> breaks(UBreakIteratorType type, std::string_view text) {
  std::vector<size_t> out;
  if (text.empty()) {
    out.push_back(0);
    return out;
  }
  UErrorCode err = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &err);
  UBreakIterator* bi = ubrk_open(type, "", nullptr, 0, &err);
  if (U_SUCCESS(err)) {
    ubrk_setUText(bi, ut, &err);
    for (int32_t p = ubrk_first(bi); p != UBRK_DONE; p = ubrk_next(bi)) out.push_back(size_t(p));
  }
  if (bi) ubrk_close(bi);
  if (ut) utext_close(ut);
  if (out.empty() || out.back() != text.size()) {  // a failed iterator: one cluster per byte run
    out.clear();
    for (size_t i = 0; i <= text.size(); ++i) out.push_back(i);
  }
  return out;
}

// Whether a segment holds something besides leading white space.
bool counts_as_word(std::string_view seg) {
  int32_t i = 0;
  const int32_t n = int32_t(seg.size());
  while (i < n) {
    UChar32 c;
    int32_t at = i;
    U8_NEXT(reinterpret_cast<const uint8_t*>(seg.data()), i, n, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return at < n;
  }
  return false;
}

std::vector<std::string_view> word_segments(std::string_view text) {
  const auto b = breaks(UBRK_WORD, text);
  std::vector<std::string_view> out;
  for (size_t k = 1; k < b.size(); ++k) out.push_back(text.substr(b[k - 1], b[k] - b[k - 1]));
  return out;
}

}  // namespace input_value_detail

std::vector<size_t> grapheme_starts(std::string_view text) {
  auto b = input_value_detail::breaks(UBRK_CHARACTER, text);
  b.pop_back();
  return b;
}
size_t grapheme_count(std::string_view text) { return grapheme_starts(text).size(); }

InputValue InputValue::from_text(std::string_view text) {
  InputValue v;
  const auto b = input_value_detail::breaks(UBRK_CHARACTER, text);
  for (size_t k = 1; k < b.size(); ++k) v.graphemes_.emplace_back(text.substr(b[k - 1], b[k] - b[k - 1]));
  return v;
}

std::string InputValue::to_text() const {
  std::string s;
  for (const auto& g : graphemes_) s += g;
  return s;
}

InputValue InputValue::slice(size_t a, size_t b) const {
  const size_t n = length();
  a = std::min(a, n), b = std::min(b, n);
  InputValue v;
  if (a < b) v.graphemes_.assign(graphemes_.begin() + long(a), graphemes_.begin() + long(b));
  return v;
}

InputValue InputValue::masked() const {
  InputValue v;
  v.graphemes_.assign(graphemes_.size(), "\u2022");
  return v;
}

void InputValue::insert_char(size_t i, std::string_view c) {
  i = std::min(i, length());
  graphemes_.insert(graphemes_.begin() + long(i), std::string(c));
  *this = from_text(to_text());
}

void InputValue::insert_value(size_t i, const InputValue& v) {
  i = std::min(i, length());
  graphemes_.insert(graphemes_.begin() + long(i), v.graphemes_.begin(), v.graphemes_.end());
}

void InputValue::remove_at(size_t i) {
  if (i < length()) graphemes_.erase(graphemes_.begin() + long(i));
}

void InputValue::remove_range(size_t a, size_t b) {
  const size_t n = length();
  a = std::min(a, n), b = std::min(b, n);
  if (a < b) graphemes_.erase(graphemes_.begin() + long(a), graphemes_.begin() + long(b));
}

size_t InputValue::word_start_before(size_t i) const {
  i = std::min(i, length());
  const std::string text = slice(0, i).to_text();
  const auto segs = input_value_detail::word_segments(text);
  for (size_t k = segs.size(); k-- > 0;) {
    if (!input_value_detail::counts_as_word(segs[k])) continue;
    const size_t seg_end = size_t(segs[k].data() - text.data()) + segs[k].size();
    const size_t back = grapheme_count(segs[k]) + grapheme_count(std::string_view(text).substr(seg_end));
    return i >= back ? i - back : 0;
  }
  return 0;
}

size_t InputValue::word_end_after(size_t i) const {
  const size_t n = length();
  i = std::min(i, n);
  const std::string text = slice(i, n).to_text();
  for (auto seg : input_value_detail::word_segments(text)) {
    if (!input_value_detail::counts_as_word(seg)) continue;
    const size_t seg_start = size_t(seg.data() - text.data());
    return std::min(n, i + grapheme_count(std::string_view(text).substr(0, seg_start)) + grapheme_count(seg));
  }
  return n;
}

TextCursor TextCursor::normalised(size_t n) const {
  if (kind == Kind::Index) return index(std::min(start, n));
  const size_t s = std::min(start, n), e = std::min(end, n);
  return s == e ? index(s) : selection(s, e);
}
size_t TextCursor::lower(size_t n) const {
  const auto c = normalised(n);
  return std::min(c.start, c.end);
}
size_t TextCursor::upper(size_t n) const {
  const auto c = normalised(n);
  return std::max(c.start, c.end);
}
bool TextCursor::selected_range(size_t n, size_t& lo, size_t& hi) const {
  const auto c = normalised(n);
  if (c.kind != Kind::Selection) return false;
  lo = std::min(c.start, c.end), hi = std::max(c.start, c.end);
  return true;
}

void TextCursor::select_all(const InputValue& v) {
  *this = v.length() == 0 ? index(0) : selection(0, v.length());
}
void TextCursor::caret_back(const InputValue& v) {
  const auto c = normalised(v.length());
  if (c.kind == Kind::Selection)
    *this = index(lower(v.length()));
  else
    *this = index(c.start > 0 ? c.start - 1 : 0);
}
void TextCursor::caret_forward(const InputValue& v) {
  const size_t n = v.length();
  const auto c = normalised(n);
  if (c.kind == Kind::Selection)
    *this = index(upper(n));
  else
    *this = index(std::min(c.start + 1, n));
}
void TextCursor::extend_back(const InputValue& v) {
  const auto c = normalised(v.length());
  if (c.end > 0)
    select_between(c.start, c.end - 1);
  else
    *this = c;
}
void TextCursor::extend_forward(const InputValue& v) {
  const size_t n = v.length();
  const auto c = normalised(n);
  if (c.end < n)
    select_between(c.start, c.end + 1);
  else
    *this = c;
}
void TextCursor::caret_word_back(const InputValue& v) { *this = index(v.word_start_before(lower(v.length()))); }
void TextCursor::caret_word_forward(const InputValue& v) { *this = index(v.word_end_after(upper(v.length()))); }
void TextCursor::extend_word_back(const InputValue& v) {
  const auto c = normalised(v.length());
  select_between(c.start, v.word_start_before(c.end));
}
void TextCursor::extend_word_forward(const InputValue& v) {
  const auto c = normalised(v.length());
  select_between(c.start, v.word_end_after(c.end));
}

namespace input_value_detail {
void remove_selection(InputValue& v, TextCursor& c) {
  size_t lo = 0, hi = 0;
  if (c.selected_range(v.length(), lo, hi)) {
    c = TextCursor::index(lo);
    v.remove_range(lo, hi);
  }
}
}  // namespace input_value_detail

void edit_insert(InputValue& v, TextCursor& c, std::string_view character) {
  input_value_detail::remove_selection(v, c);
  const size_t at = c.moving_end(v.length());
  // The caret goes right after the grapheme the character ended up in. A
  // combining mark joins the grapheme before it, so one step forward from the
  // old caret would jump past the next grapheme when typing inside the text.
  std::string typed = v.slice(0, at).to_text();
  typed += character;
  const size_t after = grapheme_count(typed);
  v.insert_char(at, character);
  c = TextCursor::index(std::min(after, v.length()));
}

void edit_paste(InputValue& v, TextCursor& c, const InputValue& pasted) {
  input_value_detail::remove_selection(v, c);
  const size_t at = c.moving_end(v.length());
  v.insert_value(at, pasted);
  c = TextCursor::index(std::min(at + pasted.length(), v.length()));
}

void edit_backspace(InputValue& v, TextCursor& c) {
  size_t lo = 0, hi = 0;
  if (c.selected_range(v.length(), lo, hi)) {
    input_value_detail::remove_selection(v, c);
    return;
  }
  const size_t i = c.moving_end(v.length());
  if (i > 0) {
    c = TextCursor::index(i - 1);
    v.remove_at(i - 1);
  }
}

void edit_delete(InputValue& v, TextCursor& c) {
  size_t lo = 0, hi = 0;
  if (c.selected_range(v.length(), lo, hi)) {
    input_value_detail::remove_selection(v, c);
    return;
  }
  const size_t i = c.moving_end(v.length());
  if (i < v.length()) v.remove_at(i);
}

}  // namespace kova::ui
