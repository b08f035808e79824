#pragma once
// Floor division and modulo for calendar arithmetic: rounding toward minus
// infinity, so instants and days before 1970 fall in the unit that holds them.

#include <cstdint>

namespace kova::time_math {

// `b` must be positive.
constexpr int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return q - ((a % b) < 0 ? 1 : 0);
}

// In [0, b) for positive `b`.
constexpr int64_t floor_mod(int64_t a, int64_t b) {
  int64_t r = a % b;
  return r < 0 ? r + b : r;
}

}  // namespace kova::time_math
