#include "core/chart/ohlc_table.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kova::chart {

playground::ToolTable points_to_ohlc_table(const std::vector<PricePoint>& points, int64_t width_ms) {
  std::map<int64_t, Candle> buckets;
  if (width_ms > 0)
    for (const PricePoint& p : points) {
      if (!std::isfinite(p.price)) continue;
      const int64_t start = (p.t_ms / width_ms - (p.t_ms % width_ms < 0 ? 1 : 0)) * width_ms;
      const auto [it, fresh] = buckets.try_emplace(start, Candle{start, p.price, p.price, p.price, p.price});
      if (fresh) continue;
      Candle& c = it->second;
      c.high = std::max(c.high, p.price);
      c.low = std::min(c.low, p.price);
      c.close = p.price;
    }
  std::vector<double> t, open, high, low, close;
  for (const auto& [start, c] : buckets) {
    t.push_back(double(start));
    open.push_back(c.open);
    high.push_back(c.high);
    low.push_back(c.low);
    close.push_back(c.close);
  }
  playground::ToolTable table;
  table.rows = buckets.size();
  table.names = {"t", "open", "high", "low", "close"};
  table.columns = {std::move(t), std::move(open), std::move(high), std::move(low), std::move(close)};
  return table;
}

}  // namespace kova::chart
