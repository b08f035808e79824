#pragma once
// One numeric record per option-chain row, whichever feed named its columns
// ("Expiry Date" or "expiry_date", "Open Interest", "OpenInterest" or
// "open_interest", ...). Pure; runs wherever the calling parser runs.

#include <optional>
#include <span>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova {

struct ChainRowNumbers {
  std::optional<int64_t> expiry;  // day number, as `parse_chain_date` reads it
  double strike = 0;
  double gamma = 0;               // 0 unless above 1e-12
  double open_interest = 0;
  double volume = 0;
  double delta = 0;
  double underlying_price = 0;    // the row's price stamp
  double mid = 0;                 // "Mid" above 0, else the bid/ask midpoint
  bool is_call = false;
  friend bool operator==(const ChainRowNumbers&, const ChainRowNumbers&) = default;
};
using GexChainRow = ChainRowNumbers;
using StableChainRow = ChainRowNumbers;

// One record per row, same order and length; never fails: a value that is no
// object gives zeros, no expiry and a put.
ChainRowNumbers parse_chain_row(const boost::json::value& row);
std::vector<ChainRowNumbers> parse_chain_row_keys(std::span<const boost::json::value> rows);

}  // namespace kova
