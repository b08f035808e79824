#pragma once
// Two small pane helpers shared by the tools: the request that opens a
// contract in a `contract` pane, and the sort value of a scanner row.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova {

// The application's request to open a pane: a tool, its symbol and its
// parameters in order.
struct OpenPaneRequest {
  std::string tool_id;
  std::string symbol;
  std::vector<std::pair<std::string, std::string>> params;

  friend bool operator==(const OpenPaneRequest&, const OpenPaneRequest&) = default;
};

// Opens `contract` on the ticker with every leading "$" and then every
// trailing ".X" removed ("$SPX.X" -> "SPX"), with the parameters strike (whole
// strikes without a decimal point, others in the shortest exact text, never
// with an exponent: "5000", "5002.5"), expiry and right as given.
OpenPaneRequest contract_link_ref(std::string_view ticker, double strike, std::string_view expiry,
                                  std::string_view right);

// What a scanner pane's "sort" parameter sorts by.
enum class ScannerSortKey {
  none,
  open_interest,
  volume,
  premium,
  delta,
  days,
  last,
  strike,
  tolvane
};

// "oi", "vol", "prem", "delta", "days", "last", "strike", "tolvane"; anything
// else (including "none" and the empty text) is none.
ScannerSortKey scanner_sort_key_of(std::string_view sort);

// The sort value of one scanner row by the pane's "sort" parameter ("none"
// when absent). For "prem" and "delta" the five-minute values are used when
// `five_minute` (the pane's "mode" is "5min"), the session values otherwise.
// None for an unknown sort or a row whose selected value is missing.
//
// Params: a map from text to text with find(); Row: a record with the
// optional<double> fields open_interest, total_volume, delta_premium,
// delta_acc_premium, delta_ask_bid, delta_acc, days_left, last and strike and
// the double field count_imbalance_pct.
template <class Params, class Row>
std::optional<double> scanner_row_sort_value(const Params& params, bool five_minute,
                                             const Row& row) {
  const auto it = params.find("sort");
  const ScannerSortKey key =
      it == params.end() ? ScannerSortKey::none : scanner_sort_key_of(it->second);
  switch (key) {
    case ScannerSortKey::none:
      return std::nullopt;
    case ScannerSortKey::open_interest:
      return row.open_interest;
    case ScannerSortKey::volume:
      return row.total_volume;
    case ScannerSortKey::premium:
      return five_minute ? row.delta_premium : row.delta_acc_premium;
    case ScannerSortKey::delta:
      return five_minute ? row.delta_ask_bid : row.delta_acc;
    case ScannerSortKey::days:
      return row.days_left;
    case ScannerSortKey::last:
      return row.last;
    case ScannerSortKey::strike:
      return row.strike;
    case ScannerSortKey::tolvane:
      return row.count_imbalance_pct;
  }
  return std::nullopt;
}

}  // namespace kova
