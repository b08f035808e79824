#pragma once
// Dates, times and short labels of the news and calendar panes. Pure
// functions: no clock of their own (callers pass the times), no locale, no
// state; the parsers and `ny_day_from_secs` never allocate. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova::news {

// The day number (days since 1970-01-01) of the first ten bytes of `text`:
// digits at 0-3 (year), 5-6 (month) and 8-9 (day), any one-byte separator at
// 4 and 7 ("2024/03/10" reads like "2024-03-10"). Month 1-12, day 1-31, the
// day not checked against the month (February 31 is March 2). Not trimmed.
std::optional<int64_t> parse_iso_date_days(std::string_view text);

// A date or date-time text as seconds since 1970 UTC. Trimmed of white space;
// a bare date or a date without a full "Thh:mm" / " hh:mm" is its midnight
// UTC; seconds optional; the last "+" or "-" after the minutes starts a zone
// offset ("hh", "h", "hh:mm", "hhmm"), none means UTC. Hours and minutes are
// not range-checked (25:61 adds 25 h 61 min).
std::optional<int64_t> parse_date_time_secs(std::string_view text);

// The New York day number of a UTC second (floor, so times before 1970 give
// negative days), by the one daylight-saving rule of `ny_utc_offset`.
int64_t ny_day_from_secs(int64_t utc_s);

// "Jan 5" in English, "5 يناير" in Arabic.
std::string day_month_label(int64_t day, bool arabic);

// "just now", "7 min ago", "3 h ago", "2 d ago" (and the Arabic twins) of the
// elapsed seconds; a negative elapsed time is "just now".
std::string ago_label(bool arabic, int64_t elapsed_s);

// False when the lower-cased release title names a figure where a higher
// reading is bad news (unemployment, jobless, claims, layoffs ...).
bool higher_is_better(std::string_view title);

// "Sun" ... "Sat" (Arabic full names) of a day number.
std::string_view weekday_label(int64_t day, bool arabic);

}  // namespace kova::news
