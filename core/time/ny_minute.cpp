#include "core/time/ny_minute.h"

#include <fmt/format.h>

#include "core/time/date_text.h"

namespace kova {

namespace ny_minute_detail {

// A sign and digits, or digits only, filling the whole field.
std::optional<int> field_number(std::string_view f) {
  bool negative = false;
  if (!f.empty() && (f[0] == '+' || f[0] == '-')) {
    negative = f[0] == '-';
    f.remove_prefix(1);
  }
  if (f.empty()) return std::nullopt;
  int v = 0;
  for (const char c : f) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// 0 Sunday .. 6 Saturday of a day number (day 0 was a Thursday).
int weekday_of(int64_t day) {
  const int64_t w = (day + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

// The first Sunday on or after the day `from` of the month.
int first_sunday_from(int64_t year, int month, int from) {
  const int64_t start = days_from_civil(year, month, from);
  return from + (7 - weekday_of(start)) % 7;
}

}  // namespace ny_minute_detail

std::optional<int> ny_minute_from_iso(std::string_view text) {
  namespace d = ny_minute_detail;
  if (text.size() < 16) return std::nullopt;
  const std::optional<int> year = d::field_number(text.substr(0, 4)), month = d::field_number(text.substr(5, 2)),
                           day = d::field_number(text.substr(8, 2)), hour = d::field_number(text.substr(11, 2)),
                           minute = d::field_number(text.substr(14, 2));
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  int offset = -300;
  if (*month >= 4 && *month <= 10) offset = -240;
  else if (*month == 3) offset = *day >= d::first_sunday_from(*year, 3, 8) ? -240 : -300;
  else if (*month == 11) offset = *day < d::first_sunday_from(*year, 11, 1) ? -240 : -300;
  const int m = (*hour * 60 + *minute + offset) % 1440;
  return m < 0 ? m + 1440 : m;
}

std::string minute_of_day_text(int minute) { return fmt::format("{:02}:{:02}", minute / 60, minute % 60); }

std::string ny_time_text_from_iso(std::string_view text) {
  if (text.empty()) return {};
  const std::optional<int> m = ny_minute_from_iso(text);
  return m ? minute_of_day_text(*m) : std::string("\u2013");
}

}  // namespace kova
