#pragma once
// The strike choices the level engines share: the strike with the largest
// value (lowest strike on ties) and the wall rule (the spot's side, a later
// strike wins only by more than a relative 1e-9, or within it when nearer
// the spot).

#include <cstddef>
#include <map>
#include <optional>
#include <span>

namespace kova {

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

}  // namespace kova
