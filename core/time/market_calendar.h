#pragma once
// New York time and the US market calendar: pure functions of an instant or a
// New York day number. They take no locks, keep no state and never allocate,
// except `day_text`, which returns one short text. Safe on any thread.
//
// Instants are signed 64-bit counts since 1970-01-01 00:00 UTC, in seconds or
// milliseconds as each function says. Every division of an instant is a floor
// division, so instants before 1970 land in the day that contains them.
// A day number is a signed count of days since 1970-01-01 (day 0 a Thursday).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

// A proleptic Gregorian date. `month` is 1-12, `day` 1-31.
struct CivilDate {
  int64_t year = 1970;
  int month = 1;
  int day = 1;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Offset of New York from UTC at the UTC second `utc_s`: -14,400 in daylight
// time, -18,000 in standard time. Today's rule (second Sunday of March 07:00
// UTC to first Sunday of November 06:00 UTC) is applied to every year. Integer
// arithmetic only: no table, no allocation, no system time-zone data.
int64_t ny_utc_offset(int64_t utc_s);

// "HH:MM" of `ms` (since 1970, UTC) in New York time; any int64 value.
std::string fmt_hhmm_ny(int64_t ms);

// The New York day number that contains the UTC millisecond `utc_ms`.
int64_t ny_day_from_ms(int64_t utc_ms);

// Weekday of a day number: 0 = Sunday, 1 = Monday ... 6 = Saturday.
int weekday_of_day(int64_t day);

// The civil date of a day number (eras of 146,097 days, years from 1 March).
CivilDate civil_from_days(int64_t day);

// The inverse, `days_from_civil`, is in core/time/date_text.h.

// "YYYY-MM-DD"; the year zero-padded to at least 4 characters, a minus sign
// counting ("-001-01-01"), so years outside -999..9999 give longer texts.
std::string day_text(int64_t day);

// True on Monday to Friday unless the day is a NYSE holiday: New Year's Day
// (Sunday moves to Monday; a Saturday one is not observed), Martin Luther King
// Jr. Day, Presidents' Day, Good Friday, Memorial Day, Juneteenth (from 2022),
// Independence Day, Labor Day, Thanksgiving and Christmas (Saturday moves to
// Friday, Sunday to Monday). Only four-digit years (1-9999) have holidays.
bool is_us_trading_day(int64_t day);

// True on an early-close day (13:00 New York): the day after Thanksgiving,
// December 24 from Monday to Thursday, and July 3 from Monday to Thursday
// (Independence Day on Tuesday to Friday). Same years as the holidays.
bool is_us_half_day(int64_t day);

// Stock market state at an instant; `key` is one of "open", "overnight",
// "weekend", "holiday", "pre_market", "after_hours", "closed".
struct SessionState {
  std::string_view key;
  bool trading = false;  // "open" or "overnight"
  bool regular = false;  // "open" only
};

enum class Overnight : uint8_t { excluded, included };

// The session at the UTC millisecond `utc_ms`. With `Overnight::included` the
// overnight session (20:15 before a trading day to 09:25 of it) counts.
SessionState session_state_key(int64_t utc_ms, Overnight with_overnight);

// The market session with its labels in both languages (static texts).
struct MarketSession {
  std::string_view key;
  std::string_view label_en;
  std::string_view label_ar;
};

// Session names for panes: "weekend", "futures_break", "holiday", "open",
// "pre_market", "after_hours" or "closed". The open window ends at 16:00 also
// on early-close days.
MarketSession market_session_at(int64_t utc_ms);

// US options market hours (09:30 to 16:15, 13:00 on a half day).
struct MarketHours {
  bool open = false;
  std::optional<int64_t> next_open_s;  // UTC second; present exactly when !open
};

// Whether the options market is open at the UTC second `utc_s`, and when not,
// the next 09:30 New York open.
MarketHours us_market_open_or_next(int64_t utc_s);

}  // namespace kova
