#include "core/time/gex_dates.h"

#include <cstdio>

#include "core/text/white_space.h"
#include "core/time/date_text.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace gex_dates_detail {

// The weekday (0 Sunday) of the first of the month, when the zero-padded
// four-digit date text can be written.
std::optional<int> first_weekday(int64_t year, int month) {
  if (year < 0 || year > 9999) return std::nullopt;
  return weekday_of_day(days_from_civil(year, month, 1));
}

std::optional<int64_t> day_by_position(std::string_view t) {
  const auto year = parse_field_int(t, 0, 4), month = parse_field_int(t, 5, 7), day = parse_field_int(t, 8, 10);
  if (!year || !month || !day) return std::nullopt;
  // Months outside 1-12 carry into neighbouring years, as the day carries
  // into neighbouring months.
  const int64_t months = *year * 12 + (*month - 1);
  const int64_t y = time_math::floor_div(months, int64_t{12});
  return days_from_civil(y, static_cast<int>(months - y * 12) + 1, 1) + (*day - 1);
}

std::optional<int64_t> slash_piece(std::string_view& rest, bool last) {
  const size_t slash = rest.find('/');
  if (!last && slash == std::string_view::npos) return std::nullopt;
  const std::string_view piece = rest.substr(0, slash);
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  return parse_field_int(piece, 0, piece.size());
}

}  // namespace gex_dates_detail

int64_t gex_ny_utc_offset(int64_t utc_s) {
  constexpr int64_t kDaylight = -14'400, kStandard = -18'000;
  const CivilDate d = civil_from_days(time_math::floor_div(utc_s, int64_t{86'400}));
  if (d.month >= 4 && d.month <= 10) return kDaylight;
  if (d.month == 3) {
    const auto w = gex_dates_detail::first_weekday(d.year, 3);
    const int second_sunday = w ? (7 - *w) % 7 + 8 : 8;
    return d.day >= second_sunday ? kDaylight : kStandard;
  }
  if (d.month == 11) {
    const auto w = gex_dates_detail::first_weekday(d.year, 11);
    const int first_sunday = w ? (7 - *w) % 7 + 1 : 1;
    return d.day < first_sunday ? kDaylight : kStandard;
  }
  return kStandard;
}

std::optional<int64_t> parse_iso_day_number(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  return gex_dates_detail::day_by_position(text);
}

std::optional<int64_t> parse_chain_date(std::string_view text) {
  text = trim_white_space(text);
  if (text.size() > 9 && text[4] == '-') return gex_dates_detail::day_by_position(text);
  std::string_view rest = text;
  const auto month = gex_dates_detail::slash_piece(rest, false);
  const auto day = gex_dates_detail::slash_piece(rest, false);
  if (!month || !day) return std::nullopt;
  const size_t slash = rest.find('/');
  std::string_view year_text = rest.substr(0, slash);
  auto year = parse_field_int(year_text, 0, year_text.size());
  if (!year) return std::nullopt;
  if (*year < 100) *year += 2000;
  // The pieces are written back as a zero-padded date and read by position,
  // so over-long fields read as that rewrite does.
  char buf[80];
  const int n = std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(*year),
                              static_cast<long long>(*month), static_cast<long long>(*day));
  if (n < 10) return std::nullopt;
  return gex_dates_detail::day_by_position(std::string_view(buf, static_cast<size_t>(n)));
}

}  // namespace kova
