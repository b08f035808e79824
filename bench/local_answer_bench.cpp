// The device answerer: the print scan over a busy window, the coverage note
// against a long coverage log, and the dispatch overhead of a "core:" read.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/local/local_answer.h"
#include "core/tape/store.h"
#include "core/tape/tape_coverage.h"
#include "core/tape/tape_scan.h"
#include "testing/synthetic_day.h"

namespace {

using namespace kova::tape;

constexpr int64_t kScanDay = 20'521;                      // 2026-03-09
constexpr int64_t kScanEpochUs = 1'773'028'800'000'000;  // its New York midnight
constexpr int64_t kScanNoonUs = 12 * 3'600'000'000LL;

// 200,000 prints of the synthetic day over the 300 s before noon on 50 tickers.
std::shared_ptr<TapeStore> busy_window_store() {
  const auto prints = kova::testing::synthetic_feed_prints(kova::testing::make_synthetic_day(
      {.seed = 7, .day = kScanDay, .tickers = 50, .prints = 200'000, .late_share = 0,
       .repeat_share = 0, .from_us = kScanNoonUs - 300'000'000, .span_us = 300'000'000}));
  TapeContext ctx(std::make_shared<TapeStore>(kLiveTapeBudget));
  for (size_t at = 0; at < prints.size(); at += 500)
    start_tape_day(ctx, "bench",
                   std::span<const FeedPrint>(prints).subspan(at, std::min<size_t>(500, prints.size() - at)),
                   {}, 0);
  return ctx.store;
}

void BM_ScanBusyWindow(benchmark::State& state) {
  const auto store = busy_window_store();
  const kova::local::CoreArgs args;
  for (auto _ : state) {
    reset_contract_first_seen();
    auto r = tape_scan_prints_at(*store, "", args, 0);
    benchmark::DoNotOptimize(r.rows.data());
  }
}
BENCHMARK(BM_ScanBusyWindow)->Unit(benchmark::kMillisecond);

void BM_CoverageAgainstLongLog(benchmark::State& state) {
  TapeStore store(kLiveTapeBudget);
  store.day = 20'521;
  store.epoch_us = kScanEpochUs;
  store.newest_us = kScanEpochUs + 16 * 3'600'000'000LL;
  StreamStatus s;
  s.state = StatusState::live;
  s.value1 = kScanEpochUs;
  for (int i = 0; i < 2'000; ++i) {
    const int64_t at = kScanEpochUs + 34'200'000'000LL + i * 10'000'000LL;
    add_coverage(s.coverage, at, at + 1'000'000, i % 2 ? skipped_span(3) : left_out_span(4, 5.0));
  }
  store.status.statuses.push_back(std::move(s));
  for (auto _ : state) {
    auto c = tape_window_coverage(store, "AAPL", 34'200'000'000ULL, 34'500'000'001ULL, HeldSpan{}, true);
    benchmark::DoNotOptimize(c.gap_total);
  }
}
BENCHMARK(BM_CoverageAgainstLongLog)->Unit(benchmark::kMicrosecond);

struct DispatchProbe {
  int64_t n;
};

void BM_LocalDispatch(benchmark::State& state) {
  auto store = std::make_shared<const TapeStore>(kLiveTapeBudget);
  kova::local::LocalAnswerer answerer;
  answerer.register_tape_kind("bench_probe", [](const kova::local::TapeRequest& r) {
    return kova::local::LocalAnswer::of(DispatchProbe{kova::local::int_arg_or(r.request.args, "n", 0)});
  });
  answerer.set_tape_source([store] { return store; });
  for (auto _ : state) {
    auto a = answerer.answer("core:bench_probe?symbol=SPX&n=5&win=300&metric=prints");
    benchmark::DoNotOptimize(a.model.get());
  }
}
BENCHMARK(BM_LocalDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace
