#include "core/text/white_space.h"

namespace kova {

bool is_white_space(char32_t cp) {
  if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  if (cp < 0x85) return false;
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    Utf8Char ch = utf8_char_at(text, begin);
    if (!is_white_space(ch.cp)) break;
    begin += ch.len;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    size_t start = end - 1;
    while (start > begin && end - start < 4 && is_utf8_continuation(text[start]))
      --start;
    Utf8Char ch = utf8_char_at(text, start);
    if (start + ch.len != end || !is_white_space(ch.cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace kova
