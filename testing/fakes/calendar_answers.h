#pragma once
// The data API's economic calendar answers for tests and benchmarks: weeks
// and days of releases (every listed currency and impact, all-day, holiday
// and untimed rows, revised figures) and release histories of every shape a
// reader must survive, plus routes that serve them by their query.
#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/http_server.h"

namespace kova::testing {

// `count` releases over the seven days from the Sunday `week` (a day number),
// in no particular order. Release i: currency and impact cycle through the
// listed ones (and "", "XAU", "unknown"); every 10th is "All Day", every 15th
// a holiday at 08:30, every 20th has no date; every 7th has a revised prior
// figure; releases at or before `results_until` (seconds) carry a result.
// Ids: "ev<i>", series 1000 + i % 50.
std::string calendar_week_answer(int64_t week, size_t count, int64_t results_until);

// The releases of one day, as the today read answers.
std::string calendar_day_answer(int64_t day, size_t count, int64_t results_until);

enum class HistoryShape : uint8_t {
  kPlain,          // oldest first, forecast and previous figures
  kNewestFirst,    // the same points newest first
  kBadDates,       // every third date unreadable
  kStringNumbers,  // "actualN" as a string
  kNegative,       // a trade balance below zero
  kAllZero,        // every figure 0
  kNoNumbers,      // texts only
  kLowerIsBetter,  // "Initial Jobless Claims"
};
// A history of `points` monthly releases ending at `last` (seconds).
std::string calendar_history_answer(HistoryShape shape, size_t points, int64_t last);

// Serves "/api/news/terminal/calendar?week=", ".../calendar/today" and
// ".../calendar/history?ebaseId=" on `api`: any readable week with
// `week_size` releases, today with 12, and series 1000-1049 as 200-point
// histories of the shape (id % 8); other ids answer 404.
void route_calendar(HttpServer& api, int64_t now_s, size_t week_size = 40);

}  // namespace kova::testing
