#pragma once
// The GEX workspace chart's toolbars: the view toolbar (timeframe, live and
// reset chips, price fit, layout and settings) and the compact layers row.
// Every control only writes a pane parameter.

#include <string>
#include <vector>

#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

// "1m", "5m", "15m", "1h", and "D" unless the symbol is a futures, CFD, FX
// or crypto member.
std::vector<std::string> gex_timeframe_options(std::string_view symbol);

// The settings chip's next value: "off" when `settings` is "on", else "on".
std::string_view gex_settings_toggle_value(const PaneParams& params);

// The view toolbar's items in order, folded by the pane toolbar.
ToolElement gex_view_toolbar(const ViewCtx& ctx);
// The compact layout's row: "⚙ layers" / "✕ layers", the 0D / Wk range
// choice and the live and reset chips.
ToolElement gex_layers_row(const PaneParams& params, bool arabic);

}  // namespace kova::tools::realtime_gex
