#pragma once
// The process-wide easing of lane values and the redraw deadline it raises.
// The deadline's clock and sink are hooks the live boot installs at start
// (its `AnimationDeadline`); without them a steady clock from first use and
// a local deadline serve. Thread-safe.

#include <cstdint>
#include <functional>
#include <string>
#include <span>
#include <string_view>

#include "native/src/tools/realtime_gex/lanes/lane_model.h"

namespace kova::tools::realtime_gex {

struct AnimationHooks {
  std::function<int64_t()> now_ms;          // ms since the animation origin
  std::function<void(int64_t)> raise_until;  // atomic maximum of the redraw deadline
};
void set_gex_animation_hooks(AnimationHooks hooks);

int64_t gex_animation_now_ms();
// Raises the deadline to at least `ms` (compare-and-swap maximum) and hands
// it to the installed sink.
void raise_gex_animation_until(int64_t ms);
// The latest deadline raised in this process.
int64_t gex_animation_until_ms();

inline constexpr int64_t kLaneEaseMs = 320;

// "{symbol}|{kind key}|{title}|{subtitle}": panes of two symbols never ease
// toward each other.
std::string lane_easing_key(std::string_view symbol, const StrikeLane& lane);

// Eases the rows' values in place (by strike bit pattern) under the cache's
// one lock; true when a row is still moving. At most 64 keys are kept: a
// lookup finding more empties the cache.
bool ease_lane_rows(const std::string& key, std::span<StrikeLaneRow> rows, int64_t now_ms);
// Empties the cache (tests).
void clear_lane_easing();

}  // namespace kova::tools::realtime_gex
