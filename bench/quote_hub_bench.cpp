// The quote hub runs at the start of every planner pass: a full desk of 48
// panes with three reads each (32 of them pushable documents) through the
// hub and the subscription sync; the sync alone over 100 feeds; the market
// price loop's pass over 40 held symbols.

#include <benchmark/benchmark.h>

#include <string>

#include "native/src/app/app.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/market/market_store.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/test_tool.h"
#include "native/src/update/live_feeds.h"
#include "native/src/update/market_px.h"
#include "native/src/update/quote_hub.h"
#include "platform/clock.h"

namespace {

const kova::TestTool kHubTools[] = {
    {"gamma-levels", "gamma", "Gamma Levels", true},
    {"options-flow", "flow", "Options Flow", true},
    {"flow-matrix", "flow", "Flow Matrix", true},
    {"news-feed", "news", "News Feed", false},
};

std::vector<kova::ReadRequest> hub_reads(const kova::ToolRef& tool, const kova::ReadParams& p,
                                         const kova::ResponseCache&) {
  const std::string sym(p.symbol);
  const int n = std::stoi(sym.substr(3));
  std::vector<kova::ReadRequest> out = {{"core:greeks?symbol=" + sym, 1},
                                        {"/api/levels/plan?symbol=" + sym + "&mode=" + std::string(tool.id()), 60}};
  // Two of every three panes read a pushable document: 32 in all.
  if (n % 3 != 2) out.push_back({"/api/edge/gamma-shift?symbol=" + sym, 30});
  return out;
}

kova::App hub_desk(int panes) {
  kova::App app;
  app.access_token = "acc.ess.tok";
  app.notice_accepted = true;
  for (int i = 0; i < panes; ++i) {
    kova::PaneState& pane = app.windows[static_cast<kova::WindowId>(1 + i / 12)].panes[static_cast<kova::PaneId>(i + 1)];
    pane.tool = kova::ToolRef{&kHubTools[i % 4]};
    pane.symbol = "SYM" + std::to_string(i);
  }
  return app;
}

void BM_PlanReadsWithQuoteHub(benchmark::State& state) {
  kova::ManualClock clock;
  kova::set_app_clock(&clock);
  kova::ReadServices services;
  services.reads_with_answers = hub_reads;
  services.local_request_refresh_ms = [](std::string_view) { return uint64_t{250}; };
  services.sources = kova::standard_read_sources(services);
  kova::QuoteHubSources src;
  src.feeds.tape_feed_ready = true;
  src.pane_reads = [&services](const kova::App& a) { return kova::collect_pane_reads(a, services); };
  services.sync_quotes_and_live = [&src](kova::App& a) {
    kova::QuoteHubState hub;
    kova::sync_live_subscriptions(a, kova::quotes_hold_sync(a, kova::app_now(), src, &hub), [](const kova::LiveCommand&) {});
  };
  kova::App app = hub_desk(static_cast<int>(state.range(0)));
  kova::SessionView view;
  (void)kova::read_planner_run(app, services, view);
  for (auto& [key, e] : app.response_cache) {
    e.in_flight = false;
    e.received = kova::mono_at(kova::app_now());
  }
  for (auto _ : state) {
    kova::Task t = kova::read_planner_run(app, services, view);
    benchmark::DoNotOptimize(t);
  }
  state.counters["subs"] = static_cast<double>(app.live_subs.size());
  kova::set_app_clock(nullptr);
}
BENCHMARK(BM_PlanReadsWithQuoteHub)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_SyncLiveSubscriptions(benchmark::State& state) {
  std::vector<kova::WantedFeed> feeds;
  for (int i = 0; i < state.range(0); ++i)
    feeds.push_back(kova::WantedFeed{"options-flow", kova::LiveFeedRequest{"live:flow" + std::to_string(i), 0, "quotes",
                                                                            "{\"symbol\":\"S" + std::to_string(i) + "\"}"}});
  kova::App app;
  kova::sync_live_subscriptions(app, feeds, [](const kova::LiveCommand&) {});
  for (auto _ : state) {
    kova::sync_live_subscriptions(app, feeds, [](const kova::LiveCommand&) {});
    benchmark::DoNotOptimize(app.live_subs);
  }
}
BENCHMARK(BM_SyncLiveSubscriptions)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_MarketPxPass(benchmark::State& state) {
  kova::ManualClock clock{1'768'575'600'000'000};
  auto market = kova::make_market_store();
  market->with([&](kova::MarketStoreState& s) {
    kova::MarketStoreState next{.strip = {}};
    for (int i = 0; i < state.range(0); ++i) {
      const std::string sym = "F" + std::to_string(i);
      kova::QuoteSnapshot snap;
      snap.price = 100 + i;
      snap.t = clock.wall_ms();
      snap.source = "futures";
      snap.live = true;
      next.records[sym] = snap;
      next.hold.push_back(sym);
    }
    s = std::move(next);
  });
  kova::MarketPxSources src;
  auto quotes = std::make_shared<kova::QuoteContext>();
  quotes->market = market;
  quotes->now_ms = [&clock] { return clock.wall_ms(); };
  quotes->stream_running = [] { return true; };
  src.quotes = quotes;
  src.clock = &clock;
  kova::MarketPx px;
  for (auto _ : state) {
    clock.advance_ms(250);
    benchmark::DoNotOptimize(kova::market_px_pass(px, src));
  }
}
BENCHMARK(BM_MarketPxPass)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
