#pragma once
// The strike choices the level engines share: the strike with the largest
// value (lowest strike on ties) and the wall rule (the spot's side, a later
// strike wins only by more than a relative 1e-9, or within it when nearer
// the spot).

#include <cstddef>
#include <map>
#include <optional>
#include <span>

#include "core/levels/secondary_marker.h"

namespace kova {

// Per-strike sums of the level engines: volume-freshened open interest by
// side, the exposure parts (gamma × weight × contract size × 1 % of the
// price; calls +, puts −), dealer spot gamma (without the contract size) and
// the same from the day's volume alone.
struct StrikeLevelSums {
  double call_weight = 0, put_weight = 0;
  double call_part = 0, put_part = 0, net = 0;
  double dealer_gamma = 0, volume_dealer_gamma = 0, volume_net = 0;
  double call_volume = 0, put_volume = 0;
};

// Adds one contract to its strike (a strike that is not a finite number
// above 0 is skipped): non-finite figures count as 0, a gamma of 1e-12 or
// less as 0, weight = oi × (1 + min(volume / max(oi, 1), 1)).
void add_strike_row(std::map<double, StrikeLevelSums>& strikes, double strike, double gamma, double open_interest,
                    double volume, bool is_call, double spot, double contract_size);

// Over strikes in ascending order: the strike with the strictly largest
// key value among those where `eligible` holds.
template <class Acc, class Key, class Eligible>
std::optional<double> largest_strike(const std::map<double, Acc>& strikes, Key key, Eligible eligible) {
  std::optional<double> best;
  double best_value = 0;
  for (const auto& [strike, s] : strikes) {
    if (!eligible(s)) continue;
    const double v = key(s);
    if (!best || v > best_value) {
      best = strike;
      best_value = v;
    }
  }
  return best;
}

// The call wall (strikes at or above the spot) or the put wall (at or below)
// over non-negative per-strike values; none when no value is above 0.
std::optional<double> wall_strike(std::span<const double> strikes, std::span<const double> values, double spot,
                                  bool call_side);

// The levels both engines choose from their strike sums: GF (largest
// |dealer gamma|), the strike where the running net sum crosses 0, the walls
// over |call part| and |put part| with their secondary markers, the open-
// interest maxima, the volume levels and the net total.
struct StrikeLevels {
  std::optional<double> gamma_flip, zero_cross, call_wall, put_wall, call_oi_max, put_oi_max;
  std::optional<double> volume_flip, volume_max, volume_min;
  std::optional<SecondaryMarker> call_marker, put_marker;
  double net_total = 0;
};
StrikeLevels strike_levels(const std::map<double, StrikeLevelSums>& strikes, double spot);

}  // namespace kova
