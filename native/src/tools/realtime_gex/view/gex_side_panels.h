#pragma once
// The side panels of the GEX workspace's own-chain view: the LEVELS list,
// the REGIME & IV card and the FLOW list of the largest prints, the panel
// card they share and the small texts they print, and the column that
// gathers them with the panels other parts of the tool build (big flow, net
// drift, followed traders).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/pane_links.h"
#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

// "–" (U+2013), the text of a missing value.
std::string_view en_dash_text();
// The number with `decimals` decimals, or "–" when absent or not finite.
std::string format_opt_number(std::optional<double> value, int decimals);
// "+1.25bn" / "−0.40bn" (U+2212) of a value in billions.
std::string format_signed_bn(double billions);

// A card: the title and subtitle over the content.
ToolElement titled_panel_card(std::string_view title, std::string_view subtitle, ToolElement content);
// The label taking the free width, then the value in `colour`.
ToolElement key_value_row(std::string_view label, std::string value, ui::Color colour);

// One line of the LEVELS list. Each line keeps its own expiry: the lines of
// an explicit expiry open that expiry's contract, not the main set's.
struct SideLevelLine {
  std::string label;  // `level_line_label`
  std::vector<std::string> tags;
  double strike = 0;
  ui::Color colour;
  bool dashed = false;
  std::string expiry;  // "YYYY-MM-DD"; empty when none
};
// "C" for a call wall, "P" for a put wall, "" for both or neither.
std::string_view level_line_right(const std::vector<std::string>& tags);
OpenPaneRequest level_line_contract(std::string_view symbol, const SideLevelLine& line);

// The IV tracker's figures the REGIME & IV card prints.
struct RegimeIvFigures {
  std::optional<double> iv, iv_rank, rv, hv10, hv20, hv30, iv_hv20_gap;
  std::optional<double> forecast_1d, forecast_5d, forecast_22d, spike_probability;
};
struct RegimeCardInput {
  std::string symbol;
  std::string regime;  // "positive", "negative" or other
  std::string net_gex_text;
  std::optional<double> dex_total;               // dollars
  std::optional<RegimeIvFigures> iv;             // none: the tracker is not ready
};
// The card's rows as (label, value) pairs after the header or the
// "Regime unavailable." line (exposed for tests).
std::vector<std::pair<std::string, std::string>> regime_iv_rows(const RegimeIvFigures& iv, bool arabic);
ToolElement regime_iv_card(const RegimeCardInput& in, bool arabic);

// One of the largest prints of the FLOW list.
struct SideFlowPrint {
  std::optional<double> days;  // to expiry
  std::string expiry;          // date text
  std::string side;            // "BUY", "SELL" or "MIX"
  double strike = 0;
  double volume = 0;
  double premium = 0;
  bool call = false;
};
// "FLOW · 0DTE" when every print is 0 days out, else "FLOW · ALL EXP".
std::string flow_card_title(const std::vector<SideFlowPrint>& prints, bool arabic);
// "–", "0DTE" or "{n}d".
std::string flow_expiry_text(std::optional<double> days);

ToolElement levels_card(std::string_view symbol, std::string_view dte_text, const std::vector<SideLevelLine>& lines,
                        bool arabic);
ToolElement flow_card(std::string_view symbol, const std::vector<SideFlowPrint>& prints, bool arabic);

// The column (spacing 8): LEVELS when there are lines, REGIME & IV, the big
// flow table when given (`bigflow` not "off"), the net drift panel when given
// (`drift` not "off"), the followed traders' panel when given, and FLOW only
// while no big-flow table is shown and prints are given.
struct SidePanelsInput {
  const PaneParams* params = nullptr;
  std::string symbol;
  std::string dte_text;
  std::vector<SideLevelLine> lines;
  RegimeCardInput regime;
  std::optional<ToolElement> big_flow, net_drift, followed;
  std::vector<SideFlowPrint> prints;
  bool arabic = false;
};
ToolElement gex_side_panels(SidePanelsInput in);

}  // namespace kova::tools::realtime_gex
