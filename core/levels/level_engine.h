#pragma once
// The chart level engine: from one live option chain and the price, the
// strike levels the gamma panes mark (GF, the cumulative zero, walls with
// their secondary markers, open-interest maxima and the volume levels).
// Open interest is freshened by the day's volume, up to double. Pure.

#include <optional>
#include <span>
#include <string>

#include "core/levels/secondary_marker.h"

namespace kova {

struct LevelEngineRow {
  double strike = 0;
  double gamma = 0;  // Black-Scholes gamma per share
  double open_interest = 0;
  double volume = 0;  // the day's traded contracts
  bool is_call = true;
};

struct LevelEngineSet {
  std::optional<double> gamma_flip_strike;
  std::optional<double> zero_gamma_cumulative_strike;
  std::optional<double> call_wall;
  std::optional<double> put_wall;
  std::optional<double> call_oi_max;
  std::optional<double> put_oi_max;
  std::optional<double> vgf;
  std::optional<double> vmax;
  std::optional<double> vmin;
  std::optional<SecondaryMarker> call_wall_secondary;
  std::optional<SecondaryMarker> put_wall_secondary;
  std::string regime;  // "positive", "negative" or "flat"
  double spot = 0;
  double net_total = 0;
  size_t strike_count = 0;
};
// The greeks board stores the engine's set as its gamma profile.
using GammaProfile = LevelEngineSet;

// None when the price is not a finite number above 0, or no row has a finite
// strike above 0.
std::optional<LevelEngineSet> gamma_profile_from_chain(std::span<const LevelEngineRow> rows, double spot);

}  // namespace kova
