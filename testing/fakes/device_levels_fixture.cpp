#include "testing/fakes/device_levels_fixture.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/time/market_calendar.h"

namespace kova::testing {

std::string futures_expiries_doc(const std::vector<int64_t>& days) {
  std::string out = R"({"expiries":[)";
  for (size_t i = 0; i < days.size(); ++i)
    out += fmt::format(R"({}{{"expiry":"{}T00:00:00Z"}})", i ? "," : "", day_text(days[i]));
  return out + "]}";
}

std::string futures_chain_doc(int64_t expiry_day, const FuturesChainShape& s) {
  std::string rows;
  const double atm = std::round(s.price / 25) * 25;
  for (int i = -s.strikes_each_side; i <= s.strikes_each_side; ++i) {
    const double k = atm + 25.0 * i;
    for (const bool call : {true, false}) {
      const double intrinsic = std::max(0.0, call ? s.price - k : k - s.price);
      const double time_value = std::max(0.5, 20 * std::exp(-0.5 * (i / 5.0) * (i / 5.0)));
      if (!rows.empty()) rows += ',';
      rows += fmt::format(
          R"({{"underlying":{{"symbol":"{}","last":{},"settle":{}}},"settle_date":"{}","strike":{},"right":"{}",)"
          R"("bid":{},"ask":{},"oi":{},"volume":50,"ts":"{}"}})",
          s.contract, s.price, s.price - 10, s.settle_date, k, call ? "C" : "P", intrinsic + time_value,
          intrinsic + time_value + 1, call ? 1000 + 10 * i : 1000 - 10 * i, s.quoted_at);
    }
  }
  return fmt::format(R"({{"expiry":"{}","multiplier":{},"rows":[{}]}})", day_text(expiry_day), s.multiplier, rows);
}

}  // namespace kova::testing
