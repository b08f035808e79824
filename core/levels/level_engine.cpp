#include "core/levels/level_engine.h"

#include "core/levels/strike_pick.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kova {

namespace {

double engine_finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

void add_strike_row(std::map<double, StrikeLevelSums>& strikes, double strike, double gamma_in, double open_interest,
                    double volume_in, bool is_call, double spot, double contract_size) {
  if (!std::isfinite(strike) || !(strike > 0)) return;
  const double gamma = engine_finite_or_zero(gamma_in);
  const double oi = engine_finite_or_zero(open_interest);
  const double volume = std::max(engine_finite_or_zero(volume_in), 0.0);
  const double g = gamma > 1e-12 ? gamma : 0;
  const double w = std::max(oi, 0.0) * (1 + std::min(volume / std::max(oi, 1.0), 1.0));
  StrikeLevelSums& s = strikes[strike];
  const double exposure = g * w * contract_size * spot * 0.01;
  const double volume_exposure = volume * g * contract_size * spot * 0.01;
  if (is_call) {
    s.call_weight += w;
    s.call_part += exposure;
    s.net += exposure;
    s.volume_net += volume_exposure;
    s.call_volume += volume;
  } else {
    s.put_weight += w;
    s.put_part -= exposure;
    s.net -= exposure;
    s.volume_net -= volume_exposure;
    s.put_volume += volume;
  }
  s.dealer_gamma += -(w * g * spot * spot * 0.01);
  s.volume_dealer_gamma += -(volume * g * spot * spot * 0.01);
}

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

StrikeLevels strike_levels(const std::map<double, StrikeLevelSums>& strikes, double spot) {
  StrikeLevels out;
  out.gamma_flip = largest_strike(
      strikes, [](const StrikeLevelSums& s) { return std::fabs(s.dealer_gamma); },
      [](const StrikeLevelSums& s) { return s.dealer_gamma != 0; });
  double running = 0;
  for (const auto& [strike, s] : strikes) {
    const double prev = running;
    running += s.net;
    if (!out.zero_cross && ((prev < 0 && running >= 0) || (prev > 0 && running <= 0))) out.zero_cross = strike;
  }
  out.net_total = running;
  std::vector<double> list, calls, puts;
  list.reserve(strikes.size());
  calls.reserve(strikes.size());
  puts.reserve(strikes.size());
  for (const auto& [strike, s] : strikes) {
    list.push_back(strike);
    calls.push_back(engine_finite_or_zero(std::fabs(s.call_part)));
    puts.push_back(engine_finite_or_zero(std::fabs(s.put_part)));
  }
  out.call_wall = wall_strike(list, calls, spot, true);
  out.put_wall = wall_strike(list, puts, spot, false);
  out.call_oi_max = largest_strike(
      strikes, [](const StrikeLevelSums& s) { return s.call_weight; }, [](const StrikeLevelSums& s) { return s.call_weight > 0; });
  out.put_oi_max = largest_strike(
      strikes, [](const StrikeLevelSums& s) { return s.put_weight; }, [](const StrikeLevelSums& s) { return s.put_weight > 0; });
  out.volume_flip = largest_strike(
      strikes, [](const StrikeLevelSums& s) { return std::fabs(s.volume_dealer_gamma); },
      [](const StrikeLevelSums& s) { return s.volume_dealer_gamma != 0; });
  if (std::any_of(strikes.begin(), strikes.end(), [](const auto& kv) { return kv.second.volume_net != 0; })) {
    out.volume_max = largest_strike(
        strikes, [](const StrikeLevelSums& s) { return s.volume_net; }, [](const StrikeLevelSums&) { return true; });
    out.volume_min = largest_strike(
        strikes, [](const StrikeLevelSums& s) { return -s.volume_net; }, [](const StrikeLevelSums&) { return true; });
  }
  out.call_marker = secondary_wall_marker(list, calls, spot, out.call_wall, true, std::nullopt);
  out.put_marker = secondary_wall_marker(list, puts, spot, out.put_wall, false, std::nullopt);
  return out;
}

std::optional<LevelEngineSet> gamma_profile_from_chain(std::span<const LevelEngineRow> rows, double spot) {
  if (!std::isfinite(spot)) spot = 0;
  if (!(spot > 0) || rows.empty()) return std::nullopt;
  std::map<double, StrikeLevelSums> strikes;
  for (const auto& row : rows)
    add_strike_row(strikes, row.strike, row.gamma, row.open_interest, row.volume, row.is_call, spot, 100);
  if (strikes.empty()) return std::nullopt;
  const StrikeLevels levels = strike_levels(strikes, spot);
  LevelEngineSet set;
  set.spot = spot;
  set.strike_count = strikes.size();
  set.gamma_flip_strike = levels.gamma_flip;
  set.zero_gamma_cumulative_strike = levels.zero_cross;
  set.net_total = levels.net_total;
  set.call_wall = levels.call_wall;
  set.put_wall = levels.put_wall;
  set.call_oi_max = levels.call_oi_max;
  set.put_oi_max = levels.put_oi_max;
  set.vgf = levels.volume_flip;
  set.vmax = levels.volume_max;
  set.vmin = levels.volume_min;
  set.call_wall_secondary = levels.call_marker;
  set.put_wall_secondary = levels.put_marker;
  set.regime = set.net_total > 0 ? "positive" : set.net_total < 0 ? "negative" : "flat";
  return set;
}

}  // namespace kova
