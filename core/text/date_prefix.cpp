#include "core/text/date_prefix.h"

namespace kova {

namespace date_prefix_detail {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A field of `width` characters: all digits, or a sign and width - 1 digits.
std::optional<int> signed_field(std::string_view f) {
  size_t first = 0;
  bool negative = false;
  if (f[0] == '+' || f[0] == '-') {
    negative = f[0] == '-';
    first = 1;
  }
  int v = 0;
  for (size_t i = first; i < f.size(); ++i) {
    if (!is_ascii_digit(f[i])) return std::nullopt;
    v = v * 10 + (f[i] - '0');
  }
  return negative ? -v : v;
}

}  // namespace date_prefix_detail

std::optional<int64_t> date_prefix_epoch_day(std::string_view text) {
  using date_prefix_detail::signed_field;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto year = signed_field(text.substr(0, 4));
  auto month = signed_field(text.substr(5, 2));
  auto day = signed_field(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return epoch_day_of_date(*year, *month, *day);
}

}  // namespace kova
