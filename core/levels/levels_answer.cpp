#include "core/levels/levels_answer.h"

#include <cstdint>

#include "core/text/utf8.h"

namespace kova {

namespace levels_answer_detail {

// Decodes one UTF-8 character at `i`; an invalid sequence yields nothing and
// advances one byte.
std::optional<uint32_t> next_code_point(std::string_view s, size_t& i) {
  const bool lead_is_ascii = static_cast<unsigned char>(s[i]) < 0x80;
  const Utf8Char ch = utf8_char_at(s, i);
  i += ch.len;
  // Only an invalid sequence reads as a single non-ASCII byte.
  if (ch.len == 1 && !lead_is_ascii) return std::nullopt;
  return static_cast<uint32_t>(ch.cp);
}

bool hidden_in_code(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;  // C0, DEL, C1 controls
  if (cp >= 0x202A && cp <= 0x202E) return true;             // embeddings and overrides
  if (cp >= 0x2066 && cp <= 0x2069) return true;             // isolates
  return cp == 0x200E || cp == 0x200F || cp == 0x061C;       // direction marks
}

std::string shown_code(std::string_view code) {
  std::string out;
  size_t chars = 0;
  size_t i = 0;
  while (i < code.size()) {
    const size_t start = i;
    const std::optional<uint32_t> cp = next_code_point(code, i);
    if (!cp || hidden_in_code(*cp)) continue;
    if (chars == levels_error_code_max_chars) {
      out += "\xE2\x80\xA6";  // the ellipsis
      break;
    }
    out.append(code.substr(start, i - start));
    ++chars;
  }
  return out;
}

}  // namespace levels_answer_detail

std::string levels_error_text(std::string_view code) {
  if (code.empty()) return "The platform has no levels for this source right now.";
  if (code == "no_rows") return "The source has no option rows right now.";
  if (code == "warming") return "The platform is loading the chains; one moment.";
  if (code == "basis_unavailable")
    return "The chain this consolidation is priced on has no rows right now.";
  if (code == "source_unavailable")
    return "The futures options feed is not answering right now (open interest may still be "
           "loading).";
  if (code == "no_crypto_for_symbol") return "This symbol has no crypto options.";
  if (code == "no_futures_for_symbol")
    return "This symbol has no futures options on the platform's futures feed.";
  return "The platform says: " + levels_answer_detail::shown_code(code);
}

}  // namespace kova
