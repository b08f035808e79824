// The GEX workspace pane's per-frame work: the alert pass over the lane
// print lists (unchanged and with a burst of new prints) and the big-flow
// card.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/greeks/strike_flow.h"
#include "core/tapeq/prints.h"
#include "native/src/tools/realtime_gex/alerts/gex_alerts.h"
#include "native/src/tools/realtime_gex/cards/big_flow.h"

namespace {

using namespace kova;
using namespace kova::tools::realtime_gex;

tapeq::TapePrintRecord bench_print(int64_t i) {
  tapeq::TapePrintRecord p;
  p.time_ms = 1'700'000'000'000 + i * 50;
  p.sequence = uint32_t(i);
  p.premium = 20'000 + std::fmod(double(i) * 7919, 400'000);
  p.strike = 5800 + 5 * double(i % 40);
  p.is_put = i % 3 == 0;
  p.side = uint8_t(i % 3);
  p.size = 10 + uint32_t(i % 200);
  p.price = 2.5;
  p.expiry = "2026-12-17";
  return p;
}

GexAlertSinks quiet_sinks() {
  return {[](alerts::WorkspaceAlert) {}, [](std::span<const uint8_t>) {}};
}

// A pass with nothing new: the signature ends it.
void BM_GexAlertPassUnchanged(benchmark::State& state) {
  clear_gex_alert_state();
  tapeq::PrintsAnswer list;
  for (int64_t i = 0; i < 4000; ++i) list.prints.push_back(bench_print(i));
  const PrintListInput lists[] = {{"core:prints?root=SPXW", 1, &list}};
  const PaneParams params;
  const std::vector<LevelLine> levels = {{"GF", 5800}, {"CW", 5850}, {"PW", 5750}};
  GexAlertInputs in;
  in.symbol = "SPX";
  in.params = &params;
  in.print_lists = lists;
  in.weekly_root = "SPXW";
  in.levels = levels;
  in.last_price = 5801;
  in.now_ms = in.wall_ms = 1'700'000'000'000;
  const GexAlertSinks sinks = quiet_sinks();
  run_gex_alerts(in, sinks);
  for (auto _ : state) benchmark::DoNotOptimize(run_gex_alerts(in, sinks));
}
BENCHMARK(BM_GexAlertPassUnchanged)->Unit(benchmark::kMicrosecond);

// 8,000 prints arriving at once over a primed list of 1,000.
void BM_GexAlertPassNewPrints(benchmark::State& state) {
  const PaneParams params;
  const GexAlertSinks sinks = quiet_sinks();
  tapeq::PrintsAnswer base, full;
  for (int64_t i = 0; i < 1000; ++i) base.prints.push_back(bench_print(i));
  full = base;
  for (int64_t i = 1000; i < 9000; ++i) full.prints.push_back(bench_print(i));
  GexAlertInputs in;
  in.symbol = "SPX";
  in.params = &params;
  in.weekly_root = "SPXW";
  in.now_ms = in.wall_ms = 1'700'000'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    clear_gex_alert_state();
    const PrintListInput first[] = {{"core:prints?root=SPXW", 1, &base}};
    in.print_lists = first;
    run_gex_alerts(in, sinks);
    const PrintListInput second[] = {{"core:prints?root=SPXW", 2, &full}};
    in.print_lists = second;
    state.ResumeTiming();
    benchmark::DoNotOptimize(run_gex_alerts(in, sinks));
  }
}
BENCHMARK(BM_GexAlertPassNewPrints)->Unit(benchmark::kMillisecond);

void BM_GexBigFlowCard(benchmark::State& state) {
  StrikeFlowRaw flow;
  for (int i = 0; i < 200; ++i) {
    StrikeFlowRow r;
    r.strike = 5500 + 5 * i;
    r.premium = {uint64_t(1000 * i), 500, 100, uint64_t(700 * i), 900, 50};
    r.contracts = {10, 10, 1, 10, 10, 1};
    r.prints = {3, 2};
    flow.strikes.push_back(r);
  }
  flow.newest_ms = 1'700'000'000'000;
  SpreadSet spreads{{5600, true}};
  BigFlowInputs in;
  in.symbol = "SPX";
  in.weekly_root = "SPXW";
  in.expiry = "2026-12-17";
  in.flow = &flow;
  in.spreads = &spreads;
  in.now_ms = 1'700'000'001'000;
  for (auto _ : state) benchmark::DoNotOptimize(big_flow_card(in));
}
BENCHMARK(BM_GexBigFlowCard)->Unit(benchmark::kMicrosecond);

}  // namespace
