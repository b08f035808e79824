#pragma once
// One option quote row of a chain snapshot (a JSON array of such rows for
// one or more underlyings). Rows that do not read are dropped by the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

namespace kova {

struct ChainSnapshotRow {
  std::string root;
  std::string source;  // "chain" or "tape"
  uint64_t strike_milli = 0;
  double bid = 0;
  double ask = 0;
  uint64_t bid_size = 0;
  uint64_t ask_size = 0;
  int64_t t = 0;
  int64_t as_of = 0;
  uint32_t expiry = 0;  // YYYYMMDD
  bool is_put = false;
};

std::optional<ChainSnapshotRow> parse_chain_snapshot_row(const boost::json::value& value);
// A finite number of any JSON kind under `key`.
std::optional<double> finite_number_field(const boost::json::object& object, std::string_view key);

}  // namespace kova
