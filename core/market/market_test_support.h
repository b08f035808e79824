#pragma once
// Test times given as New York wall clock.
#include <cstdint>

#include "core/market/market_kind.h"
#include "core/time/date_text.h"

namespace kova::market_test {

inline int64_t ny_ms(int y, int mo, int d, int h, int mi, int s = 0) {
  return ny_wall_instant_ms(days_from_civil(y, mo, d), h * 3600 + mi * 60 + s);
}

}  // namespace kova::market_test
