#include <cmath>
#include <compare>

#include "core/playground/eval/evaluated_tool.h"

namespace kova::playground {

std::vector<std::pair<double, double>> thin_points(const std::vector<std::pair<double, double>>& points,
                                                   size_t limit) {
  if (points.size() <= limit) return points;
  const size_t d = std::max<size_t>(1, limit / 2);
  const size_t bucket = (points.size() + d - 1) / d;
  std::vector<std::pair<double, double>> kept;
  kept.reserve(2 * d + 1);
  for (size_t start = 0; start < points.size(); start += bucket) {
    const size_t end = std::min(points.size(), start + bucket);
    size_t low = start, high = start;
    for (size_t i = start + 1; i < end; ++i) {
      if (std::strong_order(points[i].second, points[low].second) < 0) low = i;
      if (std::strong_order(points[i].second, points[high].second) >= 0) high = i;
    }
    if (points[high].first < points[low].first) {
      kept.push_back(points[high]);
      kept.push_back(points[low]);
    } else {
      kept.push_back(points[low]);
      kept.push_back(points[high]);
    }
  }
  const double last_x = points.back().first;
  if (!(kept.back().first == last_x)) kept.push_back(points.back());
  std::vector<std::pair<double, double>> out;
  out.reserve(kept.size());
  for (const auto& p : kept)
    if (out.empty() || !(out.back().first == p.first && out.back().second == p.second)) out.push_back(p);
  return out;
}

}  // namespace kova::playground
