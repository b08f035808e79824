#pragma once
// Parsers of the date and time texts the terminal receives: day names, day
// folder names, replay days and ISO-8601 UTC time stamps. Pure functions with
// fixed positions and explicit digit checks; no locale or time-zone data.
// Every parser refuses years before 1970; none checks the day against the
// month's length (2026-02-30 is 2026-03-02).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/time/market_calendar.h"

namespace kova {

// Day number (days since 1970-01-01) of a proleptic Gregorian date. Linear in
// `day`: a day past the month's end lands in the next month. `month` 1-12.
int64_t days_from_civil(int64_t year, int month, int day);

// "YYYY-MM-DD" or "YYYYMMDD" read directly; any other text is read from the
// ASCII digits among its first 10 characters when there are exactly 8.
std::optional<int64_t> parse_date_epoch_day(std::string_view text);

// An ISO-8601 UTC time ("YYYY-MM-DDThh:mm:ss[.ffffff]" ending in "Z" or
// "+00:00"; a space may stand for the "T") as MICROseconds since 1970 UTC.
// Up to six fraction digits count; a leap second 60 is the next minute's 0.
std::optional<int64_t> parse_iso_utc_ms(std::string_view text);

// A time text as milliseconds since 1970 UTC: a 10-byte date (its midnight
// UTC), a 19-byte "YYYY-MM-DDThh:mm:ss" taken as UTC, or any form
// `parse_iso_utc_ms` reads. Surrounding white space is ignored.
std::optional<int64_t> parse_time_text_ms(std::string_view text);

// The UTC millisecond at which the date (as `parse_date_epoch_day` reads it)
// begins in New York.
std::optional<int64_t> ny_midnight_ms_of_date(std::string_view text);

// The decimal integer written in text[start, end), with an optional leading
// "+" or "-". None for an empty range, a lone sign, any other character, a
// range outside the text or a value beyond 64 bits.
std::optional<int64_t> parse_field_int(std::string_view text, size_t start, size_t end);

}  // namespace kova
