#pragma once
// What the GEX workspace remembers between frames beyond the response cache:
// the alert pass's per-symbol state and the merge's secondary-marker memory.
// The workspace tool owns one for its panes; tests build their own.

#include "native/src/tools/realtime_gex/alerts/alert_state.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"

namespace kova::tools::realtime_gex {

struct GexStores {
  GexStateMaps alerts;
  GexMarkerMemory markers;
};

}  // namespace kova::tools::realtime_gex
