#pragma once
// Small readers that pull lists out of parsed JSON answers. None fails:
// whatever is missing or of the wrong kind gives an empty result.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::charts {

// A copy of the items of the array `key` of an object; empty otherwise.
std::vector<boost::json::value> json_field_array_copy(const boost::json::value& answer, std::string_view key);

// (time ms, value) pairs: the i-th time with the i-th item of `series`'s
// array `key`, up to the shorter length. A time is a number (below 1e12
// seconds, else ms) or a date-time text (`mark_time_text_ms`); a value is a
// JSON number. Pairs failing either are skipped. `series` may be null.
struct TimedValue {
  double t_ms = 0;
  double value = 0;
  friend bool operator==(const TimedValue&, const TimedValue&) = default;
};
std::vector<TimedValue> series_with_times(const boost::json::value* series,
                                          std::span<const boost::json::value> times, std::string_view key);

// The list cut to its first nine entries.
template <class T>
void truncate_to_nine(std::vector<T>& list) {
  if (list.size() > 9) list.erase(list.begin() + 9, list.end());
}

}  // namespace kova::charts
