#pragma once
// The platform's market climate answer: the volatility regime with its
// reasons, the index tape and the volatility indices. Read leniently: the
// reader never fails; what cannot be read takes its default, a tape member or
// index row without its required numbers is dropped. Texts are cleaned of
// direction and control characters.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::news {

struct IndexTapeEntry {
  std::string name;  // the member's key
  double level = 0;
  double change_pct = 0;
  std::optional<double> prev_close;  // finite and above 0
  std::string prev_close_date;
  friend bool operator==(const IndexTapeEntry&, const IndexTapeEntry&) = default;
};

struct VolIndexRow {
  std::string name;
  double close = 0;
  double change_1d_pct = 0;
  double pct_252 = 0;
  friend bool operator==(const VolIndexRow&, const VolIndexRow&) = default;
};

struct ClimateModel {
  std::string label;
  std::vector<std::string> reasons;
  std::string shape;
  std::vector<IndexTapeEntry> tape;       // ascending byte order of the keys
  std::vector<VolIndexRow> vol_indices;  // in kVolIndexNames order
};

// The volatility indices shown, in their order.
inline constexpr std::string_view kVolIndexNames[] = {"VIX1D", "VIX9D", "VIX", "VIX3M", "VIX6M",
                                                      "VVIX",  "VXN",   "RVX", "SKEW"};

// A number of the answer: a JSON number, or a text that reads in full as a
// decimal number ("+" allowed); none unless finite.
std::optional<double> climate_number(const boost::json::value& object, std::string_view key);

// The answer as the model; day changes are worked out from a previous close
// when the tape holds one (see the .cpp).
ClimateModel read_climate(const boost::json::value& answer);

}  // namespace kova::news
