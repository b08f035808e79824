#include "native/src/trade/trade_time.h"

#include <array>
#include <cstdio>

#include "core/text/white_space.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::trade {

namespace trade_time_detail {

std::optional<int> two_digits(std::string_view s, size_t at) {
  if (at + 2 > s.size()) return std::nullopt;
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return (a - '0') * 10 + (b - '0');
}

constexpr std::array<std::string_view, 7> kWeekdayEn = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kWeekdayAr = {"الأحد",  "الاثنين", "الثلاثاء", "الأربعاء",
                                                        "الخميس", "الجمعة",  "السبت"};
constexpr std::array<std::string_view, 12> kMonthEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthAr = {"يناير",  "فبراير", "مارس",   "أبريل",
                                                       "مايو",   "يونيو",  "يوليو",  "أغسطس",
                                                       "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace trade_time_detail

std::optional<int64_t> parse_datetime_text(std::string_view text) {
  namespace d = trade_time_detail;
  const std::string_view s = trim_white_space(text);
  if (s.size() <= 10) return std::nullopt;
  const std::optional<int64_t> day = parse_date_epoch_day(s.substr(0, 10));
  if (!day || (s[10] != 'T' && s[10] != ' ')) return std::nullopt;
  const std::optional<int> hh = d::two_digits(s, 11);
  const std::optional<int> mm = d::two_digits(s, 14);
  if (!hh || !mm || s.size() < 16 || s[13] != ':' || *hh > 23 || *mm > 59) return std::nullopt;
  size_t i = 16;
  int ss = 0;
  if (i < s.size() && s[i] == ':') {
    const std::optional<int> sec = d::two_digits(s, i + 1);
    if (!sec) return std::nullopt;
    ss = *sec;
    i += 3;
  }
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
  int64_t offset = 0;
  if (i < s.size() && s[i] == 'Z') {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    const int sign = s[i] == '+' ? 1 : -1;
    const size_t zone = s.size() - i;  // characters from the sign on
    const std::optional<int> zh = d::two_digits(s, i + 1);
    if (!zh) return std::nullopt;
    int zm = 0;
    if (zone >= 6) {
      const std::optional<int> m = d::two_digits(s, i + 4);
      if (!m) return std::nullopt;
      zm = *m;
    }
    offset = sign * (int64_t{*zh} * 3600 + int64_t{zm} * 60);
    i = s.size();
  }
  if (i != s.size()) return std::nullopt;
  return *day * 86'400 + int64_t{*hh} * 3600 + int64_t{*mm} * 60 + ss - offset;
}

std::string format_ny_time(int64_t utc_seconds, bool arabic) {
  namespace d = trade_time_detail;
  const int64_t local = utc_seconds + ny_utc_offset(utc_seconds);
  const int64_t days = d::floor_div(local, 86'400);
  const int64_t secs = local - days * 86'400;
  const int64_t weekday = ((days + 4) % 7 + 7) % 7;
  // Civil date from the day number (proleptic Gregorian).
  const int64_t z = days + 719'468;
  const int64_t era = d::floor_div(z, 146'097);
  const int64_t doe = z - era * 146'097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::string_view wd = arabic ? d::kWeekdayAr[weekday] : d::kWeekdayEn[weekday];
  const std::string_view mo = arabic ? d::kMonthAr[month - 1] : d::kMonthEn[month - 1];
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60));
  return std::string(wd) + " " + std::to_string(day) + " " + std::string(mo) + " " + clock;
}

}  // namespace kova::trade
