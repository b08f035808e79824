// The read planner runs every 5 s and after most messages: a full desk of 48
// panes with three reads each, all answered and none due (the common pass),
// and the pass that finds every read due.

#include <benchmark/benchmark.h>

#include <string>

#include "native/src/app/app.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/test_tool.h"
#include "platform/clock.h"

namespace {

const kova::TestTool kTools[] = {
    {"gamma-levels", "gamma", "Gamma Levels", true},
    {"options-flow", "flow", "Options Flow", true},
    {"flow-matrix", "flow", "Flow Matrix", true},
    {"news-feed", "news", "News Feed", false},
};

std::vector<kova::ReadRequest> three_reads(const kova::ToolRef& tool, const kova::ReadParams& p,
                                           const kova::ResponseCache&) {
  const std::string sym(p.symbol);
  return {{"/api/levels?symbol=" + sym + "&tool=" + std::string(tool.id()), 60},
          {"core:pace?symbol=" + sym, 1},
          {"/api/edge/gamma-shift?symbol=" + sym, 30}};
}

kova::App make_desk(int panes) {
  kova::App app;
  app.access_token = "acc.ess.tok";
  app.member_email = "bench@example.com";
  app.notice_accepted = true;
  for (int i = 0; i < panes; ++i) {
    kova::DeskWindow& w = app.windows[static_cast<kova::WindowId>(1 + i / 12)];
    kova::PaneState& pane = w.panes[static_cast<kova::PaneId>(i + 1)];
    pane.tool = kova::ToolRef{&kTools[i % 4]};
    pane.symbol = "SYM" + std::to_string(i);
    pane.params["range"] = "weekly";
  }
  return app;
}

kova::ReadServices bench_services() {
  kova::ReadServices h;
  h.reads_with_answers = three_reads;
  h.local_request_refresh_ms = [](std::string_view) { return uint64_t{250}; };
  h.sources = kova::standard_read_sources(h);
  return h;
}

// Answers every started read so the next pass finds nothing due.
void settle(kova::App& app, const kova::ReadServices& services) {
  kova::SessionView view;
  (void)kova::read_planner_run(app, services, view);
  for (auto& [key, e] : app.response_cache) {
    e.in_flight = false;
    e.received = kova::mono_at(kova::app_now());
  }
}

void BM_PlanReadsSteady(benchmark::State& state) {
  kova::ManualClock clock;
  kova::set_app_clock(&clock);
  const kova::ReadServices services = bench_services();
  kova::App app = make_desk(static_cast<int>(state.range(0)));
  settle(app, services);
  kova::SessionView view;
  for (auto _ : state) {
    kova::Task t = kova::read_planner_run(app, services, view);
    benchmark::DoNotOptimize(t);
  }
  state.counters["reads"] = static_cast<double>(app.response_cache.size());
  kova::set_app_clock(nullptr);
}
BENCHMARK(BM_PlanReadsSteady)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_PlanReadsAllDue(benchmark::State& state) {
  kova::ManualClock clock;
  kova::set_app_clock(&clock);
  const kova::ReadServices services = bench_services();
  kova::App app = make_desk(static_cast<int>(state.range(0)));
  kova::SessionView view;
  for (auto _ : state) {
    state.PauseTiming();
    app.response_cache.clear();
    state.ResumeTiming();
    kova::Task t = kova::read_planner_run(app, services, view);
    benchmark::DoNotOptimize(t);
  }
  kova::set_app_clock(nullptr);
}
BENCHMARK(BM_PlanReadsAllDue)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace
