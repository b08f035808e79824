// Option pricing and the greeks board: one pricing, one implied-volatility
// solve, a full board build over 12 expiries x 400 strikes x 2 rights, and a
// cached seeded "greeks" answer.

#include <benchmark/benchmark.h>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/chain/chain_status.h"
#include "core/greeks/greeks_answer.h"
#include "core/greeks/greeks_board.h"
#include "core/greeks/option_pricing.h"
#include "core/local/answer_cache.h"
#include "core/local/core_path.h"
#include "platform/clock.h"

namespace {

using namespace kova;

void BM_BlackScholesGreeks(benchmark::State& state) {
  double s = 100;
  for (auto _ : state) {
    s = s == 100 ? 100.5 : 100;
    benchmark::DoNotOptimize(black_scholes_greeks(OptionRight::put, s, 105, 0.25, 0.3));
  }
}
BENCHMARK(BM_BlackScholesGreeks);

void BM_ImpliedVolSolve(benchmark::State& state) {
  std::vector<double> prices;
  for (double v : {0.1, 0.2, 0.35, 0.6, 1.2}) {
    for (double k : {80.0, 95.0, 100.0, 105.0, 130.0}) {
      prices.push_back(black_scholes_greeks(OptionRight::call, 100, k, 0.2, v)->price);
    }
  }
  size_t i = 0;
  for (auto _ : state) {
    const double k = std::array{80.0, 95.0, 100.0, 105.0, 130.0}[i % 5];
    benchmark::DoNotOptimize(implied_vol_solve(OptionRight::call, prices[i % prices.size()], 100, k, 0.2));
    ++i;
  }
}
BENCHMARK(BM_ImpliedVolSolve)->ComputeStatistics("median", [](const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s[s.size() / 2];
});

// One solve per case (5 volatilities x 5 strikes, the index is vol * 5 +
// strike): the median over the cases is the figure to read, as deep tails
// take many more steps than prices near the money.
void BM_ImpliedVolSolveCase(benchmark::State& state) {
  const double v = std::array{0.1, 0.2, 0.35, 0.6, 1.2}[state.range(0) / 5];
  const double k = std::array{80.0, 95.0, 100.0, 105.0, 130.0}[state.range(0) % 5];
  const double price = black_scholes_greeks(OptionRight::call, 100, k, 0.2, v)->price;
  for (auto _ : state) benchmark::DoNotOptimize(implied_vol_solve(OptionRight::call, price, 100, k, 0.2));
}
BENCHMARK(BM_ImpliedVolSolveCase)->DenseRange(0, 24);

class BenchBoardTape final : public BoardTape {
 public:
  std::optional<int64_t> newest_time_ms() const override { return std::nullopt; }
  uint64_t change_counter(std::string_view) const override { return 0; }
  Reference reference_level(std::string_view, int64_t, int64_t) const override { return {}; }
  std::vector<Print> prints_since(std::string_view, int64_t) const override { return {}; }
  std::vector<ContractVolume> contract_volumes(std::string_view) const override { return {}; }
};

struct BenchBoard {
  ManualClock clock{1'773'154'800'000'000};  // 2026-03-10 11:00 New York
  ChainStatusTable status;
  local::LocalAnswerCache cache;
  ChainStore store{clock, status, cache};
  ChainQuoteMailbox quotes;
  GreeksBoardContext ctx{store, quotes, nullptr, {}, {}, {}, {}};
  double price = 5000;

  BenchBoard() {
    auto tape = std::make_shared<BenchBoardTape>();
    ctx.sources.tape = [tape] { return tape; };
    ctx.sources.resolve_symbol_quote = [this](std::string_view) {
      return std::optional<BoardQuote>(BoardQuote{price, clock.wall_ms(), 0, false, "market"});
    };
    ctx.sources.price_source_note = [](const BoardQuote&, bool) { return std::optional<std::string>("quote"); };
    std::lock_guard lock(store.mu);
    auto& entry = chain_entry(store, "SPX");
    const int64_t first = 20'522;
    for (int64_t d = 0; d < 12; ++d) {
      for (int s = 0; s < 400; ++s) {
        for (uint8_t right : {0, 1}) {
          const double strike = 4000 + 5 * s;
          auto& c = entry.contracts[*chain_contract_key(first + d * 7, right, strike)];
          c.row = ChainRow{true, 0.15 + 0.0001 * std::abs(strike - 5000), first + d * 7, strike, 100, 10,
                           0, 0, 0, 0, 0, right};
        }
      }
    }
    entry.spot = 5000;
  }
};

void BM_GreeksBoardFullBuild(benchmark::State& state) {
  BenchBoard b;
  size_t contracts = 0;
  for (auto _ : state) {
    b.clock.advance_ms(1600);
    b.price = b.price == 5000 ? 5000.25 : 5000;  // a new fingerprint: a full build
    const auto board = greeks_board_for_symbol(b.ctx, "SPX", false, BoardCaller::answerer);
    contracts = board->figures ? board->figures->rows.size() : 0;
    benchmark::DoNotOptimize(board);
  }
  state.counters["contracts"] = static_cast<double>(contracts);
}
BENCHMARK(BM_GreeksBoardFullBuild)->Unit(benchmark::kMillisecond);

void BM_GreeksCachedAnswer(benchmark::State& state) {
  BenchBoard b;
  const std::string path = "/api/options/accumulated?underlyings=SPX";
  const uint64_t seed = text_fingerprint(path);
  {
    std::lock_guard lock(b.store.mu);
    b.store.derivations[seed] = ChainDerivation{
        "SPX", 0, local::LocalAnswer::of(1),
        [](const local::LocalAnswer&, const GreeksBoard& board) {
          return std::optional<local::LocalAnswer>(local::LocalAnswer::of(board.figures->rows.size()));
        }};
  }
  const std::string request = fmt::format("core:greeks?symbol=SPX&seed={:x}", seed);
  const auto parsed = local::parse_core_path(request);
  (void)answer_greeks(b.ctx, b.cache, parsed);  // builds and caches
  for (auto _ : state) {
    benchmark::DoNotOptimize(answer_greeks(b.ctx, b.cache, local::parse_core_path(request)));
  }
}
BENCHMARK(BM_GreeksCachedAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
