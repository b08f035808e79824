#include "core/levels/level_engine.h"

#include "core/levels/strike_pick.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kova {

namespace {

struct EngineStrike {
  double call_weight = 0, put_weight = 0, call_gex = 0, put_gex = 0;
  double dealer_gamma = 0, net = 0, volume_dealer_gamma = 0, volume_net = 0;
};

double engine_finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

std::optional<double> wall_strike(std::span<const double> strikes, std::span<const double> values, double spot,
                                  bool call_side) {
  std::optional<size_t> best;
  for (size_t i = 0; i < strikes.size(); ++i) {
    if (!(values[i] > 0)) continue;
    if (call_side ? strikes[i] < spot : strikes[i] > spot) continue;
    if (!best) {
      best = i;
      continue;
    }
    const double b = values[*best], v = values[i];
    const double tol = 1e-9 * std::max(b, v);
    if (v > b + tol || (std::fabs(v - b) <= tol && std::fabs(strikes[i] - spot) < std::fabs(strikes[*best] - spot))) {
      best = i;
    }
  }
  if (!best) return std::nullopt;
  return strikes[*best];
}

std::optional<LevelEngineSet> gamma_profile_from_chain(std::span<const LevelEngineRow> rows, double spot) {
  if (!std::isfinite(spot)) spot = 0;
  if (!(spot > 0) || rows.empty()) return std::nullopt;
  std::map<double, EngineStrike> strikes;
  for (const auto& row : rows) {
    if (!std::isfinite(row.strike) || !(row.strike > 0)) continue;
    const double gamma = engine_finite_or_zero(row.gamma);
    const double oi = engine_finite_or_zero(row.open_interest);
    const double volume = std::max(engine_finite_or_zero(row.volume), 0.0);
    const double g = gamma > 1e-12 ? gamma : 0;
    const double w = std::max(oi, 0.0) * (1 + std::min(volume / std::max(oi, 1.0), 1.0));
    auto& s = strikes[row.strike];
    const double exposure = g * w * 100 * spot * 0.01;
    const double volume_exposure = volume * g * 100 * spot * 0.01;
    if (row.is_call) {
      s.call_weight += w;
      s.call_gex += exposure;
      s.net += exposure;
      s.volume_net += volume_exposure;
    } else {
      s.put_weight += w;
      s.put_gex -= exposure;
      s.net -= exposure;
      s.volume_net -= volume_exposure;
    }
    s.dealer_gamma += -(w * g * spot * spot * 0.01);
    s.volume_dealer_gamma += -(volume * g * spot * spot * 0.01);
  }
  if (strikes.empty()) return std::nullopt;
  LevelEngineSet set;
  set.spot = spot;
  set.strike_count = strikes.size();
  set.gamma_flip_strike = largest_strike(
      strikes, [](const EngineStrike& s) { return std::fabs(s.dealer_gamma); },
      [](const EngineStrike& s) { return s.dealer_gamma != 0; });
  double running = 0;
  for (const auto& [strike, s] : strikes) {
    const double prev = running;
    running += s.net;
    if (!set.zero_gamma_cumulative_strike && ((prev < 0 && running >= 0) || (prev > 0 && running <= 0))) {
      set.zero_gamma_cumulative_strike = strike;
    }
  }
  set.net_total = running;
  std::vector<double> list, calls, puts;
  for (const auto& [strike, s] : strikes) {
    list.push_back(strike);
    calls.push_back(engine_finite_or_zero(std::fabs(s.call_gex)));
    puts.push_back(engine_finite_or_zero(std::fabs(s.put_gex)));
  }
  set.call_wall = wall_strike(list, calls, spot, true);
  set.put_wall = wall_strike(list, puts, spot, false);
  set.call_oi_max = largest_strike(
      strikes, [](const EngineStrike& s) { return s.call_weight; }, [](const EngineStrike& s) { return s.call_weight > 0; });
  set.put_oi_max = largest_strike(
      strikes, [](const EngineStrike& s) { return s.put_weight; }, [](const EngineStrike& s) { return s.put_weight > 0; });
  set.vgf = largest_strike(
      strikes, [](const EngineStrike& s) { return std::fabs(s.volume_dealer_gamma); },
      [](const EngineStrike& s) { return s.volume_dealer_gamma != 0; });
  const bool any_volume =
      std::any_of(strikes.begin(), strikes.end(), [](const auto& kv) { return kv.second.volume_net != 0; });
  if (any_volume) {
    set.vmax = largest_strike(
        strikes, [](const EngineStrike& s) { return s.volume_net; }, [](const EngineStrike&) { return true; });
    set.vmin = largest_strike(
        strikes, [](const EngineStrike& s) { return -s.volume_net; }, [](const EngineStrike&) { return true; });
  }
  set.call_wall_secondary = secondary_wall_marker(list, calls, spot, set.call_wall, true, std::nullopt);
  set.put_wall_secondary = secondary_wall_marker(list, puts, spot, set.put_wall, false, std::nullopt);
  set.regime = set.net_total > 0 ? "positive" : set.net_total < 0 ? "negative" : "flat";
  return set;
}

}  // namespace kova
