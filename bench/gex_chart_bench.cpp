// The GEX workspace's engine: the full chart recorded and drawn in software
// at 1920 x 1080, a cached draw, a price tick, a strip frame, the level
// merge, folding live chain rows, applying a live batch and drawing one lane.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "native/src/tools/realtime_gex/answers/live_chain.h"
#include "native/src/tools/realtime_gex/chart/chart_canvas.h"
#include "native/src/tools/realtime_gex/chart/chart_draw.h"
#include "native/src/tools/realtime_gex/lanes/lane_draw.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"

namespace {

namespace gex = kova::tools::realtime_gex;
using kova::ui::Color;

constexpr int64_t kBenchOpenS = 1'772'461'800;  // a Monday 09:30 New York

gex::GexChartProgram full_chart() {
  gex::GexChartProgram p;
  p.symbol = "SPX";
  p.view.nav.zspan = 300;
  p.iv_scale = "z";
  double px = 6000;
  for (int i = 0; i < 3000; ++i) {
    const double next = px + 4 * std::sin(i / 13.0);
    p.candles.push_back({kBenchOpenS + i * 300, px, std::max(px, next) + 2, std::min(px, next) - 2, next});
    px = next;
  }
  const int64_t start = p.candles[3000 - 864].time;
  for (int i = 0; i < 864; ++i) p.iv_history.push_back({start + i * 300 + 1, 14 + std::sin(i / 9.0), 11.0});
  for (int i = 0; i < 20; ++i) p.levels.push_back({i % 2 ? "GF" : "CW", px - 5 + i * 0.5});
  for (int l = 0; l < 6; ++l) {
    gex::StrikeLane lane;
    lane.kind = static_cast<gex::LaneKind>(3 + l % 6);
    lane.title = "lane " + std::to_string(l);
    lane.gross = l % 2 == 1;
    for (int k = 0; k < 200; ++k) lane.rows.push_back({px - 100 + k, 1e5 * std::sin(k + l), 5e4 * std::cos(k)});
    p.lane_cards.push_back(std::move(lane));
  }
  p.lane_settings.size = 0.6f;
  for (int e = 0; e < 100; ++e) {
    p.event_items.push_back({"event", {"line"}, (p.candles[2700 + e * 3].time) * 1000, Color::rgb8(255, 152, 0)});
    p.event_marks.push_back({"event " + std::to_string(e), p.candles[2700 + e * 3].time * 1000,
                             Color::rgb8(255, 152, 0), e, 1, uint8_t(e % 3)});
  }
  return p;
}

// The 95th percentile of a list (nearest rank): of frame times within a
// run, and of the runs' figures when the benchmark is repeated.
double p95(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> v = values;
  std::sort(v.begin(), v.end());
  return v[size_t(std::ceil(0.95 * double(v.size()))) - 1];
}

void BM_GexChartFull1080p(benchmark::State& state) {
  using namespace kova::ui;  // NOLINT: toolkit names
  const gex::GexChartProgram p = full_chart();
  Renderer r;
  SoftRenderer soft;
  SoftSurface surface{1920, 1080};
  std::vector<double> frame_ms;
  frame_ms.reserve(size_t(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    r.clear();
    Frame f(r, {1920, 1080});
    gex::draw_gex_chart(f, p, gex::GexChartState{}, {1920, 1080}, Point{900, 400}, 0);
    draw_geometry(r, std::move(f).into_geometry());
    surface.configure(1920, 1080);
    auto d = surface.present(soft, Viewport{{1920, 1080}, 1}, Color::hex(0x131722), r.layers().active_layers());
    benchmark::DoNotOptimize(d);
    frame_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // The figure the frame budget is set on: one frame in twenty may take longer.
  state.counters["frame_p95_ms"] = p95(frame_ms);
  state.counters["cairo_shapes"] = double(soft.stats().primitives + soft.stats().quads - soft.stats().direct_fills - soft.stats().coverage_fills);
  state.counters["kept_masks"] = double(soft.stats().coverage_fills);
  state.counters["direct_fills"] = double(soft.stats().direct_fills);
}
BENCHMARK(BM_GexChartFull1080p)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", p95);

void BM_GexChartRecordOnly(benchmark::State& state) {
  const gex::GexChartProgram p = full_chart();
  kova::ui::Renderer r;
  for (auto _ : state) {
    kova::ui::Frame f(r, {1920, 1080});
    gex::draw_gex_chart(f, p, gex::GexChartState{}, {1920, 1080}, kova::ui::Point{900, 400}, 0);
    benchmark::DoNotOptimize(f.primitives().size());
  }
  kova::ui::Frame f(r, {1920, 1080});
  gex::draw_gex_chart(f, p, gex::GexChartState{}, {1920, 1080}, kova::ui::Point{900, 400}, 0);
  state.counters["primitives"] = double(f.primitives().size());
  state.counters["texts"] = double(std::move(f).into_geometry().texts.size());
}
BENCHMARK(BM_GexChartRecordOnly)->Unit(benchmark::kMillisecond);

void BM_GexChartCachedDraw(benchmark::State& state) {
  const gex::GexChartProgram p = full_chart();
  kova::ui::Renderer r;
  const kova::ui::Rectangle b{0, 0, 1920, 1080};
  gex::draw_gex_workspace_canvas(r, p, gex::GexChartState{}, b, kova::ui::Cursor::at({900, 400}));
  for (auto _ : state) {
    auto g = gex::draw_gex_workspace_canvas(r, p, gex::GexChartState{}, b, kova::ui::Cursor::at({900, 400}));
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_GexChartCachedDraw)->Unit(benchmark::kMicrosecond);

void BM_GexChartPriceTick(benchmark::State& state) {
  gex::GexChartProgram p = full_chart();
  kova::ui::Renderer r;
  const kova::ui::Rectangle b{0, 0, 1920, 1080};
  // Ticks move the last close inside its bar, so the price scale holds.
  gex::GexCandle& last = p.candles.back();
  const double low = last.low, span = last.high - last.low;
  int tick = 0;
  for (auto _ : state) {
    last.close = low + span * ((++tick % 16) / 16.0);
    auto g = gex::draw_gex_workspace_canvas(r, p, gex::GexChartState{}, b, kova::ui::Cursor{});
    benchmark::DoNotOptimize(g);
  }
}
BENCHMARK(BM_GexChartPriceTick)->Unit(benchmark::kMicrosecond);

void BM_GexNewsHeatStripFrame(benchmark::State& state) {
  std::vector<gex::NewsHeatItem> items;
  for (int i = 0; i < 12; ++i) items.push_back({"CPI release 08:30 " + std::to_string(i), Color::rgb8(239, 83, 80), i % 3 == 0, i % 4 == 0});
  kova::ui::Renderer r;
  int64_t now = 0;
  for (auto _ : state) {
    kova::ui::Frame f(r, {1920, 24});
    gex::draw_news_heat_strip(f, items, 6, now += 16);
    benchmark::DoNotOptimize(f.primitives().size());
  }
}
BENCHMARK(BM_GexNewsHeatStripFrame)->Unit(benchmark::kMicrosecond);

std::vector<kova::GexChainRow> bench_chain(int rows) {
  std::vector<kova::GexChainRow> out;
  for (int i = 0; i < rows; ++i) {
    kova::GexChainRow r;
    r.expiry = 20'500;
    r.strike = 5800 + 5 * (i / 2);
    r.is_call = i % 2 == 0;
    r.gamma = 0.001 + 0.0001 * (i % 17);
    r.open_interest = 100 + i % 300;
    r.volume = 50 + i % 90;
    r.delta = r.is_call ? 0.5 : -0.5;
    r.underlying_price = 6000;
    r.mid = 10 + i % 7;
    out.push_back(r);
  }
  return out;
}

void BM_GexMergeChainByStrike1000(benchmark::State& state) {
  const auto rows = bench_chain(1000);
  gex::GexMarkerMemory memory;
  for (auto _ : state)
    benchmark::DoNotOptimize(gex::merge_chain_by_strike(memory, rows, nullptr, false, 20'500, std::nullopt));
}
BENCHMARK(BM_GexMergeChainByStrike1000)->Unit(benchmark::kMicrosecond);

void BM_GexFold500Into5000(benchmark::State& state) {
  gex::GexChainVolumes base;
  for (int i = 0; i < 5000; ++i)
    base.volume_by_contract[{20'500 + i % 5, 5000.0 + (i / 10), i % 2 == 0}] = i;
  std::vector<boost::json::value> frame;
  for (int i = 0; i < 500; ++i)
    frame.push_back(boost::json::object{{"Strike", 5000 + i / 2},
                                        {"Expiry Date", "2026-02-16"},
                                        {"Option Type", i % 2 ? "P" : "C"},
                                        {"Bid Volume accumelated", i},
                                        {"Ask Volume accumelated", 7},
                                        {"Delta accumelated", i * 0.5}});
  for (auto _ : state) {
    state.PauseTiming();
    gex::GexChainVolumes book = base;
    state.ResumeTiming();
    benchmark::DoNotOptimize(gex::fold_gex_chain_rows(book, frame));
  }
}
BENCHMARK(BM_GexFold500Into5000)->Unit(benchmark::kMicrosecond);

// A live batch of 500 chain rows applied to a 5,000-contract book: the book
// copied, the rows folded in, the copy handed back as the new model.
void BM_GexApplyFrame500Into5000(benchmark::State& state) {
  gex::GexChainVolumes base;
  base.live = true;
  for (int i = 0; i < 5000; ++i) {
    const gex::ContractKey key{20'500 + i % 5, 5000.0 + (i / 10), i % 2 == 0};
    base.volume_by_contract[key] = i;
    base.delta_by_contract[key] = i * 0.25;
  }
  const kova::PaneModel model = kova::PaneModel::make(std::move(base));
  std::vector<boost::json::value> rows;
  for (int i = 0; i < 500; ++i)
    rows.push_back(boost::json::object{{"Strike", 5000 + i / 2},
                                       {"Expiry Date", "2026-02-16"},
                                       {"Option Type", i % 2 ? "P" : "C"},
                                       {"Bid Volume accumelated", 10'000 + i},
                                       {"Ask Volume accumelated", 7},
                                       {"Delta accumelated", i * 0.5}});
  for (auto _ : state)
    benchmark::DoNotOptimize(gex::realtime_gex_apply_frame("live:zqfchain?symbol=SPXW,SPX", model, rows));
}
BENCHMARK(BM_GexApplyFrame500Into5000)->Unit(benchmark::kMicrosecond);

void BM_GexOneLane300Rows(benchmark::State& state) {
  gex::StrikeLane lane;
  lane.title = "Net GEX";
  for (int k = 0; k < 300; ++k) lane.rows.push_back({5850.0 + k, 1e5 * std::sin(k), 2e4 * std::cos(k)});
  gex::LaneDrawInput in;
  in.x0 = 1500;
  in.x1 = 1620;
  in.axis = {5840, 6160, 18, 900};
  in.bottom = 918;
  in.symbol = "SPX";
  kova::ui::Renderer r;
  for (auto _ : state) {
    kova::ui::Frame f(r, {1920, 1080});
    gex::draw_gex_lanes(f, lane, in);
    benchmark::DoNotOptimize(f.primitives().size());
  }
}
BENCHMARK(BM_GexOneLane300Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
