#include "core/time/iso_day_number.h"

#include "core/time/date_text.h"

namespace kova {

namespace {

// A field of digits, or of a sign and digits; none otherwise.
std::optional<int64_t> iso_day_field(std::string_view f) {
  int64_t sign = 1;
  size_t i = 0;
  if (f[0] == '-' || f[0] == '+') {
    sign = f[0] == '-' ? -1 : 1;
    i = 1;
  }
  int64_t v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return std::nullopt;
    v = v * 10 + (f[i] - '0');
  }
  return sign * v;
}

}  // namespace

std::optional<int64_t> parse_iso_day_number(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  const std::optional<int64_t> y = iso_day_field(text.substr(0, 4));
  const std::optional<int64_t> m = iso_day_field(text.substr(5, 2));
  const std::optional<int64_t> d = iso_day_field(text.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  // Months outside 1-12 carry into neighbouring years, as the day does.
  const int64_t months = *y * 12 + (*m - 1);
  const int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
  const int month = static_cast<int>(months - year * 12) + 1;
  return days_from_civil(year, month, 1) + (*d - 1);
}

}  // namespace kova
