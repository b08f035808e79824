#pragma once
// The day number of a "YYYY-MM-DD" text read by position, as chain answers
// write their expiries.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kova {

// Days since 1970-01-01 (negative before) of the proleptic Gregorian date in
// bytes 0-9: the year from bytes 0-3 (four digits, or a sign and three), the
// month from 5-6 and the day from 8-9 (two digits, or a sign and one). Bytes
// 4 and 7 are not checked and the numbers are not range-checked (February 31
// counts on into March). None for a text shorter than ten bytes or a
// non-digit where a digit must be.
std::optional<int64_t> parse_iso_day_number(std::string_view text);

}  // namespace kova
