#pragma once
// The GEX workspace's own date readers and its New York offset. Pure; any
// thread; no allocation beyond the slash form's rewrite.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kova {

// New York's offset from UTC (-14,400 or -18,000 s) decided by the UTC
// calendar date alone: daylight time from 00:00 UTC of March's second Sunday
// up to 00:00 UTC of November's first Sunday. Kept apart from
// `ny_utc_offset`, whose switch instants are the local 02:00: the workspace's
// stored day boundaries were taken with this rule.
int64_t gex_ny_utc_offset(int64_t utc_s);

// "YYYY-MM-DD" read by position (year bytes 0-3, month 5-6, day 8-9, each a
// decimal with an optional sign inside its field; bytes 4 and 7 unchecked;
// anything after byte 10 ignored) as days since 1970-01-01. Month and day
// are not range-checked. None for a text under ten bytes or a bad field.
std::optional<int64_t> parse_iso_day_number(std::string_view text);

// A chain's expiry text: trimmed, then the ISO form when longer than nine
// bytes with "-" at byte 4 ("2025-03-21T00:00:00Z" too), else
// "month/day/year" (a year below 100 gets 2000 added; pieces past the third
// ignored). None when a piece is missing or not an integer.
std::optional<int64_t> parse_chain_date(std::string_view text);

}  // namespace kova
