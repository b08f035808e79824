#pragma once
// Secondary wall markers: beside a call or put wall, either a larger level
// just across the price (it becomes the wall if the price crosses it) or a
// near tie on the wall's own side.

#include <cstdint>
#include <optional>
#include <span>

namespace kova {

enum class MarkerKind : uint8_t {
  across = 0,  // across the price from the wall's side
  next = 1,    // a second level on the wall's own side
};

struct SecondaryMarker {
  std::optional<double> ratio;  // marker value / wall value, 4 decimals
  double strike = 0;
  MarkerKind kind = MarkerKind::across;

  friend bool operator==(const SecondaryMarker&, const SecondaryMarker&) = default;
};

// At most one marker for one side. `strikes` ascend; `values` are the side's
// non-negative per-strike exposures (only their ratios and order matter);
// `wall` is this side's wall strike when known. A `previous` marker (only its
// strike and kind are read) is kept under looser limits than those that
// create one: across within 0.6 % at 95 % of the wall, next at 90 %.
// Pure; values beyond the strike list are never read.
std::optional<SecondaryMarker> secondary_wall_marker(
    std::span<const double> strikes, std::span<const double> values, double spot,
    std::optional<double> wall, bool is_call, const std::optional<SecondaryMarker>& previous);

}  // namespace kova
