#pragma once
// The option-chain loader the chain panes share (Vol/OI/SG, the vertical
// SG/OI pane, Options Charts): which platform read fetches a pane's chain,
// the chain model with one row per contract and four exposures per row, the
// live refresh from the device's greeks board, the expiry and side choices,
// the status line and the totals by strike. No state of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/chain/option_chain_rows.h"
#include "native/src/tool/tool.h"

namespace kova::charts {

// "legacy" or "zqf2" when `csrc` is exactly that, else "stable".
std::string_view chain_source_choice(const PaneParams& params);

// The platform read of the pane's chain (the symbol's weekly root; `range`
// and `strikes` checked against their lists). None when the symbol may not
// go into a path.
std::optional<ReadRequest> chain_read_path(const ReadParams& params);

// "core:greeks?symbol=T" and "core:greeks?symbol=T&seed=S" (T the canonical
// ticker, S the chain path's fingerprint in lower-case hexadecimal), both
// every 5 s; none without a chain path.
std::vector<ReadRequest> vsg_greeks_reads(const ReadParams& params);

// Parses a chain answer of `path` and registers the model with the device's
// chain intake under the path and the asking tool, with `chain_live_refresh`. The pane model
// shares the registered record.
PaneModel chain_answer_model(std::string_view path, const boost::json::value& body, std::string_view tool_id);

// What a chain view shows: the refreshed chain while the board is ready and
// its seeded refresh has arrived, else the platform chain.
struct ChainShown {
  const OptionChainModel* chain = nullptr;
  const GreeksBoard* board = nullptr;
  bool live = false;
};
ChainShown vsg_chain_answer(const ViewCtx& ctx, const OptionChainModel* platform_chain);

// The `exp` parameter when it is one of the expiries, else "all".
std::string vsg_expiry_param(const PaneParams& params, const std::vector<std::string>& expiries);
// The `exp` pick list: "All expiries" then each expiry.
ToolElement vsg_expiry_picker(const ViewCtx& ctx, const std::vector<std::string>& expiries);

struct ChainClickContext {
  std::string symbol;
  std::string expiry;  // empty for "all"
  std::optional<std::string> side;  // "C" or "P"
};
ChainClickContext vsg_side_choice(const ViewCtx& ctx, std::string_view expiry_filter);

struct ChainStatusLine {
  chainnote::ChainFreshness marks;
  std::string text;
  std::optional<std::string> status;  // the chain's status text, none when the provenance line stands in
  ui::Color colour;
};
// `now_ms` is the wall clock; `quote` the pane symbol's current quote.
ChainStatusLine vsg_chain_status_line(Lang lang, const OptionChainModel& chain, const GreeksBoard* board, bool live,
                                      int64_t now_ms, const std::optional<chainnote::FreshnessQuote>& quote);

}  // namespace kova::charts
