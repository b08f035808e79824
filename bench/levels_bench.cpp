// The device's gamma level set of a 400-strike chain (a call and a put per
// strike, each with a volatility), the case the gamma panes recompute on every
// chain or price change. Target: at most 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/levels/gamma_level_set.h"

namespace {

std::vector<kova::GammaContractRow> chain_of_400_strikes(double spot) {
  std::vector<kova::GammaContractRow> rows;
  rows.reserve(800);
  for (int i = 0; i < 400; ++i) {
    const double strike = spot * 0.8 + i * spot * 0.4 / 400;
    const double moneyness = std::log(strike / spot);
    const double iv = 0.18 + 0.6 * moneyness * moneyness - 0.1 * moneyness;
    const double years = 21.0 / 365;
    const double s = iv * std::sqrt(years);
    const double d1 = (-moneyness + 0.5 * iv * iv * years) / s;
    const double gamma = std::exp(-0.5 * d1 * d1) / 2.5066282746310002 / (spot * s);
    const double oi = 500 + 4000 * std::exp(-std::fabs(moneyness) * 20) + (i % 10 == 0 ? 3000 : 0);
    rows.push_back({iv, years, strike, gamma, oi, true});
    rows.push_back({iv, years, strike, gamma, oi * 1.2, false});
  }
  return rows;
}

void BM_GammaLevelSet400Strikes(benchmark::State& state) {
  const double spot = 5600;
  const std::vector<kova::GammaContractRow> rows = chain_of_400_strikes(spot);
  for (auto _ : state) {
    auto set = kova::gamma_levels_from_profile(rows, spot);
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_GammaLevelSet400Strikes)->Unit(benchmark::kMicrosecond);

}  // namespace
