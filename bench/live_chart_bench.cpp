// The live chart: its model over a full day's reference samples, the whole
// frame recorded and drawn in software at 1920 x 1080, the read list the
// planner asks for, and a 10,000-bar answer parse.
#include <benchmark/benchmark.h>

#include <string>

#include <boost/json/parse.hpp>

#include "bench/pane_frame.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "native/src/tools/live_chart/live_chart.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace {

namespace lc = kova::tools::live_chart;
using kova::Lang;
using kova::PaneModel;
using kova::ReadKey;

constexpr int64_t kOpenMs = 1'772'461'800'000;  // a Monday 09:30 New York

struct ChartBenchPane {
  kova::ResponseCache cache;
  kova::PaneParams params{{"lines", "off"}, {"tf", "1"}};
  kova::ChartSources sources;
  ChartBenchPane() {
    kova::ChartSources& s = sources;
    s.now_ms = [] { return kOpenMs + 23'400 * 5'000; };
    s.live_stream_recent = [] { return true; };
    s.quote = [](std::string_view) {
      kova::SymbolQuote q;
      q.price = 6050;
      q.source = "reference";
      return std::optional<kova::SymbolQuote>(q);
    };
    kova::tapeq::ReferenceAnswer ref;
    for (int64_t i = 0; i < 23'400; ++i) {
      const int64_t t = kOpenMs + i * 5'000;
      ref.series.push_back({true, 6000.0 + double(i % 97) * 0.5, t, t, 0});
    }
    cache[ReadKey{"live-chart", "core:reference?symbol=SPXW&from=0"}].model = PaneModel::make(ref);
    kova::tapeq::BarsAnswer bars;
    for (int64_t m = 0; m < 1950; ++m) {
      kova::tapeq::TapeBar b;
      b.start_ms = kOpenMs + m * 60'000;
      b.premium = {uint64_t(1000 + m), 500, 0, 700, uint64_t(300 + m), 0};
      bars.bars.push_back(b);
    }
    cache[ReadKey{"live-chart", "core:minute_bars?symbol=SPXW"}].model = PaneModel::make(bars);
    kova::tapeq::TopPrints top;
    for (int i = 0; i < 40; ++i) {
      kova::tapeq::TapePrintRecord p;
      p.time_ms = kOpenMs + 23'400 * 5'000 - i * 90'000;
      p.premium = 1e5 * (i + 1);
      p.side = uint8_t(i % 3);
      top.prints.push_back(p);
    }
    cache[ReadKey{"live-chart", "core:top_prints?symbol=SPXW&since=0&n=40"}].model = PaneModel::make(top);
  }
  kova::ViewCtx ctx() const {
    kova::ViewCtx c{"live-chart", &cache, &params, "SPX", nullptr, Lang::en};
    c.content_width = 1920;
    c.content_height = 1080;
    c.chart_sources = &sources;
    return c;
  }
};

void BM_LiveChartModel(benchmark::State& state) {
  ChartBenchPane pane;
  for (auto _ : state) {
    lc::LiveChartModel m = lc::live_chart_model(pane.ctx());
    benchmark::DoNotOptimize(m);
  }
  state.counters["candles"] = double(lc::live_chart_model(pane.ctx()).program.candles.size());
}
BENCHMARK(BM_LiveChartModel)->Unit(benchmark::kMicrosecond);

void BM_LiveChartFrame1080p(benchmark::State& state) {
  ChartBenchPane pane;
  kova::bench::draw_pane_frame_1080p(state, [&] { return lc::live_chart_view(pane.ctx()); });
}
BENCHMARK(BM_LiveChartFrame1080p)->Unit(benchmark::kMillisecond);

void BM_LiveChartCanvas30Levels(benchmark::State& state) {
  ChartBenchPane pane;
  kova::charts::LiveChartProgram p = lc::live_chart_model(pane.ctx()).program;
  for (int i = 0; i < 30; ++i)
    p.levels.push_back({"GF", 5990.0 + i * 3, kova::ui::Color::rgb8(255, 183, 77), i % 2 == 0});
  kova::ui::Renderer r;
  const kova::chartnav::ChartNavDrag idle;
  for (auto _ : state) {
    kova::ui::Frame f(r, {1920, 900});
    kova::charts::live_chart_canvas_draw(f, p, idle, kova::ui::Point{900, 300});
    benchmark::DoNotOptimize(f.primitives().size());
  }
}
BENCHMARK(BM_LiveChartCanvas30Levels)->Unit(benchmark::kMicrosecond);

// A price tick on a kept canvas: the last price moves inside the newest bar.
void BM_LiveChartPriceTick(benchmark::State& state) {
  ChartBenchPane pane;
  kova::charts::LiveChartProgram p = lc::live_chart_model(pane.ctx()).program;
  for (int i = 0; i < 30; ++i)
    p.levels.push_back({"GF", 5990.0 + i * 3, kova::ui::Color::rgb8(255, 183, 77), i % 2 == 0});
  kova::charts::ChartCandle& last = p.candles.back();
  const double low = last.low, span = last.high - last.low;
  kova::ui::Renderer r;
  const kova::chartnav::ChartNavDrag idle;
  const kova::ui::Rectangle b{0, 0, 1920, 900};
  kova::charts::live_chart_canvas_cached(r, p, idle, b, std::nullopt);
  int tick = 0;
  for (auto _ : state) {
    last.close = low + span * ((++tick % 16) / 16.0);
    p.last_price = last.close;
    auto g = kova::charts::live_chart_canvas_cached(r, p, idle, b, std::nullopt);
    benchmark::DoNotOptimize(g);
  }
  state.counters["fresh"] = double(kova::charts::live_chart_fresh_draws());
}
BENCHMARK(BM_LiveChartPriceTick)->Unit(benchmark::kMicrosecond);

void BM_LiveChartReadsWithAnswers(benchmark::State& state) {
  ChartBenchPane pane;
  kova::PaneParams params;
  const kova::Answers answers{"live-chart", &pane.cache};
  for (auto _ : state) {
    auto reads = lc::live_chart_reads_with_answers(
        kova::ReadParams{"SPX", &params, Lang::en, nullptr, &pane.sources}, answers);
    benchmark::DoNotOptimize(reads);
  }
}
BENCHMARK(BM_LiveChartReadsWithAnswers)->Unit(benchmark::kMicrosecond);

void BM_LiveChartParse10kBars(benchmark::State& state) {
  std::string doc = "{\"bars\":[";
  for (int i = 0; i < 10'000; ++i) {
    if (i) doc += ',';
    doc += "{\"t\":" + std::to_string(1'772'461'800 + (10'000 - i) * 300) +
           ",\"o\":600.5,\"h\":601.25,\"l\":599.75,\"c\":600.125}";
  }
  doc += "]}";
  const boost::json::value body = boost::json::parse(doc);
  for (auto _ : state) {
    auto m = lc::live_chart_parse_answer("/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-03-02", body);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_LiveChartParse10kBars)->Unit(benchmark::kMillisecond);

}  // namespace
