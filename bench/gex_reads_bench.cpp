// GEX workspace costs: the read plan of one pane with its answers held, the
// parse of a 5,000-row stable chain, the strike lanes of every kind over
// 5,000 contracts and the events overlay of 200 items.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/greeks/greeks_board.h"
#include "native/src/tools/realtime_gex/answers/parse_answer.h"
#include "native/src/tools/realtime_gex/lanes/build_lanes.h"
#include "native/src/tools/realtime_gex/panels/events_overlay.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"

namespace {

using namespace kova;                       // NOLINT: benchmark file
using namespace kova::tools::realtime_gex;  // NOLINT: benchmark file

constexpr int64_t kBenchWall = 1'736'953'200;

void BM_GexReadsWithAnswers(benchmark::State& state) {
  ResponseCache cache;
  cache[ReadKey{std::string(kGexToolId), "/api/trade-portal/overlay/follows"}].model =
      PaneModel::make(TradePortalJson{boost::json::parse(R"({"follows":["ann","bob","cy"]})")});
  const PaneParams params{{"ivflags", "on"}};
  const GexClocks clocks{kBenchWall, kBenchWall * 1000, 20'103};
  for (auto _ : state) {
    auto reads = realtime_gex_reads_with_answers(ReadParams{"SPX", &params}, Answers{kGexToolId, &cache}, clocks);
    benchmark::DoNotOptimize(reads);
  }
}
BENCHMARK(BM_GexReadsWithAnswers);

boost::json::value gex_bench_chain(int rows) {
  boost::json::array data;
  for (int i = 0; i < rows; ++i)
    data.push_back(boost::json::object{{"Expiry Date", fmt::format("2025-01-{:02}", 10 + i % 20)},
                                       {"Strike", 5000 + (i / 40) * 5},
                                       {"Option Type", i % 2 ? "Put" : "Call"},
                                       {"Gamma", 0.001},
                                       {"Open Interest", 100 + i},
                                       {"Volume", "1,234"},
                                       {"Delta", i % 2 ? -0.4 : 0.4},
                                       {"Underlying Price", 5800.5},
                                       {"Bid", 1.1},
                                       {"Ask", 1.3}});
  return boost::json::object{{"data", std::move(data)}};
}

void BM_GexStableChainParse5000(benchmark::State& state) {
  const boost::json::value body = gex_bench_chain(5000);
  for (auto _ : state) {
    auto model = realtime_gex_parse_answer(
        "/api/accumulated-data?source=stable&fields=lite&underlyings=BENCHX&strike_range=30&expiry_range=weekly", body);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_GexStableChainParse5000)->Unit(benchmark::kMillisecond);

void BM_GexStrikeLanesAllKinds5000(benchmark::State& state) {
  GreeksBoard board;
  board.figures.emplace();
  board.figures->spot = 5800;
  for (int i = 0; i < 5000; ++i) {
    GreeksRow r;
    r.expiry_day = 20'103;
    r.strike = 5300 + (i / 2) * 0.5;
    r.right = static_cast<uint8_t>(i % 2);
    r.open_interest = 100 + i;
    r.volume = 50;
    r.delta = r.right ? -0.3 : 0.3;
    r.gamma = 0.002;
    r.iv = 0.18 + (i % 7) * 0.001;
    r.vanna = 0.01;
    r.charm = 0.02;
    r.vega = 1.5;
    board.figures->rows.push_back(r);
  }
  LaneSettings s;
  s.iv_lane = true;
  s.lanes = {LaneKind::Gex, LaneKind::Dex, LaneKind::Vex, LaneKind::Cex, LaneKind::Oi, LaneKind::Vol};
  const LaneLevelInfo level{std::nullopt, std::nullopt, 5800};
  for (auto _ : state) {
    auto lanes = build_strike_lanes(s, LaneSources{"SPX", &level, &board, nullptr, nullptr, std::nullopt, 14.0});
    benchmark::DoNotOptimize(lanes);
  }
}
BENCHMARK(BM_GexStrikeLanesAllKinds5000)->Unit(benchmark::kMicrosecond);

void BM_GexEventsOverlay200(benchmark::State& state) {
  boost::json::array events, statements;
  for (int i = 0; i < 150; ++i)
    events.push_back(boost::json::object{{"ts", 1'700'000'000 + i * 60}, {"title", "CPI"}, {"impact", "high"},
                                         {"currency", "USD"}, {"forecast", "3.1"}, {"previous", "3.0"},
                                         {"surprise", boost::json::object{{"n", 12}, {"beat_share", 0.5}}}});
  for (int i = 0; i < 50; ++i)
    statements.push_back(boost::json::object{{"ts", "2025-01-15T14:30:00Z"}, {"title", "Post"}, {"headline_risk", 0.5},
                                             {"assets", boost::json::object{{"SPX", boost::json::object{{"dir", "up"}}}}}});
  const boost::json::value answer = boost::json::object{{"events", events}, {"statements", statements}};
  for (auto _ : state) {
    auto items = gex_events_overlay(answer, false);
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_GexEventsOverlay200)->Unit(benchmark::kMicrosecond);

}  // namespace
