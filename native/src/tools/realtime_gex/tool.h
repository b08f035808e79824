#pragma once
// The GEX workspace tool: its reads, answer models, live chain feed and the
// pane's view. Everything per pane lives in the pane record and the response
// cache; the tool owns what its panes share across frames (the alert pass's
// per-symbol state and the merge's marker memory).

#include <memory>
#include <vector>

#include "native/src/tool/entry_tool.h"

namespace kova::tools::realtime_gex {

// The live chain subscription while the pane works from its own chain: the
// zqf channel's chain scope over the symbol's roots, under the live chain
// read's path.
std::vector<LiveFeedRequest> realtime_gex_live_feeds(const ReadParams& params, const Answers& answers);

std::unique_ptr<Tool> make(const ToolEntry& entry);

}  // namespace kova::tools::realtime_gex
