#pragma once
// Activity over time: minute bars of the tape or of one ticker, second bars
// from a watched ticker's rings, and the pace of the last seconds.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

// Six-slot order: call bought, sold, mid, put bought, sold, mid.
struct TapeBar {
  int64_t start_ms = 0;
  std::array<uint64_t, 6> premium{};  // cents
  std::array<uint32_t, 6> size{};
  uint32_t prints = 0;
};

struct BarsAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<TapeBar> bars;  // oldest first
  uint64_t step_secs = 60;
};

struct PaceAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::optional<double> usual;  // no profile of earlier sessions is kept
  uint64_t prints = 0;
  uint64_t contracts = 0;
  double premium = 0;  // dollars
  double prints_per_minute = 0;
  double premium_per_minute = 0;
  uint32_t window_secs = 0;
  bool usual_known = false;
};

inline constexpr uint32_t kMaxPaceSecs = 86'400;

BarsAnswer tape_market_minute_bars(const tape::TapeStore& store);
BarsAnswer tape_ticker_minute_bars(const tape::TapeStore& store, std::string_view ticker);
// Every ticker over the last `window_secs` (0 reads as 1, at most 86,400).
PaceAnswer tape_pace_all(const tape::TapeStore& store, uint32_t window_secs);
// One ticker's pace.
PaceAnswer tape_pace_for_ticker(const tape::TapeStore& store, std::string_view ticker,
                            uint32_t window_secs);

// Step ≤ 4: the 1-second ring; else the 5-second ring. None when the ticker
// is unknown or keeps no rings.
std::optional<BarsAnswer> tape_second_bars(const tape::TapeStore& store, std::string_view ticker,
                                           uint32_t step);

}  // namespace kova::tapeq
