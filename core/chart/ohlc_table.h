#pragma once
// Price points as a Playground table of open-high-low-close buckets.
#include <cstdint>
#include <vector>

#include "core/chart/etf_proxy.h"
#include "core/playground/table/tool_table.h"

namespace kova::chart {

// Columns "t" (bucket start, ms), "open", "high", "low", "close", one row per
// bucket of `width_ms` in ascending order. Points are taken in the given
// order (so open and close follow the list, not the time); a point whose
// price is not finite is skipped, zero and negative prices count. A width of
// 0 or less gives the columns with no rows.
playground::ToolTable points_to_ohlc_table(const std::vector<PricePoint>& points, int64_t width_ms);

}  // namespace kova::chart
