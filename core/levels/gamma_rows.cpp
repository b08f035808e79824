#include "core/levels/gamma_rows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/levels/level_format.h"
#include "core/levels/strike_pick.h"

namespace kova {

namespace {

double rows_finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

std::optional<LevelGroup> levels_from_gamma_rows(std::span<const ChainOptionRow> rows, double spot,
                                                 double contract_size) {
  if (!(spot > 0) || !std::isfinite(spot) || rows.empty()) return std::nullopt;
  std::map<double, StrikeSums> strikes;
  for (const ChainOptionRow& row : rows)
    add_strike_row(strikes, row.strike, row.gamma, row.open_interest, row.volume, is_call_row(row), spot,
                   contract_size);
  if (strikes.empty()) return std::nullopt;

  LevelGroup group;
  group.gamma_flip = largest_strike(
      strikes, [](const StrikeSums& s) { return std::fabs(s.dealer_gamma); },
      [](const StrikeSums& s) { return s.dealer_gamma != 0; });
  double running = 0;
  for (const auto& [strike, s] : strikes) {
    const double prev = running;
    running += s.net;
    if (!group.zero_gamma && ((prev < 0 && running >= 0) || (prev > 0 && running <= 0))) group.zero_gamma = strike;
  }
  std::vector<double> list, calls, puts;
  list.reserve(strikes.size());
  calls.reserve(strikes.size());
  puts.reserve(strikes.size());
  for (const auto& [strike, s] : strikes) {
    list.push_back(strike);
    calls.push_back(rows_finite_or_zero(std::fabs(s.call_part)));
    puts.push_back(rows_finite_or_zero(std::fabs(s.put_part)));
  }
  group.call_wall = wall_strike(list, calls, spot, true);
  group.put_wall = wall_strike(list, puts, spot, false);
  group.vol_gamma_flip = largest_strike(
      strikes, [](const StrikeSums& s) { return std::fabs(s.volume_dealer_gamma); },
      [](const StrikeSums& s) { return s.volume_dealer_gamma != 0; });
  if (std::any_of(strikes.begin(), strikes.end(), [](const auto& kv) { return kv.second.volume_net != 0; })) {
    group.vol_max_gex = largest_strike(
        strikes, [](const StrikeSums& s) { return s.volume_net; }, [](const StrikeSums&) { return true; });
    group.vol_min_gex = largest_strike(
        strikes, [](const StrikeSums& s) { return -s.volume_net; }, [](const StrikeSums&) { return true; });
  }
  group.call_oi_max = largest_strike(
      strikes, [](const StrikeSums& s) { return s.call_weight; }, [](const StrikeSums& s) { return s.call_weight > 0; });
  group.put_oi_max = largest_strike(
      strikes, [](const StrikeSums& s) { return s.put_weight; }, [](const StrikeSums& s) { return s.put_weight > 0; });
  if (group.call_wall) group.call_wall_oi = round_to(strikes.at(*group.call_wall).call_weight, 2);
  if (group.put_wall) group.put_wall_oi = round_to(strikes.at(*group.put_wall).put_weight, 2);
  group.net_gex = round_to(rows_finite_or_zero(running), 2);
  group.regime = running > 0 ? "positive" : running < 0 ? "negative" : "flat";
  group.call_marker = secondary_wall_marker(list, calls, spot, group.call_wall, true, std::nullopt);
  group.put_marker = secondary_wall_marker(list, puts, spot, group.put_wall, false, std::nullopt);
  group.profile.reserve(strikes.size());
  for (const auto& [strike, s] : strikes) {
    ProfileRow p;
    p.strike = strike;
    p.net_gex = round_to(rows_finite_or_zero(s.net), 2);
    p.call_gex = round_to(rows_finite_or_zero(s.call_part), 2);
    p.put_gex = round_to(rows_finite_or_zero(s.put_part), 2);
    p.call_oi = round_to(s.call_weight, 2);
    p.put_oi = round_to(s.put_weight, 2);
    p.call_vol = round_to(s.call_volume, 2);
    p.put_vol = round_to(s.put_volume, 2);
    p.net_spot_gamma = round_to(rows_finite_or_zero(s.dealer_gamma), 4);
    group.profile.push_back(p);
  }
  return group;
}

}  // namespace kova
