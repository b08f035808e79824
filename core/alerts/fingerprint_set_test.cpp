#include "core/alerts/fingerprint_set.h"

#include <random>
#include <unordered_set>

#include <gtest/gtest.h>

namespace kova::alerts {
namespace {

// Fingerprints whose home slots are the top 8 bits of `h << 56 | j` at
// any table size: sixteen share each home, the last homes' runs wrap past
// the table's end, and j 0 of h 0 is the fingerprint 0.
uint64_t crowded_fingerprint(std::mt19937_64& rng) {
  constexpr uint64_t kInverseOfMultiplier = 0xF1DE83E19937733DULL;
  return ((rng() % 256) << 56 | rng() % 16) * kInverseOfMultiplier;
}

// Random adds and drops over crowded fingerprints (long probe runs, runs
// wrapping the end, growth, a reserve while full of entries, the
// fingerprint 0) agree with a reference set.
TEST(FingerprintSet, AgreesWithAReferenceSet) {
  FingerprintSet set;
  std::unordered_set<uint64_t> ref;
  std::mt19937_64 rng(5);
  for (int step = 0; step < 200'000; ++step) {
    if (step == 100'000) set.reserve(5'000);
    const uint64_t fp = crowded_fingerprint(rng);
    switch (rng() % 3) {
      case 0:
      case 1: ASSERT_EQ(set.insert(fp), ref.insert(fp).second) << step; break;
      default: ASSERT_EQ(set.erase(fp), ref.erase(fp) == 1) << step; break;
    }
    ASSERT_EQ(set.size(), ref.size());
    const uint64_t probe = crowded_fingerprint(rng);
    ASSERT_EQ(set.contains(probe), ref.contains(probe)) << step;
  }
  for (uint64_t fp : ref) EXPECT_TRUE(set.contains(fp));
  set.clear();
  EXPECT_FALSE(set.contains(0));
  EXPECT_EQ(set.size(), 0u);
}

}  // namespace
}  // namespace kova::alerts
