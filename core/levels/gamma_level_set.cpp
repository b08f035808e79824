#include "core/levels/gamma_level_set.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/levels/level_format.h"

namespace kova {

namespace gamma_level_set_detail {

struct ModelEntry {
  double strike;
  double iv;
  double years;
  double open_interest;
  double sign;
};

// The grid evaluates the model 82 times, so per-contract terms are computed
// once and contracts with the same strike, volatility and time (the call and
// the put of a strike, as a rule) are folded into one term by adding their
// signed open interest. Per price the work is then one exp and a few products.
struct ModelTerm {
  double log_strike;
  double half_var;  // 0.5 * iv^2 * years
  double s;         // iv * sqrt(years)
  double weight;    // signed open interest * 100 * 0.01 / sqrt(2 pi) / s
};

struct Model {
  std::vector<ModelTerm> terms;

  explicit Model(std::vector<ModelEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const ModelEntry& a, const ModelEntry& b) {
      if (a.strike != b.strike) return a.strike < b.strike;
      if (a.iv != b.iv) return a.iv < b.iv;
      return a.years < b.years;
    });
    terms.reserve(entries.size());
    const ModelEntry* last = nullptr;
    double open_interest = 0;
    auto flush = [&] {
      if (!last) return;
      const double s = last->iv * std::sqrt(last->years);
      terms.push_back({std::log(last->strike), 0.5 * last->iv * last->iv * last->years, s,
                       open_interest * 100.0 * 0.01 / 2.5066282746310002 / s});
    };
    for (const ModelEntry& e : entries) {
      if (!(std::isfinite(e.strike) && e.strike > 0 && std::isfinite(e.years) && e.years > 0 &&
            std::isfinite(e.iv) && e.iv > 0))
        continue;
      if (last && last->strike == e.strike && last->iv == e.iv && last->years == e.years) {
        open_interest += e.sign * e.open_interest;
        continue;
      }
      flush();
      last = &e;
      open_interest = e.sign * e.open_interest;
    }
    flush();
  }

  // The dealer gamma exposure at price x: the sum over contracts of
  // gamma(x) x signed open interest x 100 x x^2 x 0.01, where gamma(x) =
  // exp(-d1^2 / 2) / sqrt(2 pi) / (x s); one factor x cancels.
  double total_at(double x) const {
    if (!(std::isfinite(x) && x > 0)) return 0.0;
    const double log_x = std::log(x);
    double total = 0.0;
    for (const ModelTerm& t : terms) {
      const double d1 = (log_x - t.log_strike + t.half_var) / t.s;
      total += std::exp(-0.5 * d1 * d1) * t.weight;
    }
    return total * x;
  }
};

struct StrikeSums {
  double call = 0;
  double put = 0;
};

std::optional<double> zero_gamma_on_grid(const Model& model, double spot) {
  const double lo = 0.9 * spot;
  const double hi = 1.1 * spot;
  auto price = [&](int k) { return lo + k * (hi - lo) / 80.0; };
  std::optional<double> best;
  double g0 = model.total_at(price(0));
  for (int k = 1; k <= 80; ++k) {
    const double p0 = price(k - 1);
    const double p1 = price(k);
    const double g1 = model.total_at(p1);
    std::optional<double> candidate;
    if (g0 == 0.0) {
      candidate = p0;
    } else if ((g0 < 0) != (g1 < 0)) {
      const double denom = g0 - g1;
      candidate = denom == 0.0 ? p0 : p0 + (p1 - p0) * g0 / denom;
    }
    if (candidate && (!best || std::fabs(*candidate - spot) < std::fabs(*best - spot)))
      best = candidate;
    g0 = g1;
  }
  return best;
}

std::optional<double> wall_of(const std::map<double, StrikeSums>& sums, double spot, bool is_call) {
  std::optional<double> best_strike;
  double best_value = 0;
  for (const auto& [strike, s] : sums) {
    if (is_call ? strike < spot : strike > spot) continue;
    double v = std::fabs(is_call ? s.call : s.put);
    if (!std::isfinite(v)) v = 0;
    if (!(v > 0)) continue;
    if (!best_strike) {
      best_strike = strike;
      best_value = v;
      continue;
    }
    const double tol = 1e-9 * std::max(v, best_value);
    if (v > best_value + tol || (std::fabs(v - best_value) <= tol &&
                                 std::fabs(strike - spot) < std::fabs(*best_strike - spot))) {
      best_strike = strike;
      best_value = v;
    }
  }
  return best_strike;
}

}  // namespace gamma_level_set_detail

std::optional<GammaLevelSet> gamma_levels_from_profile(std::span<const GammaContractRow> rows,
                                                       double spot) {
  using namespace gamma_level_set_detail;
  if (!(std::isfinite(spot) && spot > 0) || rows.empty()) return std::nullopt;

  std::map<double, StrikeSums> sums;
  std::vector<ModelEntry> entries;
  for (const GammaContractRow& r : rows) {
    if (!(r.strike > 0 && r.open_interest > 0 && std::isfinite(r.gamma))) continue;
    StrikeSums& s = sums[r.strike];
    (r.is_call ? s.call : s.put) += r.gamma * r.open_interest;
    if (r.iv && r.years && *r.iv > 0 && *r.years > 0)
      entries.push_back({r.strike, *r.iv, *r.years, r.open_interest, r.is_call ? 1.0 : -1.0});
  }
  if (sums.empty()) return std::nullopt;

  GammaLevelSet set;
  set.spot = spot;
  const double f = spot * spot * 100.0 * 0.01;
  double total_net = 0;
  set.rows.reserve(sums.size());
  for (const auto& [strike, s] : sums) {
    set.rows.push_back({strike, round_to(s.call * f, 2), round_to(-s.put * f, 2),
                        round_to((s.call - s.put) * f, 2)});
    total_net += (s.call - s.put) * f;
  }

  double regime_figure = total_net;
  if (!entries.empty()) {
    const Model model(std::move(entries));
    if (const std::optional<double> z = zero_gamma_on_grid(model, spot))
      set.zero_gamma = round_to(*z, 2);
    regime_figure = model.total_at(spot);
  }
  set.regime = (regime_figure < 0 || std::isnan(regime_figure)) ? "negative" : "positive";
  set.net_gex_at_spot = round_to(regime_figure, 2);

  set.call_wall = wall_of(sums, spot, true);
  set.put_wall = wall_of(sums, spot, false);

  std::vector<double> strikes;
  std::vector<double> calls;
  std::vector<double> puts;
  strikes.reserve(sums.size());
  calls.reserve(sums.size());
  puts.reserve(sums.size());
  for (const auto& [strike, s] : sums) {
    strikes.push_back(strike);
    calls.push_back(std::fabs(s.call));
    puts.push_back(std::fabs(s.put));
  }
  set.call_wall_secondary =
      secondary_wall_marker(strikes, calls, spot, set.call_wall, true, std::nullopt);
  set.put_wall_secondary =
      secondary_wall_marker(strikes, puts, spot, set.put_wall, false, std::nullopt);

  set.net_gex = round_to(total_net, 2);
  set.net_gex_bn = std::round(total_net / 1e9 * 10000.0) / 10000.0;
  return set;
}

}  // namespace kova
