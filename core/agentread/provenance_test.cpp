#include "core/agentread/provenance.h"

#include <gtest/gtest.h>

namespace kova::agentread {
namespace {

TEST(AgentProvenance, CapLowersOnlyTimedKinds) {
  const auto live = [](std::string_view) { return PriceProvenance{PriceProvenanceKind::live, 5000}; };
  EXPECT_EQ(capped_price_provenance(live, "SPX", 4000).ms, 4000);
  EXPECT_EQ(capped_price_provenance(live, "SPX", 6000).ms, 5000);
  EXPECT_EQ(capped_price_provenance(live, "SPX", std::nullopt).ms, 5000);
  const auto none = [](std::string_view) { return PriceProvenance{}; };
  EXPECT_EQ(capped_price_provenance(none, "SPX", 1).kind, PriceProvenanceKind::none);
  EXPECT_EQ(greeks_held_of(PriceProvenance{PriceProvenanceKind::chain, 7}).kind, GreeksHeld::chain_snapshot);
  EXPECT_EQ(greeks_held_of(PriceProvenance{PriceProvenanceKind::live, 7}).time, 7);
  EXPECT_EQ(greeks_held_of(PriceProvenance{}).kind, GreeksHeld::nothing);
}

}  // namespace
}  // namespace kova::agentread
