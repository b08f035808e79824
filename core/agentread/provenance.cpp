#include "core/agentread/provenance.h"

#include <algorithm>

namespace kova::agentread {

PriceProvenance cap_provenance(PriceProvenance p, std::optional<int64_t> cap_ms) {
  if (p.kind != PriceProvenanceKind::none && cap_ms) p.ms = std::min(p.ms, *cap_ms);
  return p;
}

GreeksHeld greeks_held_of(const PriceProvenance& p) {
  GreeksHeld g;
  switch (p.kind) {
    case PriceProvenanceKind::live:
      g.kind = GreeksHeld::device;
      g.time = p.ms;
      break;
    case PriceProvenanceKind::chain:
      g.kind = GreeksHeld::chain_snapshot;
      g.time = p.ms;
      break;
    case PriceProvenanceKind::none:
      break;
  }
  return g;
}

}  // namespace kova::agentread
