#pragma once
// The lane cards built from a platform level set's per-strike rows.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "native/src/tools/realtime_gex/lanes/lane_model.h"

namespace kova::tools::realtime_gex {

// One per-strike row of a platform level set: strike at 0, calls and puts
// GEX at 2 and 3, open interest at 4 and 5, volume at 6 and 7.
using GexLevelRow = std::array<double, 9>;

// The flow card (when given) first, then "Greeks" and "IV / RV" when their
// switches are on (each with a note that this source cannot fill them), then
// one card per kind of the `lanes` list. Rows keep the level set's order and
// drop strikes whose calls and puts are both 0.
std::vector<StrikeLane> gex_lane_headers(const LaneSettings& settings, std::span<const GexLevelRow> level_rows,
                                         std::optional<StrikeLane> flow_lane);

}  // namespace kova::tools::realtime_gex
