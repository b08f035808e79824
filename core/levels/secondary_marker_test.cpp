#include "core/levels/secondary_marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kova {
namespace {

std::optional<SecondaryMarker> marker(const std::vector<double>& strikes,
                                      const std::vector<double>& values, double spot,
                                      std::optional<double> wall, bool is_call,
                                      std::optional<SecondaryMarker> previous = std::nullopt) {
  return secondary_wall_marker(strikes, values, spot, wall, is_call, previous);
}

TEST(SecondaryMarkerTest, AcrossMarkersAreCreatedTightAndKeptLoose) {
  // Call side, spot 100, wall 105 (value 10).
  const std::vector<double> strikes{99, 99.5, 99.7, 100.5, 105, 106};
  auto values_with = [](double at_99_5, double at_99_7) {
    return std::vector<double>{1, at_99_5, at_99_7, 2, 10, 1};
  };

  auto m = marker(strikes, values_with(0, 12), 100, 105, true);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (SecondaryMarker{1.2, 99.7, MarkerKind::across}));
  // A ratio of exactly 1 does not outweigh the wall.
  EXPECT_FALSE(marker(strikes, values_with(0, 10), 100, 105, true));

  // 99.5 lies 0.5 % below the price: never created, but kept as a previous marker
  // while it stays a peak of at least 95 % of the wall.
  EXPECT_FALSE(marker(strikes, values_with(12, 0), 100, 105, true));
  const SecondaryMarker previous{1.2, 99.5, MarkerKind::across};
  EXPECT_EQ(marker(strikes, values_with(9.5, 0), 100, 105, true, previous),
            (SecondaryMarker{0.95, 99.5, MarkerKind::across}));
  EXPECT_FALSE(marker(strikes, values_with(9.4, 0), 100, 105, true, previous));

  // Without a wall an across peak has no ratio, and no next marker can exist.
  m = marker(strikes, values_with(0, 12), 100, std::nullopt, true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, MarkerKind::across);
  EXPECT_FALSE(m->ratio.has_value());
  EXPECT_FALSE(marker(strikes, {1, 0, 0, 2, 10, 1}, 100, std::nullopt, true));

  // A wall that matches no strike gives nothing at all.
  EXPECT_FALSE(marker(strikes, values_with(0, 12), 100, 104, true));
  EXPECT_FALSE(marker({}, {}, 100, 104, true));
}

TEST(SecondaryMarkerTest, NextMarkersOnThePutSide) {
  std::vector<double> strikes;
  for (double s = 89; s <= 100; s += 1) strikes.push_back(s);
  auto values = [&](double at_90, double at_94) {
    std::vector<double> v(strikes.size(), 1.0);
    v[1] = at_90;  // 90
    v[5] = at_94;  // 94, next to the wall in the list
    v[6] = 10;     // 95, the wall
    return v;
  };
  EXPECT_EQ(marker(strikes, values(9.6, 1), 100, 95, false),
            (SecondaryMarker{0.96, 90, MarkerKind::next}));
  // Neighbours of the wall never qualify, whatever their values.
  EXPECT_FALSE(marker(strikes, values(1, 9.9), 100, 95, false));
  // A next marker at 92 % is kept, not created.
  EXPECT_FALSE(marker(strikes, values(9.2, 1), 100, 95, false));
  EXPECT_EQ(
      marker(strikes, values(9.2, 1), 100, 95, false, SecondaryMarker{0.96, 90, MarkerKind::next}),
      (SecondaryMarker{0.92, 90, MarkerKind::next}));
  EXPECT_FALSE(
      marker(strikes, values(8.9, 1), 100, 95, false, SecondaryMarker{0.96, 90, MarkerKind::next}));
}

TEST(SecondaryMarkerTest, TiesGoToTheStrikeNearerThePrice) {
  // Two next candidates, 10 and 10 + 5e-9 (a tie): 103 is nearer the spot than 108.
  const std::vector<double> strikes{100, 101, 103, 104, 106, 107, 108, 109};
  const std::vector<double> values{0, 1, 10, 1, 10.4, 1, 10 + 5e-9, 1};
  EXPECT_EQ(marker(strikes, values, 100, 106, true)->strike, 103);
  // A clear winner beats a nearer one.
  const std::vector<double> clear{0, 1, 10, 1, 10.4, 1, 10.1, 1};
  EXPECT_EQ(marker(strikes, clear, 100, 106, true)->strike, 108);
}

TEST(SecondaryMarkerTest, ZeroWallValueGivesAnInfiniteNextRatio) {
  const std::vector<double> strikes{100, 101, 102, 103, 104};
  const std::vector<double> values{0, 0, 0, 1, 5};
  const auto m = marker(strikes, values, 100, 101, true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, MarkerKind::next);
  EXPECT_FALSE(std::isfinite(*m->ratio));
}

}  // namespace
}  // namespace kova
