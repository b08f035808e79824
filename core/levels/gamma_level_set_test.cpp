#include "core/levels/gamma_level_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kova {
namespace {

GammaContractRow row(double strike, double gamma, double oi, bool is_call,
                     std::optional<double> iv = std::nullopt,
                     std::optional<double> years = std::nullopt) {
  return GammaContractRow{iv, years, strike, gamma, oi, is_call};
}

TEST(GammaLevelSetTest, StrikeSumsWallsAndNetWorkedByHand) {
  // F = spot^2 x 100 x 0.01 = 10,000 at spot 100.
  const std::vector<GammaContractRow> rows{
      row(105, 0.02, 1000, true),  // call sum 20   -> 200,000
      row(110, 0.01, 500, true),   // call sum 5    -> 50,000
      row(95, 0.03, 1000, false),  // put sum 30    -> -300,000
      row(90, 0.01, 200, false),   // put sum 2     -> -20,000
      row(100, 0.05, 0, true),     // no open interest: not even its strike
      row(120, std::numeric_limits<double>::quiet_NaN(), 10, true),
  };
  const auto set = gamma_levels_from_profile(rows, 100);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->rows.size(), 4u);
  EXPECT_EQ(set->rows[0].strike, 90);
  EXPECT_EQ(set->rows[0].put_gex, -20000);
  EXPECT_EQ(set->rows[1].net_gex, -300000);
  EXPECT_EQ(set->rows[2].call_gex, 200000);
  EXPECT_EQ(set->rows[2].put_gex, 0);
  EXPECT_EQ(set->rows[3].net_gex, 50000);
  EXPECT_EQ(set->net_gex, -70000);
  EXPECT_EQ(set->net_gex_bn, -0.0001);  // -0.7 in units of 1e-4, rounded away from zero
  EXPECT_EQ(set->call_wall, 105);
  EXPECT_EQ(set->put_wall, 95);
  // No contract has a volatility: no zero gamma, and the regime follows the strike sums.
  EXPECT_FALSE(set->zero_gamma);
  EXPECT_EQ(set->regime, "negative");
  EXPECT_EQ(set->net_gex_at_spot, -70000);
  EXPECT_FALSE(set->call_wall_secondary);
  EXPECT_FALSE(set->put_wall_secondary);
}

TEST(GammaLevelSetTest, ZeroGammaIsInterpolatedOnThePriceGrid) {
  // A call at 110 and a put at 90 with the same volatility, time and open
  // interest cancel where their gammas are equal: d1(110) = -d1(90), that is
  // x = sqrt(110 x 90) x exp(-0.5 iv^2 t) = 99.4987 x exp(-0.005) = 99.0025.
  const std::vector<GammaContractRow> rows{
      row(110, 0.01, 1000, true, 0.2, 0.25),
      row(90, 0.01, 1000, false, 0.2, 0.25),
  };
  const auto set = gamma_levels_from_profile(rows, 100);
  ASSERT_TRUE(set);
  ASSERT_TRUE(set->zero_gamma);
  EXPECT_NEAR(*set->zero_gamma, 99.00, 0.011);
  EXPECT_EQ(*set->zero_gamma, std::round(*set->zero_gamma * 100) / 100);
  // Above the crossing the call's gamma dominates: positive at the price.
  EXPECT_EQ(set->regime, "positive");
  EXPECT_GT(set->net_gex_at_spot, 0);
  EXPECT_EQ(set->call_wall, 110);
  EXPECT_EQ(set->put_wall, 90);

  // Below the crossing the regime turns negative.
  const auto below = gamma_levels_from_profile(rows, 98);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->regime, "negative");
  EXPECT_NEAR(*below->zero_gamma, 99.00, 0.011);
}

TEST(GammaLevelSetTest, WallTiesAndTheStrikeAtThePrice) {
  // Sums 5.0 and 5.000000001 tie: the strike nearer the price wins.
  const auto tie = gamma_levels_from_profile(
      std::vector<GammaContractRow>{row(104, 5.000000001, 1, true), row(102, 5.0, 1, true),
                                    row(99, 1, 1, false)},
      100);
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->call_wall, 102);
  // A strike at the price competes on both sides.
  const auto at = gamma_levels_from_profile(
      std::vector<GammaContractRow>{row(100, 3, 1, true), row(100, 4, 1, false),
                                    row(101, 1, 1, true)},
      100);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->call_wall, 100);
  EXPECT_EQ(at->put_wall, 100);
  EXPECT_EQ(at->net_gex, 0);  // calls 3 + 1 against puts 4
}

TEST(GammaLevelSetTest, SecondaryMarkersFromTheSums) {
  // Call wall 103 (sum 10) and an across peak at 99.8 (sum 12), 0.2 % below the price.
  const auto set = gamma_levels_from_profile(
      std::vector<GammaContractRow>{row(99, 1, 1, true), row(99.8, 12, 1, true),
                                    row(101, 1, 1, true), row(103, 10, 1, true),
                                    row(97, 5, 1, false)},
      100);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->call_wall, 103);
  ASSERT_TRUE(set->call_wall_secondary);
  EXPECT_EQ(*set->call_wall_secondary, (SecondaryMarker{1.2, 99.8, MarkerKind::across}));
}

TEST(GammaLevelSetTest, AbsentForUnusableInput) {
  const std::vector<GammaContractRow> rows{row(100, 0.01, 10, true)};
  EXPECT_FALSE(gamma_levels_from_profile(rows, 0));
  EXPECT_FALSE(gamma_levels_from_profile(rows, -1));
  EXPECT_FALSE(gamma_levels_from_profile(rows, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(gamma_levels_from_profile({}, 100));
  EXPECT_FALSE(gamma_levels_from_profile(
      std::vector<GammaContractRow>{row(100, 0.01, 0, true), row(0, 1, 1, true)}, 100));
  // A total net of exactly 0 (no model) is positive.
  const auto flat = gamma_levels_from_profile(
      std::vector<GammaContractRow>{row(100, 1, 1, true), row(100, 1, 1, false)}, 100);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->regime, "positive");
  EXPECT_EQ(flat->net_gex, 0);
}

}  // namespace
}  // namespace kova
