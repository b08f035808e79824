#pragma once
// Level groups by expiry set: the strike window kept around the price, and
// one level group over the chosen expiry days followed by one per day. Pure.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/levels/gamma_rows.h"

namespace kova {

// The rows (input order) on the 30 distinct strikes at or below the price
// and the 30 above it, among strikes within 30 % of the price; every row
// when the price is 0 or below.
std::vector<ChainOptionRow> rows_near_spot(std::span<const ChainOptionRow> rows, double spot);

// "all" over the chosen days first (when computable), then one group per
// chosen day ascending, `dte` the day count and `expiry` its earliest date.
// Sets: "weekly" days ≤ 7, "0dte" today or else the nearest day ≤ 5, any
// other text days ≤ 45 (compared without ASCII case). `today` is the UTC day.
std::vector<LevelGroup> level_groups_by_expiry(std::span<const ChainOptionRow> rows, double spot,
                                               double contract_size, std::string_view set, int64_t today);

}  // namespace kova
