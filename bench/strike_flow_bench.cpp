// Strike flow over a held index day: 1.2 M prints of SPX and SPXW over six
// expiries and 240 strikes. The warm repeat is a pane asking again with
// nothing new on the tape (the sealed chunks' sums come from the cache); the
// tail case adds 2,000 prints between asks.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/greeks/strike_flow.h"
#include "core/tape/store.h"

namespace {

using namespace kova;

constexpr int64_t kFlowEpochUs = 1'773'028'800'000'000;  // 2026-03-09 New York midnight
constexpr int64_t kFlowOpenUs = 34'200'000'000;           // 09:30
constexpr int64_t kFlowSessionUs = 23'400'000'000;        // 6.5 hours
constexpr size_t kFlowPrints = 1'200'000;

std::vector<tape::FeedPrint> flow_prints(std::mt19937_64& rng, size_t n, int64_t from_us, int64_t step_us, int64_t seq) {
  std::vector<tape::FeedPrint> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    tape::FeedPrint p;
    p.ticker = rng() % 4 == 0 ? "SPX" : "SPXW";
    p.time_us = from_us + static_cast<int64_t>(i) * step_us;
    p.expiry_day = 20'521 + static_cast<int64_t>(rng() % 6);
    p.right = rng() % 2;
    p.side = rng() % 3;
    p.strike = 5400.0 + 5.0 * static_cast<double>(rng() % 240);
    p.size = 1 + static_cast<int64_t>(rng() % 30);
    p.price = 0.05 * static_cast<double>(1 + rng() % 400);
    p.premium_cents = static_cast<int64_t>(p.price * 10'000.0 + 0.5) * p.size;
    p.bid = p.price - 0.05;
    p.ask = p.price + 0.05;
    p.trade_sequence = seq + static_cast<int64_t>(i);
    p.trade_exchange = static_cast<int64_t>(rng() % 17);
    out.push_back(std::move(p));
  }
  return out;
}

struct FlowDay {
  std::unique_ptr<tape::TapeContext> ctx;
  std::mt19937_64 rng{7};
  int64_t next_us = 0;
  int64_t next_seq = 0;
  FlowDay() : ctx(std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(uint64_t{4} << 30))) {
    constexpr size_t kBatch = 20'000;
    const int64_t step = kFlowSessionUs / 2 / static_cast<int64_t>(kFlowPrints);
    next_us = kFlowEpochUs + kFlowOpenUs;
    for (size_t done = 0; done < kFlowPrints; done += kBatch) add(kBatch, step);
  }
  void add(size_t n, int64_t step_us) {
    std::vector<tape::FeedPrint> batch = flow_prints(rng, n, next_us, step_us, next_seq);
    next_us += static_cast<int64_t>(n) * step_us;
    next_seq += static_cast<int64_t>(n);
    tape::start_tape_day(*ctx, "bench", batch, {}, 0);
  }
};

// Built once, on first use; the tail case grows its own day.
FlowDay& still_day() {
  static FlowDay day;
  return day;
}
FlowDay& growing_day() {
  static FlowDay day;
  return day;
}

local::CoreArgs flow_bench_args() {
  local::CoreArgs a;
  a.set("roots", "SPX,SPXW");
  a.set("symbol", "SPX");
  return a;
}

void BM_StrikeFlowWarmRepeat(benchmark::State& state) {
  clear_strike_flow_cache();
  FlowDay& day = still_day();
  const local::CoreArgs args = flow_bench_args();
  benchmark::DoNotOptimize(tape_strike_flow(*day.ctx->store, args));  // fills the cache
  for (auto _ : state) benchmark::DoNotOptimize(tape_strike_flow(*day.ctx->store, args));
  state.counters["prints"] = static_cast<double>(kFlowPrints);
}
BENCHMARK(BM_StrikeFlowWarmRepeat)->Unit(benchmark::kMillisecond);

void BM_StrikeFlowNewTail(benchmark::State& state) {
  clear_strike_flow_cache();
  FlowDay& day = growing_day();
  const local::CoreArgs args = flow_bench_args();
  benchmark::DoNotOptimize(tape_strike_flow(*day.ctx->store, args));
  for (auto _ : state) {
    state.PauseTiming();
    day.add(2'000, 5'000);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tape_strike_flow(*day.ctx->store, args));
  }
}
BENCHMARK(BM_StrikeFlowNewTail)->Unit(benchmark::kMillisecond);

void BM_StrikeFlowCold(benchmark::State& state) {
  FlowDay& day = still_day();
  const local::CoreArgs args = flow_bench_args();
  for (auto _ : state) {
    clear_strike_flow_cache();
    benchmark::DoNotOptimize(tape_strike_flow(*day.ctx->store, args));
  }
}
BENCHMARK(BM_StrikeFlowCold)->Unit(benchmark::kMillisecond);

}  // namespace
