// Tape metric queries on a full day: 5,000 tickers and 8 M prints, one
// ticker holding 1.5 M of them. The day is built once, on first use.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/random_contract.h"
#include "core/tape/store.h"
#include "core/tapeq/activity.h"
#include "core/tapeq/grid.h"
#include "core/tapeq/prints.h"

namespace {

using namespace kova;

constexpr int64_t kQueryEpochUs = 1'773'028'800'000'000;  // 2026-03-09 New York midnight
constexpr int64_t kQueryOpenUs = 34'200'000'000;           // 09:30
constexpr int64_t kSessionUs = 23'400'000'000;             // 6.5 hours
constexpr size_t kDayPrints = 8'000'000;
constexpr size_t kBigTickerPrints = 1'500'000;
constexpr size_t kDayTickers = 5'000;

struct QueryDay {
  std::unique_ptr<tape::TapeContext> ctx;
  int64_t newest_ms = 0;
};

const QueryDay& query_day() {
  static const QueryDay day = [] {
    QueryDay d;
    d.ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(uint64_t{8} << 30));
    std::mt19937_64 rng(42);
    std::vector<std::string> names;
    for (size_t i = 0; i < kDayTickers; ++i) names.push_back(i == 0 ? "SPY" : "T" + std::to_string(i));
    constexpr size_t kBatch = 20'000;
    std::vector<tape::FeedPrint> batch;
    for (size_t i = 0; i < kDayPrints; ++i) {
      tape::FeedPrint p;
      // Every 5.33rd print is the big ticker's; the rest skewed over the others.
      const bool big = rng() % 16 < 3;
      const size_t other = 1 + static_cast<size_t>(std::pow(static_cast<double>(rng() % 1'000'000) / 1e6, 3) * (kDayTickers - 1));
      p.ticker = names[big ? 0 : other];
      p.time_us = kQueryEpochUs + kQueryOpenUs + static_cast<int64_t>(i) * (kSessionUs / static_cast<int64_t>(kDayPrints));
      bench::fill_random_contract(p, rng);
      p.trade_sequence = static_cast<int64_t>(i);
      p.trade_exchange = static_cast<int64_t>(rng() % 17);
      batch.push_back(std::move(p));
      if (batch.size() == kBatch || i + 1 == kDayPrints) {
        tape::start_tape_day(*d.ctx, "bench", batch, {}, 0);
        batch.clear();
      }
    }
    d.newest_ms = d.ctx->store->newest_us.load() / 1000;
    return d;
  }();
  return day;
}

void BM_TapePrintsLastMinute(benchmark::State& state) {
  const auto& d = query_day();
  local::PrintsFilter f;
  for (auto _ : state)
    benchmark::DoNotOptimize(tapeq::tape_prints_between(*d.ctx->store, "SPY", d.newest_ms - 60'000,
                                                        local::kFarFutureMs, f));
}
BENCHMARK(BM_TapePrintsLastMinute)->Unit(benchmark::kMicrosecond);

void BM_TapePrintsFullDayFilteredScan(benchmark::State& state) {
  const auto& d = query_day();
  local::PrintsFilter f;
  f.min = 1'000;
  f.side = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(tapeq::tape_prints_between(*d.ctx->store, "SPY", 0, local::kFarFutureMs, f));
}
BENCHMARK(BM_TapePrintsFullDayFilteredScan)->Unit(benchmark::kMillisecond);

void BM_TapeStrikeGridDay(benchmark::State& state) {
  const auto& d = query_day();
  for (auto _ : state)
    benchmark::DoNotOptimize(tapeq::tape_strike_grid(*d.ctx->store, "SPY", local::WindowDay{},
                                                     tapeq::GridMeasure::premium));
}
BENCHMARK(BM_TapeStrikeGridDay)->Unit(benchmark::kMicrosecond);

void BM_TapeStrikeGridLast300s(benchmark::State& state) {
  const auto& d = query_day();
  for (auto _ : state)
    benchmark::DoNotOptimize(tapeq::tape_strike_grid(*d.ctx->store, "SPY", local::WindowLastSeconds{300},
                                                     tapeq::GridMeasure::premium));
}
BENCHMARK(BM_TapeStrikeGridLast300s)->Unit(benchmark::kMicrosecond);

void BM_TapeStrikeGridAtLateCutoffWarm(benchmark::State& state) {
  const auto& d = query_day();
  const int64_t at = d.newest_ms - 20 * 60'000;
  tapeq::tape_strike_grid_at(*d.ctx->store, "SPY", tapeq::GridMeasure::premium, at);  // warm
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tapeq::tape_strike_grid_at(*d.ctx->store, "SPY", tapeq::GridMeasure::premium, at));
}
BENCHMARK(BM_TapeStrikeGridAtLateCutoffWarm)->Unit(benchmark::kMicrosecond);

void BM_TapeMarketTotalsAllTickers(benchmark::State& state) {
  const auto& d = query_day();
  for (auto _ : state)
    benchmark::DoNotOptimize(tapeq::tape_market_totals(*d.ctx->store, "", UINT32_MAX, UINT64_MAX));
}
BENCHMARK(BM_TapeMarketTotalsAllTickers)->Unit(benchmark::kMicrosecond);

}  // namespace
