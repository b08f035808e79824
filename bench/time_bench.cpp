// New York clock and market calendar: called on every print and every frame.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"

namespace {

// Instants spread over 2026 at an odd step, so that every branch is taken.
constexpr int64_t kStart2026 = 1'767'225'600;
constexpr int64_t kStep = 7'919;

void BM_NyUtcOffset(benchmark::State& state) {
  int64_t s = kStart2026;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kova::ny_utc_offset(s));
    s += kStep;
  }
}
BENCHMARK(BM_NyUtcOffset);

void BM_NyDayFromMs(benchmark::State& state) {
  int64_t ms = kStart2026 * 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kova::ny_day_from_ms(ms));
    ms += kStep * 1000 + 1;
  }
}
BENCHMARK(BM_NyDayFromMs);

void BM_IsUsTradingDay(benchmark::State& state) {
  int64_t day = 20'454;  // 2026-01-01
  for (auto _ : state) {
    benchmark::DoNotOptimize(kova::is_us_trading_day(day));
    day = day == 20'454 + 3'650 ? 20'454 : day + 1;
  }
}
BENCHMARK(BM_IsUsTradingDay);

void BM_SessionStateKey(benchmark::State& state) {
  int64_t ms = kStart2026 * 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kova::session_state_key(ms, kova::Overnight::included).key);
    ms += kStep * 1000;
  }
}
BENCHMARK(BM_SessionStateKey);

void BM_CanonicalTicker(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kova::canonical_ticker("  $spxw "));
}
BENCHMARK(BM_CanonicalTicker);

}  // namespace
