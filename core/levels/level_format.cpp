#include "core/levels/level_format.h"

#include <cmath>

#include <fmt/format.h>

namespace kova {

double round_to(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(x * scale) / scale;
}

std::string format_fixed(double x, int decimals) { return fmt::format("{:.{}f}", x, decimals); }

std::string format_shortest(double x) { return fmt::format("{}", x); }

bool is_char_boundary(std::string_view text, size_t index) {
  if (index >= text.size()) return index == text.size();
  return (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80;
}

}  // namespace kova
