// Figures of a greeks board: smiles per expiry, one row per open contract,
// dealer exposures and the per-strike exposure changes.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "core/greeks/greeks_board.h"
#include "core/greeks/option_pricing.h"

namespace kova {

namespace {

// The live volatility is the contract's own while it is fresh: 15 minutes
// for a quote mid, 5 for a trade, allowing 5 s of clock skew ahead.
bool live_iv_fresh(const ChainContract& c, int64_t clock_ms) {
  if (c.live_iv_kind == 2) return false;
  const int64_t age = clock_ms - c.live_iv_ms;
  return age >= -5000 && age <= (c.live_iv_from_trade ? 300'000 : 900'000);
}

SmileFit fit_smile(int64_t day, const std::vector<FitPoint>& raw) {
  SmileFit fit;
  fit.expiry_day = day;
  std::vector<FitPoint> points;
  bool below = false, above = false;
  for (const auto& p : raw) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !(p.y > 0) || !(p.weight > 0)) continue;
    points.push_back(p);
    below |= p.x < 0;
    above |= p.x > 0;
  }
  if (points.size() < 5 || !below || !above) return fit;
  auto f = fit_weighted_polynomial(points, 2);
  if (!f.ok) return fit;
  if (f.c2 < 0) {
    f = fit_weighted_polynomial(points, 1);
    if (!f.ok) return fit;
    f.c2 = 0;
  }
  double sw = 0, sq = 0;
  fit.x_min = points.front().x;
  fit.x_max = points.front().x;
  for (const auto& p : points) {
    fit.x_min = std::min(fit.x_min, p.x);
    fit.x_max = std::max(fit.x_max, p.x);
    const double r = f.c0 + f.c1 * p.x + f.c2 * p.x * p.x - p.y;
    sw += p.weight;
    sq += p.weight * r * r;
  }
  fit.c0 = f.c0;
  fit.c1 = f.c1;
  fit.c2 = f.c2;
  fit.points = points.size();
  fit.rms = std::sqrt(sq / sw);
  fit.fitted = f.c0 > 0.02 && f.c0 < 4.0 && fit.rms <= 0.05 ? 1 : 0;
  return fit;
}

}  // namespace

std::optional<BoardFigures> board_figures(ChainEntry& entry, double spot, int64_t clock_ms, int64_t today,
                                          std::vector<GexChange>& changes) {
  if (!(spot > 0) || !std::isfinite(spot) || entry.contracts.empty()) return std::nullopt;
  // Smile points, grouped by expiry.
  std::map<int64_t, std::vector<FitPoint>> points;
  for (const auto& [key, c] : entry.contracts) {
    if (!live_iv_fresh(c, clock_ms)) continue;
    const double x = c.live_log_moneyness;
    const bool put = contract_key_is_put(key);
    if (put ? !(x <= 0) : !(x >= 0)) continue;
    const double age = static_cast<double>(std::max<int64_t>(clock_ms - c.live_iv_ms, 0));
    points[contract_key_day(key)].push_back({x, c.live_iv, 1 / (1 + age / 60'000)});
  }
  BoardFigures fig;
  fig.spot = spot;
  fig.clock_ms = clock_ms;
  std::unordered_map<int64_t, size_t> smile_of;
  std::unordered_map<double, double> strike_gex;
  std::vector<LevelEngineRow> engine_rows;
  std::vector<GammaContractRow> level_rows;
  fig.rows.reserve(entry.contracts.size());
  engine_rows.reserve(entry.contracts.size());
  level_rows.reserve(entry.contracts.size());
  strike_gex.reserve(entry.strike_gex.size());
  for (const auto& [key, c] : entry.contracts) {
    const int64_t day = contract_key_day(key);
    const int64_t close = expiry_close_ms(day);
    if (close <= clock_ms) continue;
    const double years = std::max(static_cast<double>(close - clock_ms) / kMsPerYear, kMinYearsToExpiry);
    if (fig.expiries.empty() || fig.expiries.back() != day) {
      fig.expiries.push_back(day);
      const auto it = points.find(day);
      fig.smiles.push_back(fit_smile(day, it == points.end() ? std::vector<FitPoint>{} : it->second));
      smile_of[day] = fig.smiles.size() - 1;
    }
    const SmileFit& smile = fig.smiles[smile_of[day]];
    const ChainRow& snap = c.row;
    GreeksRow row;
    row.expiry_day = day;
    row.strike = contract_key_strike(key);
    row.right = contract_key_is_put(key) ? 1 : 0;
    std::optional<double> iv;
    if (live_iv_fresh(c, clock_ms)) {
      iv = c.live_iv;
      row.iv_source = c.live_iv_from_trade ? IvSource::trade : IvSource::quote;
      row.has_live_iv = 1;
      row.live_iv_age_ms = clock_ms - c.live_iv_ms;
      row.live_iv_kind = c.live_iv_kind;
      row.live_mid = c.live_mid;
    } else if (smile.fitted) {
      const double x = std::clamp(std::log(row.strike / spot), smile.x_min, smile.x_max);
      iv = std::clamp(smile.c0 + smile.c1 * x + smile.c2 * x * x, 0.02, 4.0);
      row.iv_source = IvSource::smile;
    } else if (snap.iv_known && snap.iv > 0) {
      iv = snap.iv;
      row.iv_source = IvSource::snapshot_iv;
    }
    const auto greeks =
        iv ? black_scholes_greeks(row.right ? OptionRight::put : OptionRight::call, spot, row.strike, years, *iv)
           : std::nullopt;
    if (greeks) {
      row.iv = *iv;
      row.price = greeks->price;
      row.delta = greeks->delta;
      row.gamma = greeks->gamma;
      row.vega = greeks->vega;
      row.theta = greeks->theta;
      row.vanna = greeks->vanna;
      row.charm = greeks->charm;
    } else {
      // The chain's own greeks: vega per point and theta per day there.
      row.gamma = snap.gamma > 0 ? snap.gamma : 0;
      row.delta = snap.delta;
      row.vega = snap.vega * 100;
      row.theta = snap.theta * 365;
      row.iv = 0;
      row.iv_source = IvSource::snapshot_greeks;
    }
    row.open_interest = snap.open_interest > 0 ? snap.open_interest : 0;
    const double tape = c.tape_volume;
    row.volume = std::isnan(snap.volume) ? tape : std::isnan(tape) ? snap.volume : std::max(snap.volume, tape);
    const double sign = row.right ? -1.0 : 1.0;
    row.gex = sign * row.gamma * row.open_interest * 100 * spot * spot * 0.01;
    fig.dex += row.delta * row.open_interest * 100 * spot;
    fig.vex += sign * row.vanna * row.open_interest * 100 * spot * 0.01;
    fig.cex += sign * (row.charm / 365) * row.open_interest * 100 * spot;
    ++fig.source_counts[static_cast<size_t>(row.iv_source)];
    if (row.has_live_iv) {
      fig.newest_live_iv_ms = std::max(fig.newest_live_iv_ms.value_or(INT64_MIN), c.live_iv_ms);
    }
    strike_gex[row.strike] += row.gex;
    engine_rows.push_back({row.strike, row.gamma, row.open_interest, row.volume, row.right == 0});
    GammaContractRow level;
    if (row.iv > 0) level.iv = row.iv;
    // A same-day expiry counts as a quarter day.
    level.years = std::max(static_cast<double>(day - today), 0.25) / 365;
    level.strike = row.strike;
    level.gamma = row.gamma;
    level.open_interest = row.open_interest;
    level.is_call = row.right == 0;
    level_rows.push_back(level);
    fig.rows.push_back(row);
  }
  if (fig.rows.empty()) return std::nullopt;
  fig.profile = gamma_profile_from_chain(engine_rows, spot);
  fig.level_set = gamma_levels_from_profile(level_rows, spot);
  if (!entry.strike_gex.empty()) {
    for (const auto& [strike, now] : strike_gex) {
      const auto old = entry.strike_gex.find(strike);
      if (old == entry.strike_gex.end()) continue;
      const double d = now - old->second;
      if (std::fabs(d) > 1.0 && std::fabs(d) > 0.02 * std::max(std::fabs(old->second), std::fabs(now))) {
        changes.push_back({strike, static_cast<int8_t>(d > 0 ? 1 : -1)});
      }
    }
  }
  entry.strike_gex = std::move(strike_gex);
  return fig;
}

std::optional<double> price_at(const std::deque<PriceSample>& history, int64_t t_ms, int64_t clock_ms,
                               double current_price) {
  if (std::llabs(t_ms - clock_ms) <= 2000) return current_price;
  const auto it = std::upper_bound(history.begin(), history.end(), t_ms,
                                   [](int64_t t, const PriceSample& s) { return t < s.time_ms; });
  const PriceSample* prev = it == history.begin() ? nullptr : &*(it - 1);
  const PriceSample* next = it == history.end() ? nullptr : &*it;
  if (prev && next && next->time_ms - prev->time_ms <= 10'000) {
    const double w = next->time_ms == prev->time_ms
                         ? 0.0
                         : static_cast<double>(t_ms - prev->time_ms) / static_cast<double>(next->time_ms - prev->time_ms);
    return prev->price + (next->price - prev->price) * w;
  }
  if (prev && t_ms - prev->time_ms <= 3000) return prev->price;
  if (next && next->time_ms - t_ms <= 3000) return next->price;
  return std::nullopt;
}

}  // namespace kova
