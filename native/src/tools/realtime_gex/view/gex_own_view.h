#pragma once
// The GEX workspace on the symbol's own chain (no platform levels apply):
// levels merged from the chain in use, expiry chips with the thin-chain
// badge, the IV pulse, the regime from the device's greeks, the notes on the
// volume levels and withheld levels, and the side panels. Rebuilt every frame.

#include <optional>
#include <string>
#include <vector>

#include "native/src/charts/level_lines.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/chart/chart_program.h"
#include "native/src/tools/realtime_gex/view/gex_side_panels.h"
#include "native/src/tools/realtime_gex/view/gex_view_parts.h"

namespace kova::tools::realtime_gex {

struct GexFrameCommon;
struct GexStores;

// Everything the own-chain view derives before laying the pane out.
struct GexOwnModel {
  GexChartProgram program;
  bool has_chain = false;
  bool has_set = false;
  std::optional<std::string> withheld;          // the withheld reason
  std::vector<SideLevelLine> lines;             // every on-chart line and edge chip, each with its expiry
  std::vector<int64_t> explicit_days, upcoming;
  int64_t today = 0;
  std::optional<double> thin_contracts;         // set when the chain is thin
  std::string candle_note;
  std::string dte_text;
  std::optional<ColouredText> source_note;
  std::string regime;
  std::optional<double> net_gex_bn;
  std::optional<double> dex_total;
  std::optional<double> alert_price;
  double price = 0;
};
GexOwnModel gex_own_chain_model(const ViewCtx& ctx, const GexFrameCommon& common);

// The pane of the own-chain level state.
ToolElement gex_own_chain_view(const ViewCtx& ctx, GexStores& stores);

}  // namespace kova::tools::realtime_gex
