// Replay: the per-subscription row filter and the minute file reader.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "core/replay/replay_rows.h"
#include "testing/synthetic_day.h"

namespace {

std::vector<std::string> replay_bench_rows(size_t n) {
  kova::testing::SyntheticDayOptions o;
  o.prints = n;
  const auto day = kova::testing::make_synthetic_day(o);
  std::vector<std::string> rows;
  for (const auto& p : day.prints)
    rows.push_back("{\"live_ms\":" + std::to_string(p.time_us / 1000) + "," +
                   kova::testing::synthetic_json_row(day, p).substr(1));
  return rows;
}

void BM_ReplayRowPasses(benchmark::State& state) {
  const auto rows = replay_bench_rows(20'000);
  const auto params = boost::json::parse(R"({"symbols":"SPY,QQQ,T0001","min_premium":500})");
  const auto filter = kova::replay::replay_filter_from_params(&params.as_object());
  size_t i = 0, passed = 0;
  for (auto _ : state) {
    passed += kova::replay::replay_row_passes(filter, rows[i]);
    i = i + 1 == rows.size() ? 0 : i + 1;
  }
  benchmark::DoNotOptimize(passed);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplayRowPasses);

void BM_ReplayMinuteLines(benchmark::State& state) {
  const auto rows = replay_bench_rows(20'000);
  std::string text;
  for (const auto& r : rows) text += r + "\n";
  auto bytes = std::make_shared<const std::string>(std::move(text));
  for (auto _ : state) {
    kova::replay::MinuteLineReader reader(bytes);
    size_t n = 0;
    while (auto line = reader.next_line()) n += kova::replay::replay_row_live_ms(*line).has_value();
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(BM_ReplayMinuteLines);

}  // namespace
