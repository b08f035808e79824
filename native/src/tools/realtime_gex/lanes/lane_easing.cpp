#include "native/src/tools/realtime_gex/lanes/lane_easing.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace kova::tools::realtime_gex {

namespace lane_easing_detail {

struct Ease {
  double from_calls = 0, from_puts = 0, to_calls = 0, to_puts = 0;
  int64_t start = 0;
};
struct EaseCache {
  std::mutex lock;
  std::unordered_map<std::string, std::unordered_map<uint64_t, Ease>> lanes;
};
EaseCache& ease_cache() {
  static EaseCache cache;
  return cache;
}

bool differs(double a, double b) { return !(a == b); }

}  // namespace lane_easing_detail

std::string lane_easing_key(std::string_view symbol, const StrikeLane& lane) {
  return std::string(symbol) + "|" + std::string(lane_kind_key(lane.kind)) + "|" + lane.title + "|" + lane.subtitle;
}

bool ease_lane_rows(const std::string& key, std::span<StrikeLaneRow> rows, int64_t now) {
  namespace d = lane_easing_detail;
  d::EaseCache& cache = d::ease_cache();
  std::lock_guard guard(cache.lock);
  if (cache.lanes.size() > 64) cache.lanes.clear();
  auto& lane = cache.lanes[key];
  bool moving = false;
  for (StrikeLaneRow& row : rows) {
    const auto [it, added] = lane.try_emplace(strike_bits_of(row.strike));
    d::Ease& e = it->second;
    if (added) {
      e = {row.calls, row.puts, row.calls, row.puts, now - kLaneEaseMs};
      continue;
    }
    const double k = std::clamp(static_cast<double>(now - e.start) / kLaneEaseMs, 0.0, 1.0);
    const double eased = 1 - std::pow(1 - k, 3);
    const double shown_calls = e.from_calls + (e.to_calls - e.from_calls) * eased;
    const double shown_puts = e.from_puts + (e.to_puts - e.from_puts) * eased;
    if (d::differs(row.calls, e.to_calls) || d::differs(row.puts, e.to_puts)) {
      e = {shown_calls, shown_puts, row.calls, row.puts, now};
      row.calls = shown_calls;
      row.puts = shown_puts;
      moving = true;
    } else if (k < 1) {
      row.calls = shown_calls;
      row.puts = shown_puts;
      moving = true;
    }
  }
  return moving;
}

void clear_lane_easing() {
  auto& cache = lane_easing_detail::ease_cache();
  std::lock_guard guard(cache.lock);
  cache.lanes.clear();
}

}  // namespace kova::tools::realtime_gex
