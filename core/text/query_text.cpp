#include "core/text/query_text.h"

namespace kova {

std::string percent_encode_query(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

namespace query_text_detail {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One percent-decoding pass; "%" not followed by two hex digits stays.
// Sets `hid_slash` when a "/", "." or "\\" came from an escape.
std::string percent_decode_once(std::string_view text, bool& hid_slash) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_digit_value(text[i + 1]);
      const int lo = hex_digit_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '/' || c == '.' || c == '\\') hid_slash = true;
        out.push_back(c);
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace query_text_detail

bool request_path_safe(std::string_view path) {
  // On the text as sent: no empty path step, no user-info or fragment
  // marker, no blank (query values are percent-encoded).
  if (path.find("//") != std::string_view::npos) return false;
  for (const char c : path) {
    if (c == '@' || c == '#' || c == ' ') return false;
  }
  std::string text(path);
  bool hid_slash = false;
  // Each pass shortens the text, so this ends; a few passes cover any real
  // double encoding, and a text still changing after them is refused.
  for (int pass = 0;; ++pass) {
    std::string decoded = query_text_detail::percent_decode_once(text, hid_slash);
    if (decoded == text) break;
    if (pass == 8) return false;
    text = std::move(decoded);
  }
  if (hid_slash) return false;  // an encoded "/", "." or "\\" hides a path step
  if (text.find("..") != std::string::npos || text.find('\\') != std::string::npos) return false;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return false;
  }
  return true;
}

}  // namespace kova

namespace kova {

bool platform_path_safe(std::string_view path) {
  return path.size() >= 5 && path.starts_with("/api/") && request_path_safe(path);
}

}  // namespace kova
