// The GEX workspace pane's per-frame work: the alert pass over the lane
// print lists (unchanged and with a burst of new prints), the big-flow card,
// and the whole pane on the fakes' answers (models alone, and drawn at
// 1920 x 1080) on platform levels and on its own chain.
#include <benchmark/benchmark.h>

#include <memory>

#include <cmath>

#include "core/greeks/strike_flow.h"
#include "core/json/json.h"
#include "core/tapeq/prints.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/tools/realtime_gex/alerts/gex_alerts.h"
#include "native/src/tools/realtime_gex/cards/big_flow.h"
#include "native/src/tools/realtime_gex/answers/parse_answer.h"
#include "native/src/tools/realtime_gex/body/gex_body.h"
#include "native/src/tools/realtime_gex/body/gex_stores.h"
#include "native/src/tools/realtime_gex/body/gex_view.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"
#include "native/src/tools/realtime_gex/view/gex_own_view.h"
#include "testing/fakes/gex_answers.h"
#include "pane_frame.h"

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
  GexStateMaps maps;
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
  run_gex_alerts(maps, in, sinks);
  for (auto _ : state) benchmark::DoNotOptimize(run_gex_alerts(maps, in, sinks));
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
    auto maps = std::make_unique<GexStateMaps>();
    const PrintListInput first[] = {{"core:prints?root=SPXW", 1, &base}};
    in.print_lists = first;
    run_gex_alerts(*maps, in, sinks);
    const PrintListInput second[] = {{"core:prints?root=SPXW", 2, &full}};
    in.print_lists = second;
    state.ResumeTiming();
    benchmark::DoNotOptimize(run_gex_alerts(*maps, in, sinks));
    state.PauseTiming();
    maps.reset();
    state.ResumeTiming();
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

namespace {

constexpr int64_t kPaneBenchNowMs = 1'736'952'600'000;  // 2025-01-15 14:50 UTC

// A pane of SPX with every read the plan asks for answered from the fakes.
struct GexBenchPane {
  ResponseCache cache;
  PaneParams params;
  ChartSources sources;
  explicit GexBenchPane(PaneParams p) : params(std::move(p)) {
    ChartSources& src = sources;
    src.now_ms = [] { return kPaneBenchNowMs; };
    src.quote = [](std::string_view s) -> std::optional<SymbolQuote> {
      if (s != "SPX") return std::nullopt;
      SymbolQuote q;
      q.price = 5815.5;
      q.time = kPaneBenchNowMs;
      return q;
    };
    const ReadParams rp{"SPX", &params, Lang::en, nullptr, &sources};
    for (int round = 0; round < 3; ++round)
      for (const ReadRequest& r : realtime_gex_reads_with_answers(rp, Answers{kGexToolId, &cache}, gex_clocks(rp))) {
        const std::optional<std::string> text = testing::gex_fake_answer(r.path);
        if (!text) continue;
        ParsedAnswer a = realtime_gex_parse_answer(r.path, *json::parse_strict(*text));
        if (auto* m = std::get_if<PaneModel>(&a)) cache[ReadKey{std::string(kGexToolId), r.path}].model = *m;
      }
  }
  ViewCtx ctx() const {
    ViewCtx c{kGexToolId, &cache, &params, "SPX", nullptr, Lang::en};
    c.content_width = 1920;
    c.content_height = 1080;
    c.chart_sources = &sources;
    return c;
  }
};

// The body's model in the levels-shown state, without drawing.
void BM_GexWorkspaceBodyShow(benchmark::State& state) {
  const GexBenchPane pane(PaneParams{});
  const ViewCtx ctx = pane.ctx();
  const charts::LevelState show =
      charts::level_requests_for_pane("SPX", pane.params, false, ctx, kPaneBenchNowMs, ctx.device_levels).state;
  GexStores stores;
  for (auto _ : state) {
    const GexFrameCommon c = gex_frame_common(ctx, stores);
    benchmark::DoNotOptimize(gex_body_model(ctx, show, c));
  }
}
BENCHMARK(BM_GexWorkspaceBodyShow)->Unit(benchmark::kMicrosecond);

// The own-chain view's model, without drawing.
void BM_GexOwnChainModel(benchmark::State& state) {
  const GexBenchPane pane(PaneParams{{"lmode", "rth"}});
  const ViewCtx ctx = pane.ctx();
  GexStores stores;
  for (auto _ : state) {
    const GexFrameCommon c = gex_frame_common(ctx, stores);
    benchmark::DoNotOptimize(gex_own_chain_model(ctx, c));
  }
}
BENCHMARK(BM_GexOwnChainModel)->Unit(benchmark::kMicrosecond);

// The whole pane at 1920 x 1080: view built, laid out, recorded and rastered.
void BM_GexWorkspacePane1080p(benchmark::State& state) {
  const GexBenchPane pane(PaneParams{});
  const ViewCtx ctx = pane.ctx();
  GexStores stores;
  bench::draw_pane_frame_1080p(state, [&] { return realtime_gex_view(ctx, stores); });
}
BENCHMARK(BM_GexWorkspacePane1080p)->Unit(benchmark::kMillisecond);

void BM_GexOwnChainPane1080p(benchmark::State& state) {
  const GexBenchPane pane(PaneParams{{"lmode", "rth"}});
  const ViewCtx ctx = pane.ctx();
  GexStores stores;
  bench::draw_pane_frame_1080p(state, [&] { return realtime_gex_view(ctx, stores); });
}
BENCHMARK(BM_GexOwnChainPane1080p)->Unit(benchmark::kMillisecond);

}  // namespace
