#include "core/levels/level_format.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace kova {

double round_to(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(x * scale) / scale;
}

std::string format_fixed(double x, int decimals) { return fmt::format("{:.{}f}", x, decimals); }

std::string format_shortest(double x) { return fmt::format("{}", x); }

namespace level_format_detail {

// Decodes the code point starting at `i` (or ending just before `end` when
// reading backwards); invalid bytes decode as themselves, which are never space.
uint32_t decode_at(std::string_view s, size_t i, size_t* len) {
  const auto b = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (b < 0x80) {
    *len = 1;
    return b;
  }
  if ((b & 0xE0) == 0xC0 && cont(1)) {
    *len = 2;
    return ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
  }
  if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    *len = 3;
    return ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
  }
  *len = 1;
  return 0xFFFFFFFFu;
}

bool is_unicode_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace level_format_detail

std::string_view trim_unicode_space(std::string_view text) {
  using namespace level_format_detail;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t len = 1;
    if (!is_unicode_space(decode_at(text, begin, &len))) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 3) --start;
    size_t len = 1;
    const uint32_t c = decode_at(text, start, &len);
    if (start + len != end || !is_unicode_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool is_char_boundary(std::string_view text, size_t index) {
  if (index >= text.size()) return index == text.size();
  return (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80;
}

}  // namespace kova
