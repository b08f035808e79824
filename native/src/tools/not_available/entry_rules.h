#pragma once
// What the centre needs to know of tools that are not built yet, kept with
// the stand-in tool that serves their entries: a tool built in its own
// folder answers these through its own operations, and its line here goes.
#include <cstdint>
#include <string_view>

#include "native/src/tool/tool.h"

namespace kova::tools::not_available {

// The planner runs again every second while one of these is open.
uint64_t entry_replan_ms(std::string_view tool_id);
// The two-axis tools the Stable chain sets, and their axis parameters.
bool entry_follows_chain(std::string_view tool_id);
ParamPairs entry_chain_params(std::string_view tool_id, const ChainChoice& choice);
// Fired alerts and agent posts make these answers due again; an Alerts pane
// on screen marks fired alerts as read.
bool entry_follows_alerts(std::string_view tool_id);
bool entry_shows_alerts(std::string_view tool_id);

}  // namespace kova::tools::not_available
