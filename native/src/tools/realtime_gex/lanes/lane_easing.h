#pragma once
// The process-wide easing of lane values (a cache of where each lane row's
// value is shown, keyed by symbol and lane). Which clock it runs on and which
// redraw deadline a moving row raises are the caller's (the chart canvas
// takes both from its view). Thread-safe.

#include <cstdint>
#include <string>
#include <span>
#include <string_view>

#include "native/src/tools/realtime_gex/lanes/lane_model.h"

namespace kova::tools::realtime_gex {

inline constexpr int64_t kLaneEaseMs = 320;
inline constexpr int64_t kLaneEaseRedrawMs = 360;

// "{symbol}|{kind key}|{title}|{subtitle}": panes of two symbols never ease
// toward each other.
std::string lane_easing_key(std::string_view symbol, const StrikeLane& lane);

// Eases the rows' values in place (by strike bit pattern) under the cache's
// one lock; true when a row is still moving (the caller keeps redrawing for
// `kLaneEaseRedrawMs` more). At most 64 keys are kept: a lookup finding more
// empties the cache.
bool ease_lane_rows(const std::string& key, std::span<StrikeLaneRow> rows, int64_t now_ms);
// Empties the cache (tests).
void clear_lane_easing();

}  // namespace kova::tools::realtime_gex
