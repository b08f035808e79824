#include "core/greeks/option_pricing.h"

#include <algorithm>
#include <cmath>

#include "core/time/market_calendar.h"

namespace kova {

namespace {

constexpr double kTwoOverSqrtPi = 1.1283791670955126;
constexpr double kSqrtPi = 1.7724538509055159;
constexpr double kSqrtTwoPi = 2.5066282746310002;

bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

// Black-76 price without discounting; the standard erf is accurate enough
// for a bisection to 1e-6.
double black76_price(bool put, double f, double k, double t, double vol) {
  const double s = vol * std::sqrt(t);
  const double d1 = (std::log(f / k) + 0.5 * vol * vol * t) / s;
  const double d2 = d1 - s;
  auto n = [](double x) { return (1 + std::erf(x / std::sqrt(2.0))) / 2; };
  return put ? k * n(-d2) - f * n(-d1) : f * n(d1) - k * n(d2);
}

// A Black-Scholes price through the library's erfc, within about 1e-15 of
// the exact form's per unit of spot and strike: it settles only comparisons
// far from their boundary.
double quick_bs_price(bool put, double spot, double strike, double years, double vol) {
  const double s = vol * std::sqrt(years);
  const double d1 = (std::log(spot / strike) + (kOptionRate + 0.5 * vol * vol) * years) / s;
  const double d2 = d1 - s;
  const double disc = std::exp(-kOptionRate * years);
  const auto n = [](double x) { return 0.5 * std::erfc(-x * 0.7071067811865476); };
  return put ? strike * disc * n(-d2) - spot * n(-d1) : spot * n(d1) - strike * disc * n(d2);
}

// What the pricer works out before its normal_cdf calls.
struct BsParts {
  double sqrt_t, s, d1, d2, disc, phi, vega, decay;
  bool finite;  // gamma, vega, vanna, charm and the decay are finite
};

BsParts bs_parts(double spot, double strike, double years, double vol) {
  BsParts p;
  p.sqrt_t = std::sqrt(years);
  p.s = vol * p.sqrt_t;
  p.d1 = (std::log(spot / strike) + (kOptionRate + 0.5 * vol * vol) * years) / p.s;
  p.d2 = p.d1 - p.s;
  p.disc = std::exp(-kOptionRate * years);
  p.phi = std::exp(-0.5 * p.d1 * p.d1) / kSqrtTwoPi;
  p.vega = spot * p.phi * p.sqrt_t;
  p.decay = vol * spot * p.phi / (2 * p.sqrt_t);
  const double gamma = p.phi / (spot * p.s);
  const double vanna = -p.phi * p.d2 / vol;
  const double charm = -p.phi * (2 * kOptionRate * years - p.d2 * p.s) / (2 * years * p.s);
  p.finite = std::isfinite(gamma) && std::isfinite(p.vega) && std::isfinite(vanna) && std::isfinite(charm) &&
             std::isfinite(p.decay);
  return p;
}

// The price and vega of `black_scholes_greeks`, by the same arithmetic, none
// exactly when it gives none (its delta is finite whenever its price is).
struct PriceVega {
  double price;
  double vega;
};
std::optional<PriceVega> bs_price_vega(bool put, double spot, double strike, double years, double vol);

// erf(|z|) e^(|z|^2) sqrt(pi) / 2 by its series, for |z| below 3: each term
// is the last times 2 z^2 / (2n + 1), until a term is below 1e-17 of the sum.
double erf_series_sum(double a) {
  double term = a;
  double sum = a;
  int n = 0;
  while (term > sum * 1e-17) {
    ++n;
    term = term * 2 * a * a / (2 * n + 1);
    sum += term;
  }
  return sum;
}

// The same for two arguments at once, step for step as above: the two chains
// of divisions overlap instead of waiting on each other.
void erf_series_sums(double a, double b, double& sum_a, double& sum_b) {
  double ta = a, sa = a, tb = b, sb = b;
  int n = 0;
  while (ta > sa * 1e-17 && tb > sb * 1e-17) {
    ++n;
    ta = ta * 2 * a * a / (2 * n + 1);
    tb = tb * 2 * b * b / (2 * n + 1);
    sa += ta;
    sb += tb;
  }
  for (int m = n; ta > sa * 1e-17;) {
    ++m;
    ta = ta * 2 * a * a / (2 * m + 1);
    sa += ta;
  }
  for (int m = n; tb > sb * 1e-17;) {
    ++m;
    tb = tb * 2 * b * b / (2 * m + 1);
    sb += tb;
  }
  sum_a = sa;
  sum_b = sb;
}

// erfc(a) for a at or above 3 (or not a number): modified Lentz evaluation of
// a + (1/2)/(a + (2/2)/(a + ...)).
double erfc_fraction(double a) {
  double f = a;
  double c = a;
  double d = 0;
  for (int i = 1; i < 200; ++i) {
    d = a + (i / 2.0) * d;
    if (std::fabs(d) < 1e-300) d = 1e-300;
    d = 1 / d;
    c = a + (i / 2.0) / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    const double delta = c * d;
    f *= delta;
    if (std::fabs(delta - 1) < 1e-16) break;
  }
  return std::exp(-a * a) / (f * kSqrtPi);
}

// normal_cdf(x) and normal_cdf(-x), both exactly as normal_cdf gives them:
// the two differ only in the sign they put on erf(|x|/sqrt 2).
struct CdfPair {
  double at;       // normal_cdf(x)
  double at_neg;   // normal_cdf(-x)
};

CdfPair cdf_pair_from_series(double z, double a, double sum) {
  const double erf = std::exp(-a * a) * kTwoOverSqrtPi * sum;
  const double signed_erf = z < 0 ? -erf : erf;
  return {(1 - signed_erf) * 0.5, (1 - -signed_erf) * 0.5};
}

CdfPair cdf_pair_from_fraction(double z, double a) {
  const double erfc = erfc_fraction(a);
  const double up = erfc * 0.5;
  const double down = (2 - erfc) * 0.5;
  return {z >= 0 ? up : down, -z >= 0 ? up : down};
}

// The pairs of two arguments.
void normal_cdf_pairs(double x, double y, CdfPair& px, CdfPair& py) {
  const double zx = -x * 0.7071067811865476;
  const double zy = -y * 0.7071067811865476;
  const double ax = std::fabs(zx);
  const double ay = std::fabs(zy);
  if (ax < 3 && ay < 3) {
    double sx = 0, sy = 0;
    erf_series_sums(ax, ay, sx, sy);
    px = cdf_pair_from_series(zx, ax, sx);
    py = cdf_pair_from_series(zy, ay, sy);
    return;
  }
  px = ax < 3 ? cdf_pair_from_series(zx, ax, erf_series_sum(ax)) : cdf_pair_from_fraction(zx, ax);
  py = ay < 3 ? cdf_pair_from_series(zy, ay, erf_series_sum(ay)) : cdf_pair_from_fraction(zy, ay);
}

}  // namespace

double normal_cdf(double x) {
  const double z = -x * 0.7071067811865476;
  const double a = std::fabs(z);
  if (a < 3) {
    double erf = std::exp(-a * a) * kTwoOverSqrtPi * erf_series_sum(a);
    if (z < 0) erf = -erf;
    return (1 - erf) * 0.5;
  }
  const double erfc = erfc_fraction(a);
  return z >= 0 ? erfc * 0.5 : (2 - erfc) * 0.5;
}

std::optional<OptionGreeks> black_scholes_greeks(OptionRight right, double spot, double strike, double years,
                                                 double vol) {
  if (!positive_finite(spot) || !positive_finite(strike) || !positive_finite(years) || !positive_finite(vol)) {
    return std::nullopt;
  }
  const double sqrt_t = std::sqrt(years);
  const double s = vol * sqrt_t;
  const double d1 = (std::log(spot / strike) + (kOptionRate + 0.5 * vol * vol) * years) / s;
  const double d2 = d1 - s;
  const double disc = std::exp(-kOptionRate * years);
  const double phi = std::exp(-0.5 * d1 * d1) / kSqrtTwoPi;
  OptionGreeks g;
  g.gamma = phi / (spot * s);
  g.vega = spot * phi * sqrt_t;
  g.vanna = -phi * d2 / vol;
  g.charm = -phi * (2 * kOptionRate * years - d2 * s) / (2 * years * s);
  const double decay = vol * spot * phi / (2 * sqrt_t);
  CdfPair n1, n2;
  normal_cdf_pairs(d1, d2, n1, n2);
  if (right == OptionRight::call) {
    const double nd1 = n1.at;
    const double nd2 = n2.at;
    g.price = spot * nd1 - strike * disc * nd2;
    g.delta = nd1;
    g.theta = -kOptionRate * strike * disc * nd2 - decay;
  } else {
    const double nmd2 = n2.at_neg;
    g.price = strike * disc * nmd2 - spot * n1.at_neg;
    g.delta = n1.at - 1;
    g.theta = kOptionRate * strike * disc * nmd2 - decay;
  }
  for (double v : {g.price, g.delta, g.gamma, g.vega, g.theta, g.vanna, g.charm}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return g;
}

namespace {

std::optional<PriceVega> bs_price_vega(bool put, double spot, double strike, double years, double vol) {
  if (!positive_finite(spot) || !positive_finite(strike) || !positive_finite(years) || !positive_finite(vol)) {
    return std::nullopt;
  }
  const BsParts p = bs_parts(spot, strike, years, vol);
  if (!p.finite) return std::nullopt;
  double price = 0;
  double theta = 0;
  CdfPair n1, n2;
  normal_cdf_pairs(p.d1, p.d2, n1, n2);
  if (!put) {
    const double nd2 = n2.at;
    price = spot * n1.at - strike * p.disc * nd2;
    theta = -kOptionRate * strike * p.disc * nd2 - p.decay;
  } else {
    const double nmd2 = n2.at_neg;
    price = strike * p.disc * nmd2 - spot * n1.at_neg;
    theta = kOptionRate * strike * p.disc * nmd2 - p.decay;
  }
  if (!std::isfinite(price) || !std::isfinite(theta)) return std::nullopt;
  return PriceVega{price, p.vega};
}

// Whether the exact price at `vol` is above `price` (`above`), or below it;
// none when the pricer gives none there. The quick price settles it when it
// lies far from `price` and the exact pricing surely exists (its parts are
// finite and no product or sum of them can overflow); otherwise it is priced
// exactly.
std::optional<bool> bracket_breached(bool put, double price, double spot, double strike, double years, double vol,
                                     bool above) {
  const BsParts p = bs_parts(spot, strike, years, vol);
  const bool exists = p.finite && std::isfinite(p.d1) && std::isfinite(p.d2) &&
                      std::isfinite(spot + strike * p.disc) &&
                      std::isfinite(std::fabs(kOptionRate * strike * p.disc) + std::fabs(p.decay));
  if (exists) {
    const double quick = quick_bs_price(put, spot, strike, years, vol);
    if (std::isfinite(quick) && std::fabs(quick - price) > (spot + strike) * 1e-12)
      return above ? quick > price : quick < price;
  }
  const auto exact = bs_price_vega(put, spot, strike, years, vol);
  if (!exact) return std::nullopt;
  return above ? exact->price > price : exact->price < price;
}

}  // namespace

tl::expected<double, IvSolveError> implied_vol_solve(OptionRight right, double price, double spot, double strike,
                                                     double years) {
  if (!positive_finite(spot) || !positive_finite(strike) || !positive_finite(years) || !positive_finite(price)) {
    return tl::unexpected(IvSolveError::bad_input);
  }
  const double kd = strike * std::exp(-kOptionRate * years);
  const bool put = right == OptionRight::put;
  const double intrinsic = put ? kd - spot : spot - kd;
  if (price <= std::max(intrinsic, 0.0) + 1e-12) return tl::unexpected(IvSolveError::below_intrinsic);
  if (price >= (put ? kd : spot)) return tl::unexpected(IvSolveError::above_maximum);
  const std::optional<bool> low = bracket_breached(put, price, spot, strike, years, 0.01, true);
  const std::optional<bool> high = bracket_breached(put, price, spot, strike, years, 5.0, false);
  if (!low || !high || *low || *high) return tl::unexpected(IvSolveError::not_bracketed);
  double vol = std::clamp(std::sqrt(6.283185307179586 / years) * price / spot, 0.05, 2.0);
  const double tolerance = std::max(0.001, price) * 1e-12;
  double lo = 0.01;
  double hi = 5.0;
  for (int i = 1;; ++i) {
    const auto g = bs_price_vega(put, spot, strike, years, vol);
    if (!g) return vol;
    const double diff = g->price - price;
    if (std::fabs(diff) < tolerance) return vol;
    if (diff > 0) {
      hi = vol;
    } else {
      lo = vol;
    }
    double next = (lo + hi) / 2;
    if (g->vega > 1e-10) {
      const double newton = vol - diff / g->vega;
      if (std::isfinite(newton) && newton > lo && newton < hi) next = newton;
    }
    if (std::fabs(next - vol) < 1e-9 || hi - lo < 1e-9 || i == 100) return next;
    vol = next;
  }
}

std::optional<double> black76_implied_vol(double price, double futures_price, double strike, double years,
                                          std::string_view option_type) {
  // NaN inputs fail these comparisons' negations below, so test them as
  // "not above 0".
  if (!(price > 0) || !(futures_price > 0) || !(strike > 0) || !(years > 0)) return std::nullopt;
  const bool put = option_type == "P";
  if (put) {
    if (price >= strike || price <= std::max(strike - futures_price, 0.0) + 1e-12) return std::nullopt;
  } else {
    if (price >= futures_price || price <= std::max(futures_price - strike, 0.0) + 1e-12) return std::nullopt;
  }
  if (price > black76_price(put, futures_price, strike, years, 5.0)) return std::nullopt;
  double lo = 0.0001;
  double hi = 5.0;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) * 0.5;
    if (black76_price(put, futures_price, strike, years, mid) < price) {
      lo = mid;
    } else {
      hi = mid;
    }
    if (hi - lo < 1e-6) break;
  }
  return (lo + hi) * 0.5;
}

int64_t expiry_close_ms(int64_t expiry_day) {
  // New York midnight of the expiry day, judged by the offset at 05:00 UTC,
  // then 16 hours on.
  const int64_t m = expiry_day * 86'400 + 18'000;
  const int64_t midnight = ny_utc_offset(m) == -18'000 ? m : expiry_day * 86'400 + 14'400;
  return midnight * 1000 + 57'600'000;
}

std::optional<double> years_to_expiry(int64_t expiry_day, int64_t now_ms) {
  const int64_t left = expiry_close_ms(expiry_day) - now_ms;
  if (left <= 0) return std::nullopt;
  return std::max(static_cast<double>(left) / kMsPerYear, kMinYearsToExpiry);
}

}  // namespace kova
