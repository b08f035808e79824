#pragma once
// Walking UTF-8 texts: one character at a time, counting, cutting on a
// character boundary, and writing a code point. Nothing here allocates but
// `append_utf8`; nothing reads past the text.

#include <cstddef>
#include <string>
#include <string_view>

namespace kova {

// The code point that starts at text[i] (i < text.size()) and its length in
// bytes. A byte that does not start a valid UTF-8 sequence (a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short)
// gives U+FFFD with length 1.
struct Utf8Char {
  char32_t cp;
  size_t len;
};
Utf8Char utf8_char_at(std::string_view text, size_t i);

// True for the bytes 0x80-0xBF, which continue a character.
constexpr bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many characters the text holds, counting every byte that is not a
// continuation byte (a damaged sequence counts by its lead bytes).
size_t utf8_count(std::string_view text);

// The first `n` characters: a character is a byte and the continuation bytes after it.
std::string_view utf8_first_chars(std::string_view text, size_t n);

// The longest start of the text of at most `max_bytes` bytes that does not end
// inside a character.
std::string_view utf8_cut_bytes(std::string_view text, size_t max_bytes);

// Appends the UTF-8 form of `cp` (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);
inline std::string utf8_of(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

}  // namespace kova
