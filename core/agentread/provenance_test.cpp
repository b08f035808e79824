#include "core/agentread/provenance.h"

#include <gtest/gtest.h>

namespace kova::agentread {
namespace {

TEST(AgentProvenance, CapLowersOnlyTimedKinds) {
  const PriceProvenance live{PriceProvenanceKind::live, 5000};
  EXPECT_EQ(cap_provenance(live, 4000).ms, 4000);
  EXPECT_EQ(cap_provenance(live, 6000).ms, 5000);
  EXPECT_EQ(cap_provenance(live, std::nullopt).ms, 5000);
  EXPECT_EQ(cap_provenance(PriceProvenance{}, 1), PriceProvenance{});
  EXPECT_EQ(greeks_held_of(PriceProvenance{PriceProvenanceKind::chain, 7}).kind, GreeksHeld::chain_snapshot);
  EXPECT_EQ(greeks_held_of(PriceProvenance{PriceProvenanceKind::live, 7}).time, 7);
  EXPECT_EQ(greeks_held_of(PriceProvenance{}).kind, GreeksHeld::nothing);
}

}  // namespace
}  // namespace kova::agentread
