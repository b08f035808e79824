#pragma once
// The arguments of a read of the 5-minute history bundle (a data source, or
// an agent's request) checked and turned into one platform path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <tl/expected.hpp>

namespace kova::playground {

struct DatasetRequest {
  std::string path;  // "/api/backtest/data?..."
  uint64_t offset = 0;
};

// Checks "dataset", "symbol", "from" and "to" (in that order; the first
// failure is the result), reads "offset", "limit", "fields", "bucket",
// "expiry" and "right" with their defaults and bounds. Every value put into
// the path is limited to letters, digits, ".", "_", "-" and ",". Pure.
tl::expected<DatasetRequest, std::string> parse_dataset_request(const boost::json::object& args);

// The text names of a list under `key`, trimmed and lower-cased, joined by ","
// (none when absent, not a list or holding no text); "<key>: \"<name>\" is not
// a field name" for a name of other characters.
tl::expected<std::optional<std::string>, std::string> read_field_name_list(const boost::json::object& args,
                                                                           std::string_view key);

// Exactly "YYYY-MM-DD" by its form (digits and hyphens); the calendar is not checked.
bool is_date_text(std::string_view text);

}  // namespace kova::playground
