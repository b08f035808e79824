#pragma once
// The drawn greeks status of a chain pane: the one-line provenance of its
// greeks (with the tooltip explaining the price, the volatility sources and
// the model while they are live) and the chain's status line, which warns
// when the chain should not be trusted and otherwise stands aside for the
// provenance line.
#include <string_view>

#include "core/chainnote/chain_notes.h"
#include "core/greeks/greeks_board.h"
#include "native/src/tool/tool.h"

namespace kova::charts {

// What the line reads besides the board, gathered now: the system clock (not
// the replay's), the regular session, and through `sources` (null: a quiet
// device) the ticker's price provenance time, the Arabic note of its current
// quote and whether a replay is shown. Counts the draw for the
// greeks-tick worker's statistics.
chainnote::ProvenanceInputs provenance_inputs_now(const GreeksBoard* board,
                                                  const ChartSources* sources);

// The provenance header at size 11 in its colour; while live, with the
// light grey explanation below it (padding 3 x 8, 6 px away, kept in the window).
ToolElement greeks_provenance_tooltip(const GreeksBoard* board, bool live, std::string_view snapshot_stamp, Lang lang,
                                      const chainnote::ProvenanceInputs& in);
inline ToolElement greeks_provenance_tooltip(const GreeksBoard* board, bool live,
                                             std::string_view snapshot_stamp, Lang lang,
                                             const ChartSources* sources) {
  return greeks_provenance_tooltip(board, live, snapshot_stamp, lang,
                                   provenance_inputs_now(board, sources));
}

// The chain's warnings at size 11 in orange, or the provenance line when the
// board is live for a live pane or nothing is wrong with the chain.
ToolElement chain_status_line(const GreeksBoard* board, bool live, const chainnote::ChainFreshness& freshness,
                              std::string_view snapshot_stamp, Lang lang, const chainnote::ProvenanceInputs& in);
inline ToolElement chain_status_line(const GreeksBoard* board, bool live,
                                     const chainnote::ChainFreshness& freshness,
                                     std::string_view snapshot_stamp, Lang lang,
                                     const ChartSources* sources) {
  return chain_status_line(board, live, freshness, snapshot_stamp, lang,
                           provenance_inputs_now(board, sources));
}

}  // namespace kova::charts
