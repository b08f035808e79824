#pragma once
// The leading "YYYY-MM-DD" of expiry and day texts in pane answers.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/time/date_text.h"

namespace kova {

// Day number since 1970-01-01 of a proleptic Gregorian date; no range check.
inline int64_t epoch_day_of_date(int64_t year, int month, int day) {
  return days_from_civil(year, month, day);
}

// The day a text starts with: at least 10 bytes, "-" at the 5th and 8th; the
// year four digits or a sign and three digits ("-" makes it negative); month
// and day two digits or a sign and one digit. Month 1-12 and day 1-31 give
// the day (no month-length check, no year limit); anything after the 10th
// byte is ignored. Otherwise none.
std::optional<int64_t> date_prefix_epoch_day(std::string_view text);

}  // namespace kova
