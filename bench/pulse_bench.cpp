// The pulse report on a full day: 8 M prints over 5,000 tickers, about one
// in a hundred a large print ($100,000 or more). The first call reads every chunk; a steady call
// reads only the tickers a new second of prints touched.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/pulse/pulse.h"
#include "core/tape/store.h"

namespace {

using namespace kova;

constexpr int64_t kPulseEpochUs = 1'773'028'800'000'000;  // 2026-03-09 New York midnight
constexpr int64_t kPulseOpenUs = 34'200'000'000;
constexpr int64_t kPulseSessionUs = 23'400'000'000;
constexpr size_t kPulseDayPrints = 8'000'000;
constexpr size_t kPulseTickers = 5'000;

struct PulseDay {
  std::unique_ptr<tape::TapeContext> ctx;
  std::mt19937_64 rng{7};
  std::vector<std::string> names;
  int64_t next_us = kPulseEpochUs + kPulseOpenUs;
  uint32_t seq = 0;

  tape::FeedPrint print() {
    tape::FeedPrint p;
    const size_t other = static_cast<size_t>(std::pow(static_cast<double>(rng() % 1'000'000) / 1e6, 3) *
                                             (kPulseTickers - 1));
    p.ticker = names[other];
    p.time_us = next_us;
    next_us += kPulseSessionUs / static_cast<int64_t>(kPulseDayPrints);
    p.expiry_day = 20'521 + static_cast<int64_t>(rng() % 40);
    p.right = rng() % 2;
    p.side = rng() % 3;
    p.strike = 80.0 + static_cast<double>(rng() % 40);
    const bool large = rng() % 100 == 0;
    p.size = large ? 200 + static_cast<int64_t>(rng() % 300) : 1 + static_cast<int64_t>(rng() % 30);
    p.price = large ? 5.0 + 0.05 * static_cast<double>(rng() % 100) : 0.05 * static_cast<double>(1 + rng() % 200);
    p.premium_cents = static_cast<int64_t>(p.price * 10'000.0 + 0.5) * p.size;
    p.bid = p.price - 0.05;
    p.ask = p.price + 0.05;
    p.trade_sequence = seq++;
    p.trade_condition = static_cast<int32_t>(rng() % 160);
    return p;
  }
  void add(size_t n) {
    std::vector<tape::FeedPrint> batch;
    batch.reserve(n);
    for (size_t i = 0; i < n; ++i) batch.push_back(print());
    tape::start_tape_day(*ctx, "s1", batch, {}, 0);
  }
};

PulseDay& pulse_day() {
  static PulseDay* day = [] {
    auto* d = new PulseDay;
    d->ctx = std::make_unique<tape::TapeContext>(std::make_shared<tape::TapeStore>(uint64_t{8} << 30));
    for (size_t i = 0; i < kPulseTickers; ++i) d->names.push_back("P" + std::to_string(i));
    for (size_t done = 0; done < kPulseDayPrints; done += 20'000) d->add(20'000);
    return d;
  }();
  return *day;
}

pulse::PulseSources pulse_bench_sources() {
  pulse::PulseSources s;
  s.quote = [](std::string_view) -> std::optional<pulse::PulseQuote> { return pulse::PulseQuote{100, 0, true}; };
  s.open_interest = [](std::string_view) -> std::optional<uint32_t> { return std::nullopt; };
  return s;
}

void BM_PulseFirstCall(benchmark::State& state) {
  PulseDay& day = pulse_day();
  const auto sources = pulse_bench_sources();
  size_t rows = 0;
  for (auto _ : state) {
    auto cache = std::make_unique<pulse::PulseCache>();
    pulse::PulseReport report = pulse::tape_pulse_report(*cache, *day.ctx->store, false, sources);
    rows = report.rows.size();
    // Only the call is timed: letting go of its report and cache is not part of it.
    state.PauseTiming();
    report = {};
    cache.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PulseFirstCall)->Unit(benchmark::kMillisecond)->Iterations(3);

// One more second of prints (about 340) between calls on a warm cache.
void BM_PulseSteady(benchmark::State& state) {
  PulseDay& day = pulse_day();
  const auto sources = pulse_bench_sources();
  pulse::PulseCache cache;
  pulse::tape_pulse_report(cache, *day.ctx->store, false, sources);
  for (auto _ : state) {
    state.PauseTiming();
    day.add(340);
    state.ResumeTiming();
    benchmark::DoNotOptimize(pulse::tape_pulse_report(cache, *day.ctx->store, false, sources));
  }
}
BENCHMARK(BM_PulseSteady)->Unit(benchmark::kMillisecond);

}  // namespace
