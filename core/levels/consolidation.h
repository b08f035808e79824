#pragma once
// Consolidated levels on this device: a family's index and ETF option
// chains (kind "rth") and its futures-option chain (kind "futures") carried
// onto the scale of one member, the anchor, merged and turned into level
// groups. Inputs from family books and merged futures chains, the UTC time
// texts of the answers, and the two entry points with their refusals. Pure.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/levels/family_book.h"
#include "core/levels/futures_chain.h"
#include "core/levels/futures_group.h"
#include "core/levels/gamma_rows.h"
#include "core/levels/levels_answer.h"

namespace kova {

struct ConsolidationInput {
  std::optional<double> settle;
  std::optional<int64_t> time_ms;
  std::string id;      // "rth:{root}" or "futures:{root}"
  std::string kind;    // "rth" or "futures"
  std::string symbol;
  std::string price_of;
  std::vector<ChainOptionRow> rows;
  std::optional<std::string> built_on;  // "close" when the price is a last close
  std::optional<std::string> close_date;
  std::optional<std::string> settle_date;
  double spot = 0;
  double contract_size = 100;
  bool stale = false;
};

// A live implied volatility's key: expiry day, strike × 1000 rounded half
// away from zero, put flag.
struct LiveIvKey {
  int64_t expiry = 0;
  int64_t strike_milli = 0;
  bool is_put = false;
  friend auto operator<=>(const LiveIvKey&, const LiveIvKey&) = default;
};
using LiveIvMap = std::map<LiveIvKey, double>;

// Rows with gamma at rate 0 from one member book. Contracts 0..45 UTC days
// out are kept until their expiry day's close (16:00 New York, 13:00 on half
// days); SPX, NDX and RUT books until 09:30 New York of that day.
ConsolidationInput input_from_family_book(const FamilyBook& book, double spot, std::optional<std::string> built_on,
                                          std::optional<std::string> close_date, std::optional<int64_t> time_ms,
                                          int64_t now_ms, const LiveIvMap* live_iv);
ConsolidationInput input_from_futures_chain(std::string_view root, const MergedFuturesChain& chain);

// At least 19 characters, the date and time read as by `timestamp_text_ms`
// ("Z" or a numeric ±hh:mm applied, any other suffix none), fractions
// dropped.
std::optional<int64_t> parse_utc_datetime_ms(std::string_view text);
// "2025-12-19T14:30:05" (no fraction, no zone).
std::string format_utc_datetime(int64_t ms);

struct CloseReference {
  double price = 0;
  std::string date;
};
std::optional<CloseReference> close_reference(const ConsolidationInput& input);

std::vector<ChainOptionRow> convert_member_rows(std::span<const ChainOptionRow> rows, double ratio,
                                                double member_contract_size, double anchor_contract_size,
                                                std::span<const double> anchor_strikes, double step);

// A LevelsAnswer (mode "consolidated") or a refusal text.
LevelsResult consolidate_chains(std::string_view target_kind, std::string_view target_symbol,
                                std::span<const ConsolidationInput> inputs, std::string_view set, int64_t now_ms);
LevelsResult consolidate_family_group(const FuturesGroup& group, std::span<const ConsolidationInput> inputs,
                                      std::string_view set, int64_t now_ms);
LevelsResult consolidate_futures_only(std::string_view symbol, const MergedFuturesChain& chain, std::string_view set,
                                      int64_t now_ms);

// The refusal texts the device levels share.
inline constexpr std::string_view kNoLevelsText = "The platform has no levels for this source right now.";
inline constexpr std::string_view kBasisNoRowsText = "The chain this consolidation is priced on has no rows right now.";

}  // namespace kova
