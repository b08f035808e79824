// One Playground refresh: a wait-0 evaluation over cached sources, a fresh
// cache entry asked for by eight threads at once, and an 8 s-wait evaluation
// whose sources are all fresh (it must not sleep).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/playground/eval/tool_evaluator.h"
#include "testing/playground/scripted_compute.h"
#include "testing/playground/scripted_fetch.h"
#include "testing/playground/scripted_source_reader.h"

namespace {

using namespace kova::playground;

ToolTable bars_table(size_t rows) {
  ToolTable t;
  std::vector<double> time(rows), close(rows), volume(rows);
  for (size_t i = 0; i < rows; ++i) {
    time[i] = 1.77e12 + static_cast<double>(i) * 300'000;
    close[i] = 5000 + static_cast<double>(i % 97);
    volume[i] = static_cast<double>(i % 1000);
  }
  (void)table_set_column(t, "t", std::move(time));
  (void)table_set_column(t, "close", std::move(close));
  (void)table_set_column(t, "volume", std::move(volume));
  return t;
}

const char* kSpec = R"J({"v": 1, "title": "Board",
  "data": {"a": {"source": "bars", "symbol": "SPX"}, "b": {"source": "bars", "symbol": "QQQ"},
           "c": {"source": "bars", "symbol": "IWM"}},
  "compute": [{"op": "tail", "table": "a", "as": "a1", "n": 100}, {"op": "tail", "table": "b", "as": "b1", "n": 100},
              {"op": "tail", "table": "c", "as": "c1", "n": 100}, {"op": "scalar", "name": "s", "expr": "last(a.close)"},
              {"op": "join", "left": "a1", "right": "b1", "as": "j"}],
  "components": [
    {"id": "k", "type": "tiles", "items": [{"label": "A", "value": "last(a.close)", "color": "sign"},
                                           {"label": "B", "value": "mean(b.close)"}, {"label": "C", "value": "max(c.volume)"}]},
    {"id": "g", "type": "gauge", "value": "last(a.close)", "min": 4000, "max": 6000, "zones": [{"to": 5050, "color": "up"}]},
    {"id": "ta", "type": "table", "table": "a", "limit": 50},
    {"id": "tb", "type": "table", "table": "b", "limit": 50, "columns": [{"col": "close", "color": {"if": "close > 5050", "then": "up", "else": "down"}}]},
    {"id": "x", "type": "text", "text": "A {{last(a.close)|0.00}} B {{last(b.close)}}"},
    {"id": "st", "type": "stat", "label": "C", "value": "sum(c.volume)"}]})J";

struct Setup {
  kova::ManualClock clock;
  kova::testing::ScriptedFetch fetch{clock};
  kova::testing::ScriptedRunWith run;
  std::shared_ptr<kova::testing::ScriptedSourceReader> reader = std::make_shared<kova::testing::ScriptedSourceReader>();
  std::shared_ptr<SourceCache> cache;
  std::unique_ptr<ToolEvaluator> evaluator;
  ToolSpec spec = *parse_tool_spec_text(kSpec);

  explicit Setup(kova::Clock& wait_clock) {
    for (const char* key : {"bars|symbol=SPX", "bars|symbol=QQQ", "bars|symbol=IWM"})
      fetch.script_table(key, bars_table(20'000));
    for (size_t i = 0; i < 5; ++i) run.script(i, {.writes = {{"s" + std::to_string(i), bars_table(100)}}});
    cache = std::make_shared<SourceCache>(fetch.fetcher(), wait_clock);
    evaluator = std::make_unique<ToolEvaluator>(cache, run.runner(), nullptr, wait_clock);
    evaluator->evaluate_tool_spec(spec, reader, {}, 0, false);
    while (cache->live_reads() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

void BM_WaitZeroRefreshOfCachedSources(benchmark::State& state) {
  kova::ManualClock clock;
  Setup s(clock);
  for (auto _ : state) {
    EvaluatedTool tool = s.evaluator->evaluate_tool_spec(s.spec, s.reader, {}, 0, false);
    benchmark::DoNotOptimize(tool);
  }
}
BENCHMARK(BM_WaitZeroRefreshOfCachedSources)->Unit(benchmark::kMillisecond);

void BM_EightSecondWaitWithFreshSources(benchmark::State& state) {
  Setup s(kova::system_clock());
  for (auto _ : state) {
    EvaluatedTool tool = s.evaluator->evaluate_tool_spec(s.spec, s.reader, {}, 8, false);
    benchmark::DoNotOptimize(tool);
  }
}
BENCHMARK(BM_EightSecondWaitWithFreshSources)->Unit(benchmark::kMillisecond);

std::shared_ptr<SourceCache> g_cache;
std::shared_ptr<kova::testing::ScriptedSourceReader> g_reader;

void BM_RequestFreshEntryEightThreads(benchmark::State& state) {
  static kova::ManualClock clock;
  static kova::testing::ScriptedFetch fetch(clock);
  if (state.thread_index() == 0) {
    fetch.script_table("quote|symbol=SPY", bars_table(1));
    g_reader = std::make_shared<kova::testing::ScriptedSourceReader>();
    g_cache = std::make_shared<SourceCache>(fetch.fetcher(), clock);
    g_cache->request_source(g_reader, SourceKind::quote, {{"symbol", "SPY"}}, {SourceRefresh::Mode::once, 0}, 0);
    while (g_cache->live_reads() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const SourceArgs args{{"symbol", "SPY"}};
  std::vector<double> us;
  us.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SourceView view = g_cache->request_source(g_reader, SourceKind::quote, args, {SourceRefresh::Mode::once, 0}, 0);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(view);
  }
  if (!us.empty()) {
    std::sort(us.begin(), us.end());
    state.counters["p99_us"] = benchmark::Counter(us[us.size() * 99 / 100], benchmark::Counter::kAvgThreads);
  }
}
BENCHMARK(BM_RequestFreshEntryEightThreads)->Threads(8)->UseRealTime();

}  // namespace
