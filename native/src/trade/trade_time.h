#pragma once
// The time texts of the trade panes: the portal's time stamps read to whole
// seconds, and a moment written as New York wall-clock time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova::trade {

// A portal time text ("YYYY-MM-DD" + "T" or " " + "hh:mm", optional ":ss" and
// fraction, then the end, "Z" or a "+hh[:mm]" / "-hh[:mm]" zone) as whole
// seconds since 1970 UTC. None for a bare date or anything else it cannot read.
std::optional<int64_t> parse_datetime_text(std::string_view text);

// "Mon 2 Mar 09:30": weekday, day, month, hour and minute in New York
// (summer time followed), with the Arabic names when `arabic`; ASCII digits.
std::string format_ny_time(int64_t utc_seconds, bool arabic);

}  // namespace kova::trade
