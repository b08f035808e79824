#pragma once
// The GEX workspace's agent read: the pane's levels note while its platform
// levels show, else the device's live figures, with "overlay_layers" added
// to an object answer.

#include <functional>
#include <optional>

#include <boost/json/value.hpp>

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/agent/gex_overlay_layers.h"

namespace kova::tools::realtime_gex {

// The levels answer for agents of a pane whose levels show from `path`;
// none while that answer is not ready.
using LevelsSourceNote = std::function<std::optional<boost::json::object>(const ViewCtx& ctx, std::string_view path)>;

// `now_ms` is the wall clock. Reads only the response cache.
std::optional<boost::json::value> realtime_gex_agent_read(const ViewCtx& ctx, const LevelsSourceNote& levels_note,
                                                          const OverlayLayersInput& overlay, int64_t now_ms);

}  // namespace kova::tools::realtime_gex
