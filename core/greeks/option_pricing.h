#pragma once
// Option pricing on the device: the normal distribution function, a
// Black-Scholes pricer with its greeks, a Black-Scholes implied-volatility
// solver and a Black-76 solver for options on futures. The model is fixed:
// Black-Scholes at a continuous rate of 4 % a year, no dividend, European
// exercise, calendar time to 16:00 New York on the expiry day in years of
// 365 days. Every function is pure, allocates nothing and is safe on any
// thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include <tl/expected.hpp>

namespace kova {

inline constexpr double kOptionRate = 0.04;
inline constexpr double kMsPerYear = 31'536'000'000.0;
// Ten minutes in years: the least time to expiry any pricing uses.
inline constexpr double kMinYearsToExpiry = 1.9025875190258754e-05;

// One pricing; vega per 1.00 of volatility, theta and charm per year, vanna
// per 1.00 of volatility.
struct OptionGreeks {
  double price = 0;
  double delta = 0;
  double gamma = 0;
  double vega = 0;
  double theta = 0;
  double vanna = 0;
  double charm = 0;
};

enum class OptionRight : uint8_t { call = 0, put = 1 };

enum class IvSolveError : uint8_t { bad_input = 0, below_intrinsic = 1, above_maximum = 2, not_bracketed = 3 };

// The standard normal distribution function, through a series for erf below
// |x|/sqrt(2) = 3 and a continued fraction for erfc above.
double normal_cdf(double x);

// Price and greeks, or none when any input is not a finite number above 0 or
// any result is not finite.
std::optional<OptionGreeks> black_scholes_greeks(OptionRight right, double spot, double strike, double years,
                                                 double vol);

// The implied volatility (0.01 to 5.0) of a market price. Prices at most 102
// times (two bracket checks, then up to 100 safeguarded Newton steps).
tl::expected<double, IvSolveError> implied_vol_solve(OptionRight right, double price, double spot, double strike,
                                                     double years);

// Black-76 implied volatility by bisection; a put only when `option_type` is
// exactly "P". None when the price is outside the model's range.
std::optional<double> black76_implied_vol(double price, double futures_price, double strike, double years,
                                          std::string_view option_type);

// 16:00 New York on the day number `expiry_day`, in epoch ms.
int64_t expiry_close_ms(int64_t expiry_day);

// Years from `now_ms` to the expiry's close, floored at ten minutes; none
// when the close has come (0 or fewer ms left).
std::optional<double> years_to_expiry(int64_t expiry_day, int64_t now_ms);

}  // namespace kova
