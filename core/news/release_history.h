#pragma once
// The history of one economic release series: its past results, as the
// platform's calendar history answer sends them. The reader never fails: a
// point whose date does not read is skipped, a number of the wrong kind or
// not finite is absent. Every text is cleaned (answer_text.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::news {

struct HistoryPoint {
  int64_t date = 0;  // release time, seconds since 1970 UTC
  std::string actual;
  std::optional<double> actual_value;
  std::string forecast;
  std::optional<double> forecast_value;
  std::string previous;
  std::optional<double> previous_value;
  std::string revised;  // may be empty
  friend bool operator==(const HistoryPoint&, const HistoryPoint&) = default;
};

struct ReleaseHistory {
  std::string title;
  std::string currency;  // upper case
  std::string impact;    // as published
  std::vector<HistoryPoint> points;  // oldest first; equal dates in answer order
};

// One element of "points": none when its "date" does not read as a date-time.
// Numbers come from "actualN", "forecastN" and "previousN" (JSON numbers
// only, finite only).
std::optional<HistoryPoint> decode_history_point(const boost::json::value& element);

// The history answer: "title", "currency", "impact" and "points" sorted
// stably by date.
ReleaseHistory read_release_history(const boost::json::value& answer);

// A point's result against its reference (the forecast, else the previous
// figure): +1 better, -1 worse, 0 in line, none without a result or a
// reference. "Better" is higher unless the release title names a figure
// where higher is bad news (`higher_is_better`).
std::optional<int> result_verdict(std::optional<double> actual, std::optional<double> forecast,
                                  std::optional<double> previous, bool higher_better);

}  // namespace kova::news
