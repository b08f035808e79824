#include "core/levels/gamma_rows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/levels/level_format.h"
#include "core/levels/strike_pick.h"

namespace kova {

namespace {

struct RowsStrike {
  double call_weight = 0, put_weight = 0;
  double dealer_gamma = 0, volume_dealer_gamma = 0, volume_net = 0;
  double call_part = 0, put_part = 0;
  double call_volume = 0, put_volume = 0;
  double net() const { return call_part + put_part; }
};

double rows_finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

std::optional<LevelGroup> levels_from_gamma_rows(std::span<const ChainOptionRow> rows, double spot,
                                                 double contract_size) {
  if (!(spot > 0) || !std::isfinite(spot) || rows.empty()) return std::nullopt;
  const double m = contract_size;
  std::map<double, RowsStrike> strikes;
  for (const ChainOptionRow& row : rows) {
    if (!std::isfinite(row.strike) || !(row.strike > 0)) continue;
    const double gamma = rows_finite_or_zero(row.gamma);
    const double oi = rows_finite_or_zero(row.open_interest);
    const double volume = std::max(rows_finite_or_zero(row.volume), 0.0);
    const double g = gamma > 1e-12 ? gamma : 0;
    const double w = std::max(oi, 0.0) * (1 + std::min(volume / std::max(oi, 1.0), 1.0));
    RowsStrike& s = strikes[row.strike];
    const double exposure = 0.01 * m * w * g * spot;
    const double volume_exposure = 0.01 * m * volume * g * spot;
    if (is_call_row(row)) {
      s.call_weight += w;
      s.call_part += exposure;
      s.volume_net += volume_exposure;
      s.call_volume += volume;
    } else {
      s.put_weight += w;
      s.put_part -= exposure;
      s.volume_net -= volume_exposure;
      s.put_volume += volume;
    }
    s.dealer_gamma += -(w * g * spot * spot * 0.01);
    s.volume_dealer_gamma += -(volume * g * spot * spot * 0.01);
  }
  if (strikes.empty()) return std::nullopt;

  LevelGroup group;
  group.gamma_flip = largest_strike(
      strikes, [](const RowsStrike& s) { return std::fabs(s.dealer_gamma); },
      [](const RowsStrike& s) { return s.dealer_gamma != 0; });
  double running = 0;
  for (const auto& [strike, s] : strikes) {
    const double prev = running;
    running += s.net();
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
      strikes, [](const RowsStrike& s) { return std::fabs(s.volume_dealer_gamma); },
      [](const RowsStrike& s) { return s.volume_dealer_gamma != 0; });
  if (std::any_of(strikes.begin(), strikes.end(), [](const auto& kv) { return kv.second.volume_net != 0; })) {
    group.vol_max_gex = largest_strike(
        strikes, [](const RowsStrike& s) { return s.volume_net; }, [](const RowsStrike&) { return true; });
    group.vol_min_gex = largest_strike(
        strikes, [](const RowsStrike& s) { return -s.volume_net; }, [](const RowsStrike&) { return true; });
  }
  group.call_oi_max = largest_strike(
      strikes, [](const RowsStrike& s) { return s.call_weight; }, [](const RowsStrike& s) { return s.call_weight > 0; });
  group.put_oi_max = largest_strike(
      strikes, [](const RowsStrike& s) { return s.put_weight; }, [](const RowsStrike& s) { return s.put_weight > 0; });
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
    p.net_gex = round_to(rows_finite_or_zero(s.net()), 2);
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
