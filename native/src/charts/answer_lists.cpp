#include "native/src/charts/answer_lists.h"

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "native/src/charts/gex_marks.h"

namespace kova::charts {

std::vector<boost::json::value> json_field_array_copy(const boost::json::value& answer, std::string_view key) {
  const std::span<const boost::json::value> items = json_field_array(answer, key);
  return {items.begin(), items.end()};
}

std::vector<TimedValue> series_with_times(const boost::json::value* series,
                                          std::span<const boost::json::value> times, std::string_view key) {
  std::vector<TimedValue> out;
  if (!series) return out;
  const std::span<const boost::json::value> values = json_field_array(*series, key);
  const size_t n = std::min(times.size(), values.size());
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const boost::json::value& t = times[i];
    const boost::json::value& v = values[i];
    if (!v.is_number()) continue;
    double t_ms = 0;
    if (t.is_number()) {
      const double x = t.to_number<double>();
      t_ms = x < 1e12 ? x * 1000.0 : x;
    } else if (const std::optional<int64_t> ms = mark_time_ms(&t); ms && t.is_string()) {
      t_ms = static_cast<double>(*ms);
    } else {
      continue;
    }
    out.push_back({t_ms, v.to_number<double>()});
  }
  return out;
}

}  // namespace kova::charts
