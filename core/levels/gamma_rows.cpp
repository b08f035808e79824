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
  std::map<double, StrikeLevelSums> strikes;
  for (const ChainOptionRow& row : rows)
    add_strike_row(strikes, row.strike, row.gamma, row.open_interest, row.volume, is_call_row(row), spot,
                   contract_size);
  if (strikes.empty()) return std::nullopt;

  const StrikeLevels levels = strike_levels(strikes, spot);
  LevelGroup group;
  group.gamma_flip = levels.gamma_flip;
  group.zero_gamma = levels.zero_cross;
  group.call_wall = levels.call_wall;
  group.put_wall = levels.put_wall;
  group.vol_gamma_flip = levels.volume_flip;
  group.vol_max_gex = levels.volume_max;
  group.vol_min_gex = levels.volume_min;
  group.call_oi_max = levels.call_oi_max;
  group.put_oi_max = levels.put_oi_max;
  if (group.call_wall) group.call_wall_oi = round_to(strikes.at(*group.call_wall).call_weight, 2);
  if (group.put_wall) group.put_wall_oi = round_to(strikes.at(*group.put_wall).put_weight, 2);
  const double running = levels.net_total;
  group.net_gex = round_to(rows_finite_or_zero(running), 2);
  group.regime = running > 0 ? "positive" : running < 0 ? "negative" : "flat";
  group.call_marker = levels.call_marker;
  group.put_marker = levels.put_marker;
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
