#include "core/greeks/option_pricing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/time/date_text.h"

namespace kova {
namespace {

// An independent closed form in long double through the library's erfc.
struct RefGreeks {
  long double price, delta, gamma, vega, theta, vanna, charm;
};

long double ref_n(long double x) { return 0.5L * std::erfc(-x / std::sqrt(2.0L)); }

RefGreeks ref_greeks(bool put, long double s, long double k, long double t, long double v) {
  const long double r = 0.04L;
  const long double sq = std::sqrt(t);
  const long double d1 = (std::log(s / k) + (r + v * v / 2) * t) / (v * sq);
  const long double d2 = d1 - v * sq;
  const long double phi = std::exp(-d1 * d1 / 2) / std::sqrt(2 * 3.14159265358979323846264338327950288L);
  const long double disc = std::exp(-r * t);
  RefGreeks g{};
  g.gamma = phi / (s * v * sq);
  g.vega = s * phi * sq;
  g.vanna = -phi * d2 / v;
  g.charm = -phi * (2 * r * t - d2 * v * sq) / (2 * t * v * sq);
  if (put) {
    g.price = k * disc * ref_n(-d2) - s * ref_n(-d1);
    g.delta = ref_n(d1) - 1;
    g.theta = r * k * disc * ref_n(-d2) - s * phi * v / (2 * sq);
  } else {
    g.price = s * ref_n(d1) - k * disc * ref_n(d2);
    g.delta = ref_n(d1);
    g.theta = -r * k * disc * ref_n(d2) - s * phi * v / (2 * sq);
  }
  return g;
}

// Relative error with a floor: a figure that is itself tiny next to the
// terms it is made of is held to that floor.
void expect_close(const char* what, double got, long double want, long double floor) {
  const long double err = std::fabs(static_cast<long double>(got) - want);
  const long double scale = std::max(std::fabs(want), floor);
  EXPECT_LE(err, 1e-10L * scale) << what << " got " << got << " want " << static_cast<double>(want);
}

struct GridPoint {
  bool put;
  double s, k, t, v;
};

std::vector<GridPoint> pricing_grid() {
  std::vector<GridPoint> out;
  const double k = 100;
  for (double moneyness : {0.5, 0.8, 0.95, 1.0, 1.05, 1.3, 2.0}) {
    for (double t : {kMinYearsToExpiry, 1.0 / 365, 0.1, 0.5, 1.0, 3.0}) {
      for (double v : {0.01, 0.1, 0.3, 1.0, 2.5, 5.0}) {
        for (bool put : {false, true}) out.push_back({put, moneyness * k, k, t, v});
      }
    }
  }
  return out;
}

TEST(OptionPricing, MatchesLongDoubleReferenceOverGrid) {
  for (const auto& p : pricing_grid()) {
    SCOPED_TRACE(::testing::Message() << "put " << p.put << " S " << p.s << " T " << p.t << " vol " << p.v);
    const auto g = black_scholes_greeks(p.put ? OptionRight::put : OptionRight::call, p.s, p.k, p.t, p.v);
    ASSERT_TRUE(g);
    const auto r = ref_greeks(p.put, p.s, p.k, p.t, p.v);
    // A figure that is the difference of two much larger terms (a price far
    // out of the money, a put's delta near 0) carries the rounding of those
    // terms: it is held relative to a 1e-4 share of the strike (of 1 for the
    // delta), the others relative to themselves with floors far below any
    // figure a board shows.
    expect_close("price", g->price, r.price, 1e-4L * p.k);
    expect_close("delta", g->delta, r.delta, 1e-6L);
    expect_close("gamma", g->gamma, r.gamma, 1e-14L);
    expect_close("vega", g->vega, r.vega, 1e-12L);
    expect_close("theta", g->theta, r.theta, 1e-10L);
    expect_close("vanna", g->vanna, r.vanna, 1e-12L);
    expect_close("charm", g->charm, r.charm, 1e-10L);
  }
}

TEST(OptionPricing, PutCallParity) {
  for (const auto& p : pricing_grid()) {
    if (p.put) continue;
    SCOPED_TRACE(::testing::Message() << "S " << p.s << " T " << p.t << " vol " << p.v);
    const auto c = black_scholes_greeks(OptionRight::call, p.s, p.k, p.t, p.v);
    const auto q = black_scholes_greeks(OptionRight::put, p.s, p.k, p.t, p.v);
    ASSERT_TRUE(c && q);
    const long double want = p.s - p.k * std::exp(-0.04L * p.t);
    expect_close("parity", c->price - q->price, want, 1e-4L * p.k);
    EXPECT_NEAR(c->delta - q->delta, 1.0, 1e-15);
  }
}

TEST(OptionPricing, GreeksAgreeWithCentralDifferences) {
  for (const auto& p : pricing_grid()) {
    // Differences need a price that moves smoothly at the step sizes.
    if (p.v < 0.1 || p.t < 0.05) continue;
    SCOPED_TRACE(::testing::Message() << "put " << p.put << " S " << p.s << " T " << p.t << " vol " << p.v);
    const auto right = p.put ? OptionRight::put : OptionRight::call;
    auto price = [&](double s, double t, double v) { return black_scholes_greeks(right, s, p.k, t, v)->price; };
    auto delta = [&](double s, double t, double v) { return black_scholes_greeks(right, s, p.k, t, v)->delta; };
    const auto g = *black_scholes_greeks(right, p.s, p.k, p.t, p.v);
    const double hs = p.s * 1e-4, ht = 1e-5, hv = 1e-5;
    EXPECT_NEAR(g.delta, (price(p.s + hs, p.t, p.v) - price(p.s - hs, p.t, p.v)) / (2 * hs), 1e-6);
    EXPECT_NEAR(g.gamma, (delta(p.s + hs, p.t, p.v) - delta(p.s - hs, p.t, p.v)) / (2 * hs), 1e-6);
    EXPECT_NEAR(g.vega, (price(p.s, p.t, p.v + hv) - price(p.s, p.t, p.v - hv)) / (2 * hv), 1e-4 * p.s);
    EXPECT_NEAR(g.theta, -(price(p.s, p.t + ht, p.v) - price(p.s, p.t - ht, p.v)) / (2 * ht), 1e-4 * p.s);
    EXPECT_NEAR(g.vanna, (delta(p.s, p.t, p.v + hv) - delta(p.s, p.t, p.v - hv)) / (2 * hv), 1e-5);
    EXPECT_NEAR(g.charm, -(delta(p.s, p.t + ht, p.v) - delta(p.s, p.t - ht, p.v)) / (2 * ht), 1e-4);
  }
}

TEST(OptionPricing, RejectsBadInputs) {
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  for (auto args : std::vector<std::array<double, 4>>{
           {0, 100, 1, 0.2}, {100, -1, 1, 0.2}, {100, 100, 0, 0.2}, {100, 100, 1, 0}, {nan, 100, 1, 0.2},
           {100, inf, 1, 0.2}, {100, 100, inf, 0.2}, {100, 100, 1, nan}}) {
    EXPECT_FALSE(black_scholes_greeks(OptionRight::call, args[0], args[1], args[2], args[3]));
  }
}

TEST(OptionPricing, NormalCdfEdges) {
  EXPECT_EQ(normal_cdf(0), 0.5);
  EXPECT_NEAR(normal_cdf(-5) + normal_cdf(5), 1.0, 1e-15);
  // The continued fraction keeps the tails relative (to the rounding of
  // e^(-x^2/2) in doubles); the series branch
  // (|x| below 3 sqrt 2) computes 1 - erf and is exact to the double's step
  // of 1.
  for (double x : {-30.0, -8.0, -5.0, -4.2427, 4.2427, 6.0}) {
    SCOPED_TRACE(x);
    const long double want = ref_n(x);
    EXPECT_LE(std::fabs(normal_cdf(x) - want), 1e-12L * want);
  }
  for (double x : {-4.2426, -2.0, -1.0, -1e-9, 0.3, 2.0, 4.2426}) {
    SCOPED_TRACE(x);
    EXPECT_LE(std::fabs(normal_cdf(x) - ref_n(x)), 3e-16L);
  }
  EXPECT_EQ(normal_cdf(-40), 0.0);
  EXPECT_EQ(normal_cdf(40), 1.0);
}

TEST(OptionPricing, SolverRoundTrips) {
  for (const auto& p : pricing_grid()) {
    if (p.v > 4.0) continue;
    const auto right = p.put ? OptionRight::put : OptionRight::call;
    const auto g = black_scholes_greeks(right, p.s, p.k, p.t, p.v);
    // A price whose vega is too small to carry the volatility back (a far
    // tail) cannot round-trip in doubles: those are left out.
    if (g->vega < 1e-4 * p.s * std::sqrt(p.t)) continue;
    SCOPED_TRACE(::testing::Message() << "put " << p.put << " S " << p.s << " T " << p.t << " vol " << p.v);
    const auto iv = implied_vol_solve(right, g->price, p.s, p.k, p.t);
    ASSERT_TRUE(iv) << static_cast<int>(iv.error());
    EXPECT_NEAR(*iv, p.v, 1e-9);
  }
}

// The solver's steps written out over the full pricer: the solver must give
// the same answers bit for bit, also at prices next to each bracket end.
tl::expected<double, IvSolveError> solve_by_the_steps(OptionRight right, double price, double spot, double strike,
                                                      double years) {
  const auto ok = [](double v) { return std::isfinite(v) && v > 0; };
  if (!ok(spot) || !ok(strike) || !ok(years) || !ok(price)) return tl::unexpected(IvSolveError::bad_input);
  const double kd = strike * std::exp(-0.04 * years);
  const bool put = right == OptionRight::put;
  if (price <= std::max(put ? kd - spot : spot - kd, 0.0) + 1e-12) return tl::unexpected(IvSolveError::below_intrinsic);
  if (price >= (put ? kd : spot)) return tl::unexpected(IvSolveError::above_maximum);
  const auto low = black_scholes_greeks(right, spot, strike, years, 0.01);
  const auto high = black_scholes_greeks(right, spot, strike, years, 5.0);
  if (!low || !high || low->price > price || high->price < price) return tl::unexpected(IvSolveError::not_bracketed);
  double vol = std::clamp(std::sqrt(6.283185307179586 / years) * price / spot, 0.05, 2.0);
  const double tolerance = std::max(0.001, price) * 1e-12;
  double lo = 0.01, hi = 5.0;
  for (int i = 1;; ++i) {
    const auto g = black_scholes_greeks(right, spot, strike, years, vol);
    if (!g) return vol;
    const double diff = g->price - price;
    if (std::fabs(diff) < tolerance) return vol;
    (diff > 0 ? hi : lo) = vol;
    double next = (lo + hi) / 2;
    if (g->vega > 1e-10) {
      const double newton = vol - diff / g->vega;
      if (std::isfinite(newton) && newton > lo && newton < hi) next = newton;
    }
    if (std::fabs(next - vol) < 1e-9 || hi - lo < 1e-9 || i == 100) return next;
    vol = next;
  }
}

TEST(OptionPricing, SolverFollowsItsStepsExactly) {
  for (const auto& p : pricing_grid()) {
    const auto right = p.put ? OptionRight::put : OptionRight::call;
    const double price = black_scholes_greeks(right, p.s, p.k, p.t, p.v)->price;
    const double at_low = black_scholes_greeks(right, p.s, p.k, p.t, 0.01)->price;
    const double at_high = black_scholes_greeks(right, p.s, p.k, p.t, 5.0)->price;
    for (double q : {price, price * 1.37, at_low, std::nextafter(at_low, 0.0), std::nextafter(at_low, 1e300), at_high,
                     std::nextafter(at_high, 0.0), std::nextafter(at_high, 1e300)}) {
      SCOPED_TRACE(::testing::Message() << "put " << p.put << " S " << p.s << " T " << p.t << " price " << q);
      const auto got = implied_vol_solve(right, q, p.s, p.k, p.t);
      const auto want = solve_by_the_steps(right, q, p.s, p.k, p.t);
      ASSERT_EQ(got.has_value(), want.has_value());
      if (got) EXPECT_EQ(*got, *want);
      else EXPECT_EQ(got.error(), want.error());
    }
  }
}

TEST(OptionPricing, SolverErrorsAtTheirBoundaries) {
  const double s = 100, k = 90, t = 0.5;
  const double kd = k * std::exp(-0.04 * t);
  struct Case {
    OptionRight right;
    double price, spot;
    IvSolveError want;
  };
  for (const auto& c : std::vector<Case>{
           {OptionRight::call, 0, s, IvSolveError::bad_input},
           {OptionRight::call, 1, std::nan(""), IvSolveError::bad_input},
           {OptionRight::call, s - kd + 1e-12, s, IvSolveError::below_intrinsic},
           {OptionRight::call, s, s, IvSolveError::above_maximum},
           {OptionRight::put, kd, s, IvSolveError::above_maximum},
           {OptionRight::put, 1e-13, s, IvSolveError::below_intrinsic},
       }) {
    SCOPED_TRACE(c.price);
    const auto got = implied_vol_solve(c.right, c.price, c.spot, k, t);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.want);
  }
  // Above the intrinsic value but below the value at 1 % volatility.
  // At the forward's strike the intrinsic value is 0.
  const double fk = 100 * std::exp(0.04 * t);
  const double floor_price = black_scholes_greeks(OptionRight::call, 100, fk, t, 0.01)->price;
  EXPECT_EQ(implied_vol_solve(OptionRight::call, floor_price * 0.999, 100, fk, t).error(),
            IvSolveError::not_bracketed);
  EXPECT_NEAR(*implied_vol_solve(OptionRight::call, floor_price * 1.001, 100, fk, t), 0.01001, 1e-6);
  // Just above the intrinsic bound the solve goes through to the bracket.
  EXPECT_NE(implied_vol_solve(OptionRight::call, s - kd + 1e-9, s, k, t).error(), IvSolveError::below_intrinsic);
}

TEST(OptionPricing, Black76RoundTripsAndTypes) {
  auto price76 = [](bool put, double f, double k, double t, double v) {
    const double d1 = (std::log(f / k) + 0.5 * v * v * t) / (v * std::sqrt(t));
    const double d2 = d1 - v * std::sqrt(t);
    auto n = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    return put ? k * n(-d2) - f * n(-d1) : f * n(d1) - k * n(d2);
  };
  for (double v : {0.05, 0.2, 0.8, 2.0}) {
    for (double k : {4500.0, 5000.0, 5500.0}) {
      const double call = price76(false, 5000, k, 0.25, v);
      const double put = price76(true, 5000, k, 0.25, v);
      EXPECT_NEAR(*black76_implied_vol(call, 5000, k, 0.25, "C"), v, 2e-6);
      EXPECT_NEAR(*black76_implied_vol(put, 5000, k, 0.25, "P"), v, 2e-6);
    }
  }
  const double put = price76(true, 5000, 5000, 0.25, 0.2);
  // Only the exact "P" is a put; "p" and other texts read as calls.
  for (const char* type : {"C", "call", "", "p"}) {
    EXPECT_NEAR(*black76_implied_vol(put, 5000, 5000, 0.25, type), 0.2, 2e-6) << type;  // ATM: same price
  }
  EXPECT_FALSE(black76_implied_vol(0, 5000, 5000, 0.25, "C"));
  EXPECT_FALSE(black76_implied_vol(10, 5000, 0, 0.25, "C"));
  EXPECT_FALSE(black76_implied_vol(5000, 5000, 4000, 0.25, "C"));  // at or above F
  EXPECT_FALSE(black76_implied_vol(1000, 5000, 4000, 0.25, "C"));  // at the intrinsic value
  EXPECT_FALSE(black76_implied_vol(4999, 5000, 100000, 0.25, "C"));  // beyond 500 % volatility
}

// The pricer written plainly, one normal_cdf call per figure as in the
// formulas: the pricer shares work between the calls and must still give
// these figures bit for bit.
OptionGreeks plain_bs_greeks(bool put, double spot, double strike, double years, double vol) {
  const double sqrt_t = std::sqrt(years);
  const double s = vol * sqrt_t;
  const double d1 = (std::log(spot / strike) + (0.04 + 0.5 * vol * vol) * years) / s;
  const double d2 = d1 - s;
  const double disc = std::exp(-0.04 * years);
  const double phi = std::exp(-0.5 * d1 * d1) / 2.5066282746310002;
  OptionGreeks g;
  g.gamma = phi / (spot * s);
  g.vega = spot * phi * sqrt_t;
  g.vanna = -phi * d2 / vol;
  g.charm = -phi * (2 * 0.04 * years - d2 * s) / (2 * years * s);
  const double decay = vol * spot * phi / (2 * sqrt_t);
  if (!put) {
    g.price = spot * normal_cdf(d1) - strike * disc * normal_cdf(d2);
    g.delta = normal_cdf(d1);
    g.theta = -0.04 * strike * disc * normal_cdf(d2) - decay;
  } else {
    g.price = strike * disc * normal_cdf(-d2) - spot * normal_cdf(-d1);
    g.delta = normal_cdf(d1) - 1;
    g.theta = 0.04 * strike * disc * normal_cdf(-d2) - decay;
  }
  return g;
}

TEST(OptionPricing, SharedCdfWorkKeepsEveryFigureExact) {
  // Spots put d1 and d2 on either side of |x| = 3 sqrt 2 (where normal_cdf
  // changes method), at 0 and far out; volatilities from 1 % to 500 %.
  std::vector<double> spots;
  for (double m = 0.3; m < 3.5; m *= 1.013) spots.push_back(100 * m);
  for (double spot : {100.0, 100 * std::exp(-0.04 * 0.5 - 0.5 * 0.04 * 0.04 * 0.5), 1e-3, 1e5}) spots.push_back(spot);
  size_t compared = 0;
  for (double spot : spots) {
    for (double t : {kMinYearsToExpiry, 0.02, 0.5, 3.0}) {
      for (double v : {0.01, 0.04, 0.2, 0.9, 5.0}) {
        for (bool put : {false, true}) {
          const auto got = black_scholes_greeks(put ? OptionRight::put : OptionRight::call, spot, 100, t, v);
          const OptionGreeks want = plain_bs_greeks(put, spot, 100, t, v);
          if (!got) continue;  // a figure that is not finite
          ++compared;
          SCOPED_TRACE(::testing::Message() << "put " << put << " S " << spot << " T " << t << " vol " << v);
          EXPECT_EQ(got->price, want.price);
          EXPECT_EQ(got->delta, want.delta);
          EXPECT_EQ(got->theta, want.theta);
          EXPECT_EQ(got->gamma, want.gamma);
        }
      }
    }
  }
  EXPECT_GT(compared, 3000u);
}

// 16:00 New York on the DST switch days, as the formula gives it: the offset
// is judged at 05:00 UTC, before either switch, so both Sundays keep the
// night's offset for their close.
TEST(OptionPricing, ExpiryCloseOnDstSwitchDays) {
  struct Case {
    int y, m, d;
    int64_t close_utc_hour;
  };
  for (const auto& c : std::vector<Case>{{2026, 3, 6, 21},    // Friday before: EST
                                         {2026, 3, 8, 21},    // spring forward Sunday
                                         {2026, 3, 9, 20},    // Monday after: EDT
                                         {2026, 10, 30, 20},  // Friday before: EDT
                                         {2026, 11, 1, 20},   // fall back Sunday
                                         {2026, 11, 2, 21}}) {
    const int64_t day = days_from_civil(c.y, c.m, c.d);
    EXPECT_EQ(expiry_close_ms(day), (day * 86'400 + c.close_utc_hour * 3600) * 1000) << c.m << "/" << c.d;
  }
  const int64_t day = days_from_civil(2026, 3, 20);
  const int64_t close = expiry_close_ms(day);
  EXPECT_FALSE(years_to_expiry(day, close));
  EXPECT_DOUBLE_EQ(*years_to_expiry(day, close - 5 * 60'000), kMinYearsToExpiry);
  EXPECT_DOUBLE_EQ(*years_to_expiry(day, close - 86'400'000), 86'400'000 / kMsPerYear);
}

}  // namespace
}  // namespace kova
