#pragma once
// The rows of the pushed edge inputs ("push:/edge/inputs": an object whose
// "rows" array holds one row per underlying), read as the volatility-edge
// scan uses them.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

namespace kova {

using History = std::vector<std::optional<double>>;

struct EdgeInputRow {
  History iv_hist;
  History vrp_hist;
  std::optional<double> rv_up, rv_down, call_iv, put_iv;
  std::string last;
  std::string symbol;  // never empty
  std::optional<double> spot;
  std::string expiry;
  std::optional<double> dte, iv, iv_rank, iv_percentile, iv_z, rv_fwd;
  std::string rv_source;
  std::optional<double> vrp, vrp_z, vrp_call, vrp_put, vrp_call_z, vrp_put_z, event_multiplier,
      rv_fwd_adj, vrp_adj, composite;
  std::string next_earnings, earnings_flag;
  bool passes = false;
  std::string as_of;
  std::optional<std::string> error;  // only for rows without "passes"
};

// Walks the elements of the "rows" array.
struct EdgeRowCursor {
  std::span<const boost::json::value> rows;
  size_t next = 0;
};

// The next element that is an object with a non-empty string "symbol", read
// into a row; skipped elements are passed. None at the end.
std::optional<EdgeInputRow> next_edge_input_row(EdgeRowCursor& cursor);

// The present entries in order, only the last 252 kept.
std::vector<double> recent_present_values(const History& history);

// Shortest text that reads back to the same double, without a trailing ".0".
std::string plain_number_text(double value);

}  // namespace kova
