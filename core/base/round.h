#pragma once
// Rounding to nearest, halves away from zero (as std::round), on hot paths
// without the library call.

#include <cstdint>

namespace kova {

// std::round of x >= 0: below 2^52 the truncation and the fraction left are
// both exact; from 2^52 up every double is whole and comes back as it is (as
// do infinity and NaN).
constexpr double round_nonnegative(double x) {
  if (!(x < 4'503'599'627'370'496.0)) return x;
  const double whole = static_cast<double>(static_cast<int64_t>(x));
  return x - whole >= 0.5 ? whole + 1.0 : whole;
}

}  // namespace kova
