#include "core/text/outside_text.h"

#include "core/diag/redact.h"
#include "core/text/utf8.h"

namespace kova {

namespace outside_text_detail {

bool symbol_byte_ok(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '$': case '.': case '^': case '/': case ':': case '_': case '-':
      return true;
    default:
      return false;
  }
}

bool hidden_outside_char(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;  // C0, DEL, C1 controls
  if (cp >= 0x202A && cp <= 0x202E) return true;             // embeddings and overrides
  if (cp >= 0x2066 && cp <= 0x2069) return true;             // isolates
  return cp == 0x200E || cp == 0x200F || cp == 0x061C;       // direction marks
}

}  // namespace outside_text_detail

bool read_path_symbol_ok(std::string_view symbol) {
  if (symbol.empty() || symbol.size() > 24) return false;
  for (const char c : symbol)
    if (!outside_text_detail::symbol_byte_ok(c)) return false;
  return true;
}

std::string clean_outside_text(std::string_view text) {
  const std::string redacted = redact_secrets(text);
  const std::string_view s = redacted;
  std::string out;
  out.reserve(std::min(s.size(), outside_text_max_chars * 4 + 3));
  size_t chars = 0;
  size_t i = 0;
  while (i < s.size()) {
    const bool ascii = static_cast<unsigned char>(s[i]) < 0x80;
    const Utf8Char ch = utf8_char_at(s, i);
    const size_t start = i;
    i += ch.len;
    if (ch.len == 1 && !ascii) continue;  // not UTF-8
    if (outside_text_detail::hidden_outside_char(ch.cp)) continue;
    if (chars == outside_text_max_chars) {
      out += "\xE2\x80\xA6";
      break;
    }
    out.append(s.substr(start, i - start));
    ++chars;
  }
  return out;
}

}  // namespace kova
