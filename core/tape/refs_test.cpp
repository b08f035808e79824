#include "core/tape/refs.h"

#include <gtest/gtest.h>

namespace kova::tape {
namespace {

constexpr uint64_t kNoon = 43'200'000'000;  // 12:00 after the tape epoch

RefSamples samples_with(std::initializer_list<std::tuple<uint32_t, uint32_t, uint32_t>> strikes,
                        uint8_t ref_class = 1, uint64_t at = kNoon) {
  RefSamples s;
  s.today = 20'521;
  s.ref_class = ref_class;
  for (auto [strike, call, put] : strikes) s.by_expiry[20'521][strike] = {at, call, at, put};
  return s;
}

TEST(ReferenceLevel, ParityRoundingByClass) {
  struct Case {
    uint8_t ref_class;
    uint32_t strike;
    uint32_t call;
    double level;
  };
  const Case cases[] = {
      {0, 5'123'000, 3'700, 5'123.50},  // 5,123.37 → fifty cents
      {1, 49'000, 9'940, 49.99},        // 49.994 → one cent below 50
      {1, 123'000, 4'740, 123.45},      // 123.474 → five cents from 50
  };
  for (const Case& c : cases) {
    RefSamples s = samples_with({{c.strike, c.call, 0}}, c.ref_class);
    s.by_expiry[20'521][c.strike].put_mid = 1;  // a put mid must be present
    s.by_expiry[20'521][c.strike].call_mid = c.call + 1;
    const RefLevel r = reference_level_from_refs(s, kNoon);
    EXPECT_EQ(r.state, RefState::computed);
    EXPECT_DOUBLE_EQ(r.level, c.level);
    EXPECT_EQ(r.strikes_used, 1u);
  }
}

TEST(ReferenceLevel, SpreadTooWideGivesNoLevelAndHeldLevelAges) {
  // Parity values 100.00, 100.10 and 100.30 dollars.
  RefSamples s = samples_with(
      {{99'000, 20'000, 10'000}, {100'000, 11'000, 10'000}, {101'000, 12'000, 10'000}});
  EXPECT_EQ(reference_level_from_refs(s, kNoon).state, RefState::none);
  s.has_held_level = true;
  s.held_level = 1'000'000;
  s.held_time_s = static_cast<uint32_t>(kNoon / 1'000'000) - 30;
  const RefLevel held = reference_level_from_refs(s, kNoon);
  EXPECT_EQ(held.state, RefState::held);
  EXPECT_EQ(held.age_s, 30u);
  EXPECT_FALSE(held.has_expiry);
}

TEST(ReferenceLevel, FreshnessAndSameDayCutOff) {
  RefSamples s = samples_with({{100'000, 10'000, 10'000}}, 1, kNoon - 11'000'000);
  EXPECT_EQ(reference_level_from_refs(s, kNoon).state, RefState::none);  // 11 s old
  s.ref_class = 2;
  EXPECT_EQ(reference_level_from_refs(s, kNoon).state, RefState::computed);

  const uint64_t cut = 55'800'000'000;  // 15:30 New York
  RefSamples today = samples_with({{100'000, 10'000, 10'000}}, 1, cut - 1);
  EXPECT_EQ(reference_level_from_refs(today, cut - 1).state, RefState::computed);
  RefSamples late = samples_with({{100'000, 10'000, 10'000}}, 1, cut);
  EXPECT_EQ(reference_level_from_refs(late, cut).state, RefState::none);
  late.by_expiry[20'522] = late.by_expiry[20'521];
  EXPECT_EQ(reference_level_from_refs(late, cut).expiry, 20'522);
}

}  // namespace
}  // namespace kova::tape
