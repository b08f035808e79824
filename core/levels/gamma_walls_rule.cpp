#include "core/levels/gamma_walls_rule.h"

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kova {

namespace gamma_walls_rule_detail {

// Nothing that runs under the lock can throw part-way through a change (the
// marker computation is pure and the map insert is all-or-nothing), so a
// failure on one thread never leaves the map unusable for the next caller.
struct WallMarkerCache {
  std::mutex lock;
  std::unordered_map<std::string, WallMarkerPair> entries;

  void store_locked(const std::string& key, const WallMarkerPair& pair) {
    auto it = entries.find(key);
    if (it != entries.end()) {
      it->second = pair;
      return;
    }
    if (entries.size() >= wall_marker_cache_limit) entries.clear();
    entries.emplace(key, pair);
  }
};

WallMarkerCache& cache() {
  static WallMarkerCache instance;
  return instance;
}

double finite_abs_or_zero(double v) {
  const double a = std::fabs(v);
  return std::isfinite(a) ? a : 0.0;
}

}  // namespace gamma_walls_rule_detail

void apply_gamma_walls_rule(LevelsAnswer& answer) {
  using namespace gamma_walls_rule_detail;
  const std::string base = answer.source_symbol + "|" + answer.mode + "|" + answer.price_of;
  const double spot = std::isfinite(answer.spot) ? answer.spot : 0.0;
  WallMarkerCache& c = cache();
  for (LevelGroup& group : answer.groups) {
    const std::string key = base + "|" + group.dte;
    WallMarkerPair pair;
    {
      std::lock_guard guard(c.lock);
      std::optional<SecondaryMarker> previous_call;
      std::optional<SecondaryMarker> previous_put;
      if (auto it = c.entries.find(key); it != c.entries.end()) {
        previous_call = it->second.first;
        previous_put = it->second.second;
      }
      if (spot > 0) {
        std::map<double, std::pair<double, double>> sums;
        for (const ProfileRow& row : group.profile) {
          if (!(std::isfinite(row.strike) && row.strike > 0)) continue;
          auto& s = sums[row.strike];
          s.first += finite_abs_or_zero(row.call_gex);
          s.second += finite_abs_or_zero(row.put_gex);
        }
        if (!sums.empty()) {
          std::vector<double> strikes;
          std::vector<double> calls;
          std::vector<double> puts;
          for (const auto& [strike, s] : sums) {
            strikes.push_back(strike);
            calls.push_back(s.first);
            puts.push_back(s.second);
          }
          pair.first =
              secondary_wall_marker(strikes, calls, spot, group.call_wall, true, previous_call);
          pair.second =
              secondary_wall_marker(strikes, puts, spot, group.put_wall, false, previous_put);
        }
      }
      c.store_locked(key, pair);
    }
    group.call_marker = pair.first;
    group.put_marker = pair.second;
  }
}

size_t wall_marker_cache_size() {
  auto& c = gamma_walls_rule_detail::cache();
  std::lock_guard guard(c.lock);
  return c.entries.size();
}

std::optional<WallMarkerPair> wall_marker_cache_get(const std::string& key) {
  auto& c = gamma_walls_rule_detail::cache();
  std::lock_guard guard(c.lock);
  auto it = c.entries.find(key);
  if (it == c.entries.end()) return std::nullopt;
  return it->second;
}

void wall_marker_cache_store(const std::string& key, const WallMarkerPair& pair) {
  auto& c = gamma_walls_rule_detail::cache();
  std::lock_guard guard(c.lock);
  c.store_locked(key, pair);
}

void wall_marker_cache_clear() {
  auto& c = gamma_walls_rule_detail::cache();
  std::lock_guard guard(c.lock);
  c.entries.clear();
}

}  // namespace kova
