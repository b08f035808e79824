#pragma once
// The option-chain model the chain panes share: one row per contract of a
// platform chain answer with its greeks and four exposures, the refresh of
// those rows from the device's greeks board, and the totals by strike. Pure;
// any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/chainnote/chain_notes.h"
#include "core/local/local_answer.h"

namespace kova {

struct GreeksBoard;

// One option contract of a chain answer.
struct OptionChainRow {
  std::string expiry;     // normally "YYYY-MM-DD"
  std::string moneyness;  // upper case; empty when absent
  double strike = 0;      // always above 0
  double volume = 0;
  double open_interest = 0;
  double gamma = 0;  // read, or derived when the answer has none
  double delta = 0;
  double theta = 0;
  double vega = 0;
  double lambda = 0;
  double iv = 0;  // in the answer's own unit (fraction or percent)
  double bid_volume = 0;
  double ask_volume = 0;
  double bid_volume_acc = 0;
  double ask_volume_acc = 0;
  double total_premium = 0;
  double mid = 0;
  double spot = 0;  // the underlying price of this row's exposures
  double exposure_oi_1pct = 0;    // sign x gamma x OI x spot^2 x 0.01
  double exposure_oi = 0;         // sign x gamma x OI x spot
  double exposure_volume = 0;     // sign x gamma x volume x spot
  double exposure_delta_1pct = 0; // sign x gamma x delta x spot^2 x 0.01
  bool is_call = false;
};

// The parsed chain, shared read-only by the panes.
struct OptionChainModel {
  chainnote::ChainSummary summary;
  std::vector<OptionChainRow> rows;   // answer order
  std::vector<std::string> expiries;  // the rows' non-empty expiries, byte order, unique
  std::string timestamp;
  double spot = 0;  // 0 when none of the first five rows carries one
  bool partial = false;
};

// The per-strike sums of `chain_strike_totals`; net figures sum both sides
// with their signs.
struct StrikeTotals {
  double strike = 0;
  double call_volume = 0, put_volume = 0;
  double call_oi = 0, put_oi = 0;
  double exposure_oi_1pct_net = 0, exposure_oi_1pct_calls = 0, exposure_oi_1pct_puts = 0;
  double exposure_oi_net = 0, exposure_oi_calls = 0, exposure_oi_puts = 0;
  double exposure_volume_net = 0;
  double exposure_delta_1pct_net = 0, exposure_delta_1pct_calls = 0, exposure_delta_1pct_puts = 0;
};

// Never fails: an answer without a "data" list gives an empty chain; rows
// without a positive strike are skipped. `today_days` is the current moment
// as fractional days since 1970 UTC (the system clock, not the replay's).
OptionChainModel read_chain_rows(const boost::json::value& answer, double today_days);
OptionChainModel read_chain_rows(const boost::json::value& answer);

// The chain's four exposures at the row's spot, sign and figures.
void set_row_exposures(OptionChainRow& row);

// The chain refreshed from the live contracts of `board`; none for a model
// of another type or a board without figures. One hash index per call.
std::optional<local::LocalAnswer> chain_live_refresh(const local::LocalAnswer& model, const GreeksBoard& board);

// Rows of the expiry ("all": every row) and side ("all" both, "C" calls,
// anything else puts), summed by strike, ascending.
std::vector<StrikeTotals> chain_strike_totals(const std::vector<OptionChainRow>& rows, std::string_view expiry,
                                              std::string_view side);

}  // namespace kova
