#include "core/time/market_calendar.h"

#include <limits>

#include <fmt/format.h>

#include "core/time/date_text.h"
#include "core/time/int_math.h"

namespace kova {

namespace market_calendar_detail {

using time_math::floor_div;
using time_math::floor_mod;

constexpr int64_t kDay = 86'400;
constexpr int64_t kPreMarket = 14'400;       // 04:00
constexpr int64_t kOvernightEnd = 33'900;    // 09:25
constexpr int64_t kOpen = 34'200;            // 09:30
constexpr int64_t kHalfClose = 46'800;       // 13:00
constexpr int64_t kClose = 57'600;           // 16:00
constexpr int64_t kOptionsClose = 58'500;    // 16:15
constexpr int64_t kBreakStart = 61'200;      // 17:00
constexpr int64_t kBreakEnd = 64'800;        // 18:00
constexpr int64_t kAfterEnd = 72'000;        // 20:00
constexpr int64_t kOvernightStart = 72'900;  // 20:15

// Holiday rules are stated for four-digit years only; other years (texts
// longer than "YYYY-MM-DD") keep every weekday as a trading day.
constexpr int64_t kFirstRuleYear = 1;
constexpr int64_t kLastRuleYear = 9999;

bool is_weekday(int wd) { return wd >= 1 && wd <= 5; }

// A fixed-date holiday: on the date when it is a weekday, the Friday before
// when it falls on Saturday, the Monday after when it falls on Sunday.
bool observed_fixed(int d, int fixed, int wd) {
  return (d == fixed && is_weekday(wd)) || (d == fixed - 1 && wd == 5) ||
         (d == fixed + 1 && wd == 1);
}

// Gregorian Easter Sunday (anonymous computus), as a day number.
int64_t easter_day(int64_t y) {
  int64_t a = y % 19, b = y / 100, c = y % 100;
  int64_t d = b / 4, e = b % 4;
  int64_t f = (b + 8) / 25;
  int64_t g = (b - f + 1) / 3;
  int64_t h = (19 * a + b - d - g + 15) % 30;
  int64_t i = c / 4, k = c % 4;
  int64_t l = (32 + 2 * e + 2 * i - h - k) % 7;
  int64_t m = (a + 11 * h + 22 * l) / 451;
  int64_t n = h + l - 7 * m + 114;
  return days_from_civil(y, static_cast<int>(n / 31), static_cast<int>(n % 31 + 1));
}

// The calendar is computed from rules per call (a handful of comparisons;
// Easter only for Fridays of March and April), so it needs no table that
// ends at some year and no cache.
bool is_holiday(int64_t day, const CivilDate& c, int wd) {
  if (c.year < kFirstRuleYear || c.year > kLastRuleYear) return false;
  switch (c.month) {
    case 1:  // New Year's Day (a Saturday one is not moved), MLK day
      return (c.day == 1 && is_weekday(wd)) || (c.day == 2 && wd == 1) ||
             (wd == 1 && c.day >= 15 && c.day <= 21);
    case 2:  // Presidents' day
      return wd == 1 && c.day >= 15 && c.day <= 21;
    case 3:
    case 4:  // Good Friday
      return wd == 5 && day == easter_day(c.year) - 2;
    case 5:  // Memorial day
      return wd == 1 && c.day >= 25;
    case 6:  // Juneteenth
      return c.year >= 2022 && observed_fixed(c.day, 19, wd);
    case 7:
      return observed_fixed(c.day, 4, wd);
    case 9:  // Labor day
      return wd == 1 && c.day <= 7;
    case 11:  // Thanksgiving
      return wd == 4 && c.day >= 22 && c.day <= 28;
    case 12:
      return observed_fixed(c.day, 25, wd);
    default:
      return false;
  }
}

// A day number split into its year counted from 1 March (eras of 146,097
// days shifted 719,468 days from 0000-03-01) and the day within that year.
struct MarchYear {
  int64_t year;
  int64_t doy;  // 0 = 1 March
};

MarchYear march_year_of(int64_t day) {
  int64_t z = day + 719'468;
  int64_t era = floor_div(z, 146'097);
  int64_t doe = z - era * 146'097;
  int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  return {yoe + era * 400, doe - (365 * yoe + yoe / 4 - yoe / 100)};
}

struct NyTime {
  int64_t day;
  int64_t tod;  // seconds after New York midnight, 0 <= tod < 86,400
};

NyTime ny_time_of(int64_t s) {
  int64_t off = ny_utc_offset(s);
  // Saturate instead of overflowing at the very bottom of the range.
  int64_t local = s >= std::numeric_limits<int64_t>::min() + 18'000
                      ? s + off
                      : std::numeric_limits<int64_t>::min();
  return {floor_div(local, kDay), floor_mod(local, kDay)};
}

}  // namespace market_calendar_detail

int64_t ny_utc_offset(int64_t utc_s) {
  using namespace market_calendar_detail;
  // Work in years that start on 1 March: an instant in January or February
  // then belongs to the previous such year, whose daylight window has already
  // ended, which is the standard time it is in anyway. Everything is measured
  // from that 1 March, so no product can overflow at the ends of the range.
  int64_t days = floor_div(utc_s, kDay);
  int64_t doy = march_year_of(days).doy;
  int64_t since_mar1 = doy * kDay + floor_mod(utc_s, kDay);
  // Days from 1 March to its first Sunday ((day + 4) mod 7 is 0 on Sundays).
  // 1 November is 245 days (35 weeks) later: the same weekday.
  int64_t to_sunday = floor_mod(3 - (days - doy), 7);
  int64_t start = (to_sunday + 7) * kDay + 25'200;  // 2nd Sunday of March, 07:00 UTC
  int64_t end = (to_sunday + 245) * kDay + 21'600;  // 1st Sunday of November, 06:00 UTC
  return (since_mar1 >= start && since_mar1 < end) ? -14'400 : -18'000;
}

int64_t ny_day_from_ms(int64_t utc_ms) {
  using namespace market_calendar_detail;
  int64_t s = floor_div(utc_ms, 1000);
  return floor_div(s + ny_utc_offset(s), kDay);
}

int weekday_of_day(int64_t day) {
  using namespace market_calendar_detail;
  return static_cast<int>(floor_mod(day + 4, 7));
}

CivilDate civil_from_days(int64_t day) {
  using namespace market_calendar_detail;
  MarchYear my = march_year_of(day);
  int64_t mp = (5 * my.doy + 2) / 153;
  int d = static_cast<int>(my.doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {my.year + (m <= 2 ? 1 : 0), m, d};
}

std::string day_text(int64_t day) {
  CivilDate c = civil_from_days(day);
  return fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day);
}

bool is_us_trading_day(int64_t day) {
  using namespace market_calendar_detail;
  int wd = weekday_of_day(day);
  if (!is_weekday(wd)) return false;
  return !is_holiday(day, civil_from_days(day), wd);
}

bool is_us_half_day(int64_t day) {
  using namespace market_calendar_detail;
  CivilDate c = civil_from_days(day);
  if (c.year < kFirstRuleYear || c.year > kLastRuleYear) return false;
  int wd = weekday_of_day(day);
  switch (c.month) {
    case 11:  // the day after Thanksgiving
      return wd == 5 && c.day >= 23 && c.day <= 29;
    case 12:  // Christmas Eve; on a Friday it is the observed Christmas holiday
      return c.day == 24 && wd >= 1 && wd <= 4;
    case 7:  // July 3 before an Independence Day on Tuesday to Friday
      return c.day == 3 && wd >= 1 && wd <= 4;
    default:
      return false;
  }
}

SessionState session_state_key(int64_t utc_ms, Overnight with_overnight) {
  using namespace market_calendar_detail;
  NyTime t = ny_time_of(floor_div(utc_ms, 1000));
  bool trading = is_us_trading_day(t.day);
  int64_t close = is_us_half_day(t.day) ? kHalfClose : kClose;
  if (trading && t.tod >= kOpen && t.tod < close) return {"open", true, true};
  if (with_overnight == Overnight::included) {
    if ((t.tod >= kOvernightStart && is_us_trading_day(t.day + 1)) ||
        (t.tod < kOvernightEnd && trading))
      return {"overnight", true, false};
  }
  int wd = weekday_of_day(t.day);
  if (wd == 0 || wd == 6) return {"weekend", false, false};
  if (!trading) return {"holiday", false, false};
  if (t.tod >= kPreMarket && t.tod < kOpen) return {"pre_market", false, false};
  if (t.tod >= close && t.tod < kAfterEnd) return {"after_hours", false, false};
  return {"closed", false, false};
}

MarketSession market_session_at(int64_t utc_ms) {
  using namespace market_calendar_detail;
  NyTime t = ny_time_of(floor_div(utc_ms, 1000));
  int wd = weekday_of_day(t.day);
  if (wd == 6 || (wd == 0 && t.tod < kBreakEnd) || (wd == 5 && t.tod >= kBreakStart))
    return {"weekend", "weekend: markets closed", "عطلة نهاية الأسبوع: الأسواق مغلقة"};
  if (wd >= 1 && wd <= 4 && t.tod >= kBreakStart && t.tod < kBreakEnd)
    return {"futures_break", "futures daily break (17:00–18:00 New York)",
            "استراحة العقود الآجلة اليومية (17:00–18:00 نيويورك)"};
  bool trading = is_us_trading_day(t.day);
  if (wd != 0 && !trading) return {"holiday", "US market holiday", "عطلة السوق الأمريكية"};
  if (trading) {
    if (t.tod >= kOpen && t.tod < kClose)
      return {"open", "US market open", "السوق الأمريكية مفتوحة"};
    if (t.tod >= kPreMarket && t.tod < kOpen)
      return {"pre_market", "pre-market", "ما قبل الافتتاح"};
    if (t.tod >= kClose && t.tod < kAfterEnd)
      return {"after_hours", "after hours: stocks closed", "بعد الإغلاق: الأسهم مغلقة"};
  }
  return {"closed", "stocks closed, futures open", "الأسهم مغلقة والعقود الآجلة مفتوحة"};
}

MarketHours us_market_open_or_next(int64_t utc_s) {
  using namespace market_calendar_detail;
  NyTime t = ny_time_of(utc_s);
  bool trading = is_us_trading_day(t.day);
  int64_t close = is_us_half_day(t.day) ? kHalfClose : kOptionsClose;
  if (trading && t.tod >= kOpen && t.tod < close) return {true, std::nullopt};
  int64_t d = (trading && t.tod < kOpen) ? t.day : t.day + 1;
  while (!is_us_trading_day(d)) ++d;  // ends within a week
  // 04:00 UTC of the day is New York's previous evening in either season;
  // the offset an hour later tells which 09:30 applies.
  constexpr int64_t kLastDay = (std::numeric_limits<int64_t>::max() - kDay) / kDay;
  if (d > kLastDay) return {false, std::numeric_limits<int64_t>::max()};
  int64_t t4 = d * kDay + kPreMarket;
  int64_t open = ny_utc_offset(t4 + 3'600) == -18'000 ? t4 + 3'600 + kOpen : t4 + kOpen;
  return {false, open};
}

std::string fmt_hhmm_ny(int64_t ms) {
  // Floor division without negating: -ms overflows at the bottom of the range.
  const int64_t secs = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  int64_t local = (secs + ny_utc_offset(secs)) % 86400;
  if (local < 0) local += 86400;
  return fmt::format("{:02}:{:02}", local / 3600, (local % 3600) / 60);
}

}  // namespace kova
