#include "core/text/expiry_text.h"

#include <vector>

#include "core/text/white_space.h"

namespace kova {

namespace {

bool expiry_all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

std::vector<std::string_view> expiry_split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    const size_t at = s.find(sep, from);
    parts.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

}  // namespace

std::string expiry_display_text(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  // Byte 10 must begin a character (not a UTF-8 continuation byte).
  if (t.size() >= 10 && (t.size() == 10 || (static_cast<unsigned char>(t[10]) & 0xC0) != 0x80)) {
    const std::vector<std::string_view> p = expiry_split(t.substr(0, 10), '-');
    if (p.size() == 3 && p[0].size() == 4 && p[1].size() == 2 && p[2].size() == 2 && expiry_all_digits(p[0]) &&
        expiry_all_digits(p[1]) && expiry_all_digits(p[2]))
      return std::string(t.substr(0, 10));
  }
  const std::vector<std::string_view> p = expiry_split(t, '/');
  if (p.size() == 3 && (p[0].size() == 1 || p[0].size() == 2) && (p[1].size() == 1 || p[1].size() == 2) &&
      (p[2].size() == 2 || p[2].size() == 4) && expiry_all_digits(p[0]) && expiry_all_digits(p[1]) &&
      expiry_all_digits(p[2])) {
    std::string out = p[2].size() == 2 ? "20" : "";
    out += p[2];
    out += p[0].size() == 1 ? "-0" : "-";
    out += p[0];
    out += p[1].size() == 1 ? "-0" : "-";
    out += p[1];
    return out;
  }
  if (t.size() == 8 && expiry_all_digits(t))
    return std::string(t.substr(0, 4)) + "-" + std::string(t.substr(4, 2)) + "-" + std::string(t.substr(6, 2));
  return {};
}

}  // namespace kova
