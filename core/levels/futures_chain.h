#pragma once
// Pushed futures-option chains: one expiry's document read into option rows
// with Black-76 gamma and groups per underlying contract, and the merge of a
// root's documents into one chain with its front contract, price,
// settlement and multiplier. Pure.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/levels/gamma_rows.h"

namespace kova {

struct UnderlyingGroup {
  std::optional<std::string> symbol;
  std::vector<size_t> row_indices;  // positions in the document's rows
  std::vector<double> prices;       // the underlying price of each of those rows
  uint64_t rows_named = 0;          // every document row naming it, kept or skipped
  std::optional<std::string> latest_ts;
  std::map<std::string, uint64_t> settle_date_counts;  // rows with volume by settle date
};

struct ChainUnderlying {
  std::string symbol;
  double settle = 0;
  std::optional<std::string> settle_date;
};

struct FuturesChainDoc {
  int64_t expiry = 0;  // days since 1970
  bool ok = true;
  bool stale = false;
  std::optional<double> multiplier;
  std::vector<ChainOptionRow> rows;
  std::vector<UnderlyingGroup> groups;
  std::vector<ChainUnderlying> underlyings;
};

// One expiry's document; none when it is no object or its "expiry" is not a
// date. `today` (UTC day) sets the years to expiry (half a day at the least).
std::optional<FuturesChainDoc> parse_futures_chain_doc(const boost::json::value& doc, int64_t today);

// The tolerant number reading of the chain documents: numbers, numeric texts
// (0 when unreadable), booleans as 1/0, anything else 0; never non-finite.
double chain_doc_number(const boost::json::value* v);

struct FuturesOptionRoot {
  std::string_view futures_root;
  std::string_view options_root;
  double multiplier = 0;
};
std::span<const FuturesOptionRoot> futures_option_roots();

// The futures root of a futures or options root (trimmed, upper-cased).
std::optional<std::string> futures_root_of(std::string_view text);
// The symbol is the root followed by a month code and one or two digits.
bool is_contract_of_root(std::string_view symbol, std::string_view root);

struct MergedFuturesChain {
  std::optional<double> settle;
  std::vector<ChainOptionRow> rows;
  std::vector<std::string> expiries;
  std::vector<std::string> other_contracts;
  std::optional<std::string> front;
  std::optional<std::string> latest_ts;
  std::optional<std::string> latest_settle_date;
  std::optional<std::string> settle_date;
  std::optional<std::string> mismatch_note;
  double spot = 0;
  double multiplier = 1.0;
  uint64_t other_rows = 0;
  bool stale = false;
};

// Documents 0..45 days out, merged; never fails.
MergedFuturesChain merge_futures_chain(std::string_view root, std::span<const FuturesChainDoc* const> docs,
                                       int64_t today);

}  // namespace kova
