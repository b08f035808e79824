#pragma once
// The NET DRIFT card drawn from its content (header, the three-line session
// chart on the line chart, legend, and the platform's price and Net GEX
// strips with the level moves), and the value cell of the Net Drift pane.

#include <string_view>

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/panels/net_drift_panel.h"

namespace kova::tools::realtime_gex {

ToolElement net_drift_card_element(const NetDriftPanel& panel);

// The card of the pane's symbol: the platform's net-drift answer when held,
// the device's session series, the tape's day and the pane clock; none when
// the content gives none.
std::optional<ToolElement> gex_net_drift_panel(const ViewCtx& ctx, std::string_view symbol);

// The grey label over the compact money value, flashing by its change under
// "netdrift|{key}|{kind}".
ToolElement net_drift_value_cell(std::string_view key, std::string_view label, std::string_view kind, double value);

}  // namespace kova::tools::realtime_gex
