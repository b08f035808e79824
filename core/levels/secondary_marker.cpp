#include "core/levels/secondary_marker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kova {

namespace secondary_marker_detail {

bool strike_matches(double s, double x) {
  return std::fabs(s - x) <= 1e-6 * std::max({std::fabs(x), std::fabs(s), 1.0});
}

struct Side {
  std::span<const double> strikes;
  std::span<const double> values;  // already cut to the strike list
  double spot;
  double eps;
  bool is_call;
  std::optional<size_t> wall;
  double wall_value;

  double value(std::ptrdiff_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= values.size()) return 0.0;
    return values[static_cast<size_t>(i)];
  }
  bool local_peak(size_t i) const {
    const auto k = static_cast<std::ptrdiff_t>(i);
    return value(k) >= value(k - 1) && value(k) >= value(k + 1);
  }
  double ratio(size_t i) const {
    return wall_value <= 0 ? std::numeric_limits<double>::infinity()
                           : value(static_cast<std::ptrdiff_t>(i)) / wall_value;
  }
  bool across(size_t i, double band, double min_ratio, bool strict) const {
    const double s = strikes[i];
    const bool other_side = is_call ? s < spot - eps : s > spot + eps;
    if (!other_side || !(values[i] > 0)) return false;
    if (!(std::fabs(s - spot) <= band * spot * 1.000000001)) return false;
    if (!local_peak(i)) return false;
    return strict ? ratio(i) > min_ratio * 1.000000001 : ratio(i) >= min_ratio * 0.999999999;
  }
  bool next(size_t i, double min_ratio) const {
    if (!wall || i == *wall) return false;
    const size_t gap = i > *wall ? i - *wall : *wall - i;
    if (gap == 1) return false;
    const double s = strikes[i];
    const bool own_side = is_call ? s >= spot - eps : s <= spot + eps;
    if (!own_side || !(values[i] > 0) || !local_peak(i)) return false;
    return ratio(i) >= min_ratio * 0.999999999;
  }
  // Candidate c replaces the best b when clearly larger, or tied and nearer the spot.
  bool better(size_t c, size_t b) const {
    const double vc = values[c];
    const double vb = values[b];
    const double tol = 1e-9 * std::max(vc, vb);
    if (vc > vb + tol) return true;
    return std::fabs(vc - vb) <= tol && std::fabs(strikes[c] - spot) < std::fabs(strikes[b] - spot);
  }
  SecondaryMarker make(size_t i, MarkerKind kind) const {
    SecondaryMarker m;
    m.strike = strikes[i];
    m.kind = kind;
    if (kind == MarkerKind::next || wall_value > 0)
      m.ratio = std::round(values[i] / wall_value * 10000.0) / 10000.0;
    return m;
  }
};

}  // namespace secondary_marker_detail

std::optional<SecondaryMarker> secondary_wall_marker(
    std::span<const double> strikes, std::span<const double> values, double spot,
    std::optional<double> wall, bool is_call, const std::optional<SecondaryMarker>& previous) {
  using secondary_marker_detail::Side;
  using secondary_marker_detail::strike_matches;
  const size_t n = std::min(strikes.size(), values.size());
  Side side{strikes.first(n), values.first(n), spot, spot * 1e-9, is_call, std::nullopt, 0.0};
  if (wall) {
    for (size_t i = 0; i < n; ++i) {
      if (strike_matches(strikes[i], *wall)) {
        side.wall = i;
        side.wall_value = values[i];
        break;
      }
    }
    if (!side.wall) return std::nullopt;
  }

  std::optional<size_t> kept_next;
  if (previous) {
    for (size_t k = 0; k < n; ++k) {
      if (!strike_matches(strikes[k], previous->strike)) continue;
      if (previous->kind == MarkerKind::across && side.across(k, 0.006, 0.95, false))
        return side.make(k, MarkerKind::across);
      if (previous->kind == MarkerKind::next) kept_next = k;
      break;
    }
  }

  std::optional<size_t> best;
  for (size_t i = 0; i < n; ++i)
    if (side.across(i, 0.004, 1.0, true) && (!best || side.better(i, *best))) best = i;
  if (best) return side.make(*best, MarkerKind::across);

  if (kept_next && side.next(*kept_next, 0.90)) return side.make(*kept_next, MarkerKind::next);

  for (size_t i = 0; i < n; ++i)
    if (side.next(i, 0.95) && (!best || side.better(i, *best))) best = i;
  if (best) return side.make(*best, MarkerKind::next);
  return std::nullopt;
}

}  // namespace kova
