#pragma once
// The derived columns of a decision frame: returns, realised volatility,
// time-of-day flags, the opening range, the VWAP deviation and the options
// features. Run once on a frame being built, before it is shared.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/lab/decision_frame.h"

namespace kova::lab {

// 100 × √(78 × 252): five-minute standard deviations to percent a year.
inline constexpr double kVolatilityScale = 14019.985734657508;

// Adds or replaces every derived column (kind derived); the four bar columns
// must exist. Options columns only when their blocks are among the sources.
void derive_frame_features(DecisionFrame& frame);

// 10,000 × ln(close[i] / close[i − k]) when i ≥ k and both rows share a day.
std::vector<double> bar_log_returns(std::size_t rows, std::span<const int64_t> day, std::span<const double> close,
                                    std::size_t k);

}  // namespace kova::lab
