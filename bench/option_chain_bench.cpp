// The option-chain loader over a 5,000-row answer (reading, the live refresh
// from a greeks board, totals by strike), the Options Charts view and its
// whole 1920 x 1080 frame, and the candle chart at full size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <boost/json/parse.hpp>

#include "bench/pane_frame.h"
#include "core/chain/option_chain_rows.h"
#include "core/greeks/greeks_board.h"
#include "core/time/gex_dates.h"
#include "native/src/charts/candle_chart.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/tools/detailed_options/detailed_options.h"
#include "testing/fakes/option_chain_answers.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace {

constexpr int64_t kChainDay = 20'532;  // 2026-03-20

// 5,000 rows: 125 strikes x 2 sides x 20 expiries.
boost::json::value chain_5000() {
  kova::testing::ChainAnswerShape s;
  s.strikes = 125;
  s.expiries = 20;
  s.first_expiry = kChainDay;
  return boost::json::parse(kova::testing::option_chain_answer(s));
}

void BM_ReadChainRows5000(benchmark::State& state) {
  const boost::json::value body = chain_5000();
  for (auto _ : state) {
    kova::OptionChainModel m = kova::read_chain_rows(body, kChainDay + 0.5);
    benchmark::DoNotOptimize(m);
  }
  state.counters["rows"] = double(kova::read_chain_rows(body, kChainDay + 0.5).rows.size());
}
BENCHMARK(BM_ReadChainRows5000)->Unit(benchmark::kMillisecond);

void BM_ChainLiveRefresh5000(benchmark::State& state) {
  const kova::OptionChainModel chain = kova::read_chain_rows(chain_5000(), kChainDay + 0.5);
  const kova::local::LocalAnswer model = kova::local::LocalAnswer::of(chain);
  kova::GreeksBoard board;
  board.figures.emplace();
  board.figures->spot = 6001;
  for (const kova::OptionChainRow& r : chain.rows) {
    kova::GreeksRow g;
    g.expiry_day = *kova::parse_iso_day_number(r.expiry);
    g.strike = r.strike;
    g.right = r.is_call ? 0 : 1;
    g.gamma = r.gamma * 1.01;
    g.iv = 0.2;
    g.volume = r.volume + 1;
    board.figures->rows.push_back(g);
  }
  for (auto _ : state) {
    auto out = kova::chain_live_refresh(model, board);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ChainLiveRefresh5000)->Unit(benchmark::kMillisecond);

void BM_ChainStrikeTotals5000(benchmark::State& state) {
  const kova::OptionChainModel chain = kova::read_chain_rows(chain_5000(), kChainDay + 0.5);
  for (auto _ : state) {
    auto totals = kova::chain_strike_totals(chain.rows, "all", "all");
    benchmark::DoNotOptimize(totals);
  }
}
BENCHMARK(BM_ChainStrikeTotals5000)->Unit(benchmark::kMicrosecond);

struct OptionsChartsBenchPane {
  kova::ResponseCache cache;
  kova::PaneParams params;
  OptionsChartsBenchPane() {
    const std::string path = kova::charts::chain_read_path(kova::ReadParams{"SPX", &params})->path;
    kova::testing::ChainAnswerShape s;
    s.strikes = 20;
    s.expiries = 4;
    s.first_expiry = kChainDay;
    cache[kova::ReadKey{"detailed-options", path}].model = std::get<kova::PaneModel>(
        kova::tools::detailed_options::detailed_options_parse(path, boost::json::parse(kova::testing::option_chain_answer(s))));
  }
  kova::ViewCtx ctx() const {
    kova::ViewCtx c{"detailed-options", &cache, &params, "SPX", nullptr, kova::Lang::en};
    c.content_width = 1920;
    c.content_height = 1080;
    return c;
  }
};

void BM_OptionsChartsView(benchmark::State& state) {
  OptionsChartsBenchPane pane;
  for (auto _ : state) {
    auto e = kova::tools::detailed_options::detailed_options_view(pane.ctx());
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_OptionsChartsView)->Unit(benchmark::kMicrosecond);

void BM_OptionsChartsFrame1080p(benchmark::State& state) {
  OptionsChartsBenchPane pane;
  kova::bench::draw_pane_frame_1080p(state, [&] { return kova::tools::detailed_options::detailed_options_view(pane.ctx()); });
}
BENCHMARK(BM_OptionsChartsFrame1080p)->Unit(benchmark::kMillisecond);

void BM_CandleChartFull(benchmark::State& state) {
  kova::charts::CandleChart c;
  c.title = "BTC-USD";
  c.reference = 100'000;
  c.bar_seconds = 60;
  c.pane_amounts.emplace();
  for (int i = 0; i < 400; ++i) {
    const double o = 100'000 + 50 * std::sin(i / 9.0);
    c.candles.push_back({1'773'930'600 + i * 60, o, o + 30, o - 30, o + 10 * std::cos(i / 5.0)});
    (*c.pane_amounts)[1'773'930'600 + i * 60] = {1e5 * (i % 7), 8e4 * (i % 5)};
  }
  for (int i = 0; i < 40; ++i) {
    c.flow_profile.push_back({99'900 + i * 5.0, (i % 2 ? -1 : 1) * 1e5 * i});
    c.gex_profile.push_back({99'900 + i * 5.0, (i % 3 ? 1 : -1) * 2e5 * i});
    c.book.push_back({99'950 + i * 2.5, 3.0 * (i % 9), i < 20});
  }
  for (int i = 0; i < 10; ++i)
    c.levels.push_back({"LEVEL " + std::to_string(i), "L" + std::to_string(i), 99'960 + i * 9.0,
                        kova::ui::Color::rgb8(255, 183, 77), 1, uint8_t(i % 3)});
  kova::ui::Renderer r;
  for (auto _ : state) {
    kova::ui::Frame f(r, {1920, 900});
    kova::charts::candle_chart_draw(f, c, kova::ui::Point{900, 300});
    benchmark::DoNotOptimize(f.primitives().size());
  }
}
BENCHMARK(BM_CandleChartFull)->Unit(benchmark::kMicrosecond);

}  // namespace
