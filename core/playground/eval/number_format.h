#pragma once
// Display texts of numbers in Playground tools: tiles, table cells, gauges,
// axis and control labels. ASCII digits, "," between thousands, "." before
// decimals and "-" as the minus sign, in both languages. Pure; never fail.

#include <cstdint>
#include <string>

namespace kova::playground {

// How a number is shown; the codes are stable (0-7).
enum class NumberFormatKind : uint8_t {
  auto_ = 0,         // chosen by size
  fixed = 1,         // grouped, `decimals` after the point
  percent = 2,       // × 100, grouped, `decimals`, then "%"
  compact = 3,       // 1.2K, 3.4M, 250B, 1.0T
  money_compact = 4, // sign, "$", compact of the absolute value
  time = 5,          // New York HH:MM of a time in ms
  date = 6,          // New York YYYY-MM-DD
  datetime = 7,      // New York YYYY-MM-DD HH:MM
};

struct NumberFormat {
  NumberFormatKind kind = NumberFormatKind::auto_;
  uint8_t decimals = 0;  // fixed and percent only; 0-6 from a spec
  friend bool operator==(const NumberFormat&, const NumberFormat&) = default;
};

// The text of `value` in `format`; "—" (U+2014) for a value that is not finite.
std::string format_number_as(double value, NumberFormat format);

// Exactly `decimals` digits after the point, correctly rounded (ties to even
// on the exact binary value), "," between groups of the integer digits; a
// negative value keeps "-" even when every digit is zero. Any magnitude.
std::string format_fixed_grouped(double value, uint8_t decimals);

// K, M, B or T by the absolute value (1 decimal below 100 of the unit, else
// 0); below 1,000: 0 decimals from 100 or when whole, else 2.
std::string format_compact_number(double value);

struct NyLocalFields {
  int64_t year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
};

// New York local date and time of a UTC millisecond (UTC-4 from the second
// Sunday of March 07:00 UTC to the first Sunday of November 06:00 UTC, else
// UTC-5). Defined for every 64-bit value.
NyLocalFields ny_local_fields(int64_t utc_ms);

}  // namespace kova::playground
