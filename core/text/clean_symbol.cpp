#include "core/text/clean_symbol.h"

namespace kova {

std::string clean_symbol_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
                      c == '-' || c == '.' || c == '^';
    if (keep) out.push_back(c);
  }
  return out;
}

}  // namespace kova
