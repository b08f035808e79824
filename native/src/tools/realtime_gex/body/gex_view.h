#pragma once
// The GEX workspace tool's view and what its agent read describes of the
// chart: the level state picks the body (platform or device levels shown,
// waited for or failed) or the own-chain view.

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/agent/gex_overlay_layers.h"

namespace kova::tools::realtime_gex {

struct GexStores;

// `stores`: the tool's alert state and marker memory the frame updates.
ToolElement realtime_gex_view(const ViewCtx& ctx, GexStores& stores);

// The lanes, largest flows, net drift, event marks and followed traders'
// lines the pane draws now, for the agent read.
OverlayLayersInput gex_overlay_layers_input(const ViewCtx& ctx, GexStores& stores);

}  // namespace kova::tools::realtime_gex
