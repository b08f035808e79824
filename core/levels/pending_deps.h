#pragma once
// Stand-ins for shared calendar, date and query-text helpers that are being
// written in their own modules at the same time. Each function here has the
// name and contract of the shared one; when those modules land this file
// becomes a set of using-declarations and then goes away.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kova::levels_pending {

struct CivilDate {
  int64_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
};

// Proleptic Gregorian date of a day number (days since 1970-01-01).
inline CivilDate civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {m <= 2 ? y + 1 : y, m, d};
}

// Day number of a proleptic Gregorian date; linear in the day.
inline int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline int64_t pending_floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// New York offset from UTC in seconds at a UTC second: -14400 in daylight
// time (second Sunday of March 07:00 UTC to first Sunday of November 06:00
// UTC), else -18000.
inline int64_t ny_utc_offset(int64_t utc_s) {
  const int64_t year = civil_from_days(pending_floor_div(utc_s, 86400)).year;
  auto weekday = [](int64_t day) { return ((day % 7) + 11) % 7; };  // 0 = Sunday
  const int64_t march1 = days_from_civil(year, 3, 1);
  const int64_t second_sunday = march1 + (7 - weekday(march1)) % 7 + 7;
  const int64_t nov1 = days_from_civil(year, 11, 1);
  const int64_t first_sunday = nov1 + (7 - weekday(nov1)) % 7;
  const int64_t start = second_sunday * 86400 + 7 * 3600;
  const int64_t end = first_sunday * 86400 + 6 * 3600;
  return (utc_s >= start && utc_s < end) ? -14400 : -18000;
}

inline std::string pending_day_text(int64_t day) {
  const CivilDate c = civil_from_days(day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month, c.day);
  return buf;
}

inline bool is_us_trading_day(int64_t day) {
  static constexpr std::array<std::string_view, 20> holidays = {
      "2026-01-01", "2026-01-19", "2026-02-16", "2026-04-03", "2026-05-25", "2026-06-19", "2026-07-03",
      "2026-09-07", "2026-11-26", "2026-12-25", "2027-01-01", "2027-01-18", "2027-02-15", "2027-03-26",
      "2027-05-31", "2027-06-18", "2027-07-05", "2027-09-06", "2027-11-25", "2027-12-24"};
  const int64_t wd = ((day % 7) + 11) % 7;
  if (wd == 0 || wd == 6) return false;
  const std::string text = pending_day_text(day);
  for (std::string_view h : holidays)
    if (h == text) return false;
  return true;
}

inline bool is_us_half_day(int64_t day) {
  const std::string text = pending_day_text(day);
  return text == "2026-11-27" || text == "2026-12-24" || text == "2027-11-26";
}

// "YYYY-MM-DD" or "YYYYMMDD"; any other text is reduced to the digits of its
// first 10 characters. Month 1-12, day 1-31, year 1970 or later.
inline std::optional<int64_t> parse_date_epoch_day(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto read = [&](std::string_view d) -> std::optional<int64_t> {
    const int64_t y = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
    const unsigned m = static_cast<unsigned>((d[4] - '0') * 10 + (d[5] - '0'));
    const unsigned dd = static_cast<unsigned>((d[6] - '0') * 10 + (d[7] - '0'));
    if (m < 1 || m > 12 || dd < 1 || dd > 31 || y < 1970) return std::nullopt;
    return days_from_civil(y, m, dd);
  };
  bool dashed = text.size() == 10 && text[4] == '-' && text[7] == '-';
  if (dashed) {
    for (size_t i = 0; i < 10; ++i)
      if (i != 4 && i != 7 && !digit(text[i])) dashed = false;
  }
  if (dashed) {
    const std::string d = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) + std::string(text.substr(8, 2));
    return read(d);
  }
  bool eight = text.size() == 8;
  for (size_t i = 0; eight && i < 8; ++i) eight = digit(text[i]);
  if (eight) return read(text);
  std::string digits;
  for (size_t i = 0; i < text.size() && i < 10; ++i)
    if (digit(text[i])) digits.push_back(text[i]);
  if (digits.size() != 8) return std::nullopt;
  return read(digits);
}

// Every byte except A-Z, a-z, 0-9, "-", ".", "_" and "~" becomes %XX.
inline std::string percent_encode_query(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace kova::levels_pending
