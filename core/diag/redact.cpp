#include "core/diag/redact.h"

#include <cstdint>

namespace kova::redact_detail {

// Length in bytes of the separator that starts at `at`, or 0 when none does.
// Separators are the Unicode white-space characters, the double quote, the
// apostrophe and the comma.
size_t separator_length(std::string_view s, size_t at) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t c = b(at);
  if (c == ' ' || (c >= 0x09 && c <= 0x0d) || c == '"' || c == '\'' || c == ',') return 1;
  const size_t left = s.size() - at;
  if (c == 0xc2 && left >= 2 && (b(at + 1) == 0x85 || b(at + 1) == 0xa0)) return 2;
  if (left < 3) return 0;
  const uint8_t c1 = b(at + 1), c2 = b(at + 2);
  if (c == 0xe1 && c1 == 0x9a && c2 == 0x80) return 3;  // U+1680
  if (c == 0xe2 && c1 == 0x80) {
    if (c2 >= 0x80 && c2 <= 0x8a) return 3;                // U+2000..U+200A
    if (c2 == 0xa8 || c2 == 0xa9 || c2 == 0xaf) return 3;  // U+2028, U+2029, U+202F
  }
  if (c == 0xe2 && c1 == 0x81 && c2 == 0x9f) return 3;  // U+205F
  if (c == 0xe3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the run of separators at the end of `chunk`.
size_t trailing_separators(std::string_view chunk) {
  // A chunk holds at most one separator, at its end; find where it starts.
  for (size_t len = 1; len <= 3 && len <= chunk.size(); ++len) {
    const size_t at = chunk.size() - len;
    if (separator_length(chunk, at) == len) return len;
  }
  return 0;
}

bool is_ascii_alnum(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
}

bool looks_secret(std::string_view core) {
  size_t alnum = 0, dots = 0;
  bool digit = false;
  for (char ch : core) {
    if (is_ascii_alnum(ch)) ++alnum;
    if (ch >= '0' && ch <= '9') digit = true;
    if (ch == '.') ++dots;
  }
  if (core.size() >= 24 && 10 * alnum >= 8 * core.size() && digit) return true;
  if (dots == 2 && core.size() >= 31) return true;
  return core.starts_with(kova::agent_access_code_prefix);
}

}  // namespace kova::redact_detail

namespace kova {

std::string redact_word(std::string_view chunk) {
  // A chunk may end in several separators when called on its own; strip them all.
  std::string_view core = chunk;
  while (!core.empty()) {
    const size_t n = redact_detail::trailing_separators(core);
    if (n == 0) break;
    core.remove_suffix(n);
  }
  if (!redact_detail::looks_secret(core)) return std::string(chunk);
  std::string out = "[hidden]";
  out.append(chunk.substr(core.size()));
  return out;
}

std::string redact_secrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = redact_detail::separator_length(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    i += n;
    out += redact_word(text.substr(start, i - start));
    start = i;
  }
  if (start < text.size()) out += redact_word(text.substr(start));
  return out;
}

}  // namespace kova
