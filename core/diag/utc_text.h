#pragma once
// UTC time stamps of the program's log lines.

#include <cstdint>
#include <string>

namespace kova {

// "YYYY-MM-DD hh:mm:ssZ" for milliseconds since 1970 UTC: whole seconds (the
// milliseconds are dropped, counting towards minus infinity, so -1 ms is
// 1969-12-31 23:59:59Z), proleptic Gregorian calendar, a year of at least four
// digits. The stamp of startup.log and agent-link.log lines.
std::string format_utc_ms(int64_t ms);

// "YYYY-MM-DD hh:mm:ss.mmmZ": the same with three digits of milliseconds; the
// stamp of diag.log lines.
std::string format_utc_ms_millis(int64_t ms);

// The wall clock in milliseconds since 1970 UTC (0 for a clock set before 1970).
int64_t utc_now_ms();

}  // namespace kova
