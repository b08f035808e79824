#pragma once
// The GEX workspace tool's view and what its agent read describes of the
// chart: the level state picks the body (platform or device levels shown,
// waited for or failed) or the own-chain view.

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/agent/gex_overlay_layers.h"

namespace kova::tools::realtime_gex {

ToolElement realtime_gex_view(const ViewCtx& ctx);

// The lanes, largest flows, net drift, event marks and followed traders'
// lines the pane draws now, for the agent read.
OverlayLayersInput gex_overlay_layers_input(const ViewCtx& ctx);

}  // namespace kova::tools::realtime_gex
