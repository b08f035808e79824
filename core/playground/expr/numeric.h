#pragma once
// Saturating conversions used wherever a double becomes a count or a time:
// a value far outside the range gives the nearest end instead of undefined
// behaviour, and NaN gives 0.

#include <cmath>
#include <cstdint>
#include <limits>

namespace kova::playground {

// Truncates toward zero, saturating at the ends of the signed 64-bit range.
// The missing value of every column and result.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline int64_t sat_cast_i64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

inline int64_t sat_add_i64(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

}  // namespace kova::playground
