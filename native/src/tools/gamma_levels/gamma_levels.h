#pragma once
// The Gamma Levels pane: dealer gamma by strike for one underlying, with the
// flip, the walls and their secondary levels, the net exposure and the
// volatility figures beside them. On the level road it shows the levels
// table; on its own road it reads the platform's IV-tracking set and works
// a live set out on the device from the stable chain and the greeks board.
// Reads, parsing, the device computation and the agent summary are plain
// functions; the view assembles them every frame.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/chain/chain_answer.h"
#include "core/chainnote/chain_notes.h"
#include "core/levels/gamma_level_set.h"
#include "core/local/local_answer.h"
#include "native/src/tool/entry_tool.h"

namespace kova {
struct GreeksBoard;
}

namespace kova::tools::gamma_levels {

inline constexpr std::string_view kToolId = "gamma-levels";
inline constexpr std::string_view kNoDataForSymbol = "No data for this symbol.";

// The set the view draws; the model of the IV-tracking read.
struct GexLevels {
  std::optional<double> implied_volatility;
  std::optional<double> iv_rank;
  std::optional<double> realized_vol;
  std::optional<double> net_gex_bn;
  std::optional<double> gamma_flip;
  std::optional<double> call_wall;
  std::optional<double> put_wall;
  std::optional<SecondaryMarker> call_wall_secondary;
  std::optional<SecondaryMarker> put_wall_secondary;
  std::string regime;
  std::vector<std::pair<double, double>> profile;  // (strike, net GEX), answer order
  double spot = 0;
};

// The stable chain answer: its rows and the contract keys of its rows.
struct StableChainAnswer {
  ChainAnswer chain;
  std::vector<uint64_t> keys;
  chainnote::ChainSummary summary;  // when it was taken and the prices its rows carry
};

// The set worked out on the device for the seeded greeks read.
struct DeviceLiveLevels {
  GammaLevelSet levels;
  std::optional<double> atm_iv_pct;
};

// The pane's own four reads, in their fixed order: IV tracking, stable
// chain, greeks board, seeded greeks read. None for a symbol that may not
// enter a path.
std::vector<ReadRequest> gamma_levels_reads(const ReadParams& params);
std::vector<ReadRequest> gamma_levels_reads_with_answers(const ReadParams& params, const Answers& answers);

// The IV-tracking answer, or "No data for this symbol." without a price.
Result<GexLevels> parse_iv_tracking(const boost::json::value& body);
ParsedAnswer gamma_levels_parse_answer(std::string_view path, const boost::json::value& body);

// The device-live set of a stored stable chain against a greeks board; none
// when the model is not a stable chain, the board has no figures or holds
// none of the chain's contracts.
std::optional<local::LocalAnswer> device_live_levels(const local::LocalAnswer& model, const GreeksBoard& board);

// The data the view and agent read show: the device-live set when ready,
// else the IV-tracking set.
struct ShownLevels {
  std::optional<GexLevels> levels;
  bool device_live = false;
  // When nothing is shown: the IV-tracking read's state (missing or its
  // error text) and the greeks read's note.
  std::optional<std::string> iv_error;
  bool greeks_ready = false;
  std::string greeks_note;
};
ShownLevels shown_levels(const ViewCtx& ctx);

// The profile rows drawn: windows from 6 % of the price, grown by 1.6 while
// no more than 11 rows qualify and the next window stays within `limit`.
template <class Row, class StrikeOf>
std::vector<Row> strike_window_of(const std::vector<Row>& profile, double price, double limit, StrikeOf strike_of) {
  std::vector<Row> rows;
  if (!(price > 0)) return rows;
  for (double w = 0.06; w <= limit; w *= 1.6) {
    rows.clear();
    for (const Row& r : profile)
      if (std::fabs(strike_of(r) / price - 1) <= w) rows.push_back(r);
    if (rows.size() > 11) break;
  }
  return rows;
}
std::vector<std::pair<double, double>> strike_window(const std::vector<std::pair<double, double>>& profile,
                                                     double price, double limit);

// The 40 rows nearest the price, by strike ascending, net GEX rounded.
boost::json::array gex_by_strike_json(const std::vector<std::pair<double, double>>& profile, double price);

// The Net GEX tile: sign always, two decimals, "B"; the en dash when absent.
std::string net_gex_text(std::optional<double> bn);

std::optional<boost::json::value> gamma_levels_agent_read(const ViewCtx& ctx);
ToolElement gamma_levels_view(const ViewCtx& ctx);

std::unique_ptr<Tool> make(const ToolEntry& entry);

}  // namespace kova::tools::gamma_levels
