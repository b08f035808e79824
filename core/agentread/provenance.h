#pragma once
// A ticker's recorded price provenance with its time lowered to a cap (the
// greeks time an agent read saw), and the greeks source a pane counts from it.

#include <cstdint>
#include <optional>

#include "core/chain/chain_status.h"
#include "core/market/pane_freshness.h"

namespace kova::agentread {

// `p` with a kind that carries a time (chain, live) lowered to the cap when
// the cap is set and smaller.
PriceProvenance cap_provenance(PriceProvenance p, std::optional<int64_t> cap_ms);

// Live greeks are a device source at the provenance time; a chain time is a
// chain snapshot; nothing recorded: nothing.
GreeksHeld greeks_held_of(const PriceProvenance& p);

}  // namespace kova::agentread
