// The gamma panes: the Gamma Levels frame with a 60-strike ladder and the
// Gamma Shift frame of 20 sessions x 80 points x 9 levels, recorded and drawn
// in software at 1920 x 1080; a hover redraw of the shift chart (20 x 80); each live
// level computation over 5,000 contracts; a 20-session shift parse; and a
// 3 x 400-point line chart.
#include <benchmark/benchmark.h>

#include <string>

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include "bench/pane_frame.h"
#include "core/chain/chain_answer.h"
#include "core/greeks/greeks_board.h"
#include "core/shift/shift_answer.h"
#include "native/src/charts/line_chart.h"
#include "native/src/tools/gamma_levels/gamma_levels.h"
#include "native/src/tools/gamma_shift/gamma_shift.h"
#include "native/src/tools/gamma_shift/shift_chart.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace {

using kova::Lang;
using kova::PaneModel;
using kova::ReadKey;
namespace glv = kova::tools::gamma_levels;
namespace gsh = kova::tools::gamma_shift;

constexpr int64_t kDay = 20'161;  // 2025-03-14

void BM_GammaLevelsFrame60Strikes(benchmark::State& state) {
  kova::ResponseCache cache;
  kova::PaneParams params{{"lmode", "rth"}};
  glv::GexLevels g;
  g.spot = 6000;
  g.gamma_flip = 5980;
  g.call_wall = 6050;
  g.put_wall = 5950;
  g.net_gex_bn = 1.2;
  g.regime = "positive";
  for (int i = 0; i < 60; ++i) g.profile.push_back({5850.0 + i * 5, (i % 7 - 3) * 1e8});
  cache[ReadKey{"gamma-levels", "/api/iv-tracking/indicator?symbol=SPX"}].model = PaneModel::make(g);
  kova::ViewCtx ctx{"gamma-levels", &cache, &params, "SPX", nullptr, Lang::en};
  ctx.content_width = 1920;
  ctx.content_height = 1080;
  kova::bench::draw_pane_frame_1080p(state, [&] { return glv::gamma_levels_view(ctx); });
}
BENCHMARK(BM_GammaLevelsFrame60Strikes)->Unit(benchmark::kMillisecond);

std::string shift_doc(int sessions, int points) {
  std::string doc = R"({"session":"2025-03-14","history":[)";
  for (int s = 0; s < sessions; ++s) {
    if (s) doc += ',';
    doc += fmt::format(R"({{"session":"2025-02-{:02}","points":[)", s + 1);
    for (int p = 0; p < points; ++p) {
      if (p) doc += ',';
      const int minute = 810 + p * 5;
      doc += fmt::format(
          R"({{"ts":"2025-02-{:02}T{:02}:{:02}:00Z","spot":{},"gamma_flip":5980,"vmax":6010,"max_gamma":6025,)"
          R"("vmin":5960,"vgf":5990,"call_wall":6050,"put_wall":5950,"min_gamma":5940}})",
          s + 1, minute / 60, minute % 60, 6000 + p % 13);
    }
    doc += "]}";
  }
  return doc + "]}";
}

void BM_GammaShiftFrame20x80(benchmark::State& state) {
  kova::ResponseCache cache;
  kova::PaneParams params{{"view", "days"}};
  const auto body = boost::json::parse(shift_doc(20, 80));
  cache[ReadKey{"gamma-shift", "/api/edge/gamma-shift?symbol=SPX&days=5&scope=front"}].model =
      PaneModel::make(*kova::parse_gamma_shift_answer(body));
  kova::ViewCtx ctx{"gamma-shift", &cache, &params, "SPX", nullptr, Lang::en};
  ctx.content_width = 1920;
  ctx.content_height = 1080;
  kova::bench::draw_pane_frame_1080p(state, [&] { return gsh::gamma_shift_view(ctx); });
}
BENCHMARK(BM_GammaShiftFrame20x80)->Unit(benchmark::kMillisecond);

kova::charts::LineChart shift_like_chart(int series, int points) {
  kova::charts::LineChart c;
  c.x_is_number = true;
  for (int s = 0; s < series; ++s) {
    kova::charts::ChartSeries line{"L" + std::to_string(s), kova::ui::Color::rgb8(66, 165, 245), {}};
    for (int p = 0; p < points; ++p) line.points.push_back({double(p), 6000.0 + s * 10 + p % 17});
    c.series.push_back(std::move(line));
  }
  return c;
}

void BM_GammaShiftHoverRedraw(benchmark::State& state) {
  const auto answer = *kova::parse_gamma_shift_answer(boost::json::parse(shift_doc(20, 80)));
  gsh::GammaShiftChart c;
  c.sessions = answer.history;
  c.symbol = "SPX";
  c.shown = gsh::shown_levels("");
  kova::ui::Renderer r;
  float x = 100;
  for (auto _ : state) {
    kova::ui::Frame f(r, {1920, 640});
    gsh::draw_gamma_shift_chart(f, c, kova::ui::Point{x, 200});
    x = x > 1800 ? 100 : x + 7;
    benchmark::DoNotOptimize(f.primitives().size());
  }
}
BENCHMARK(BM_GammaShiftHoverRedraw)->Unit(benchmark::kMicrosecond);

void BM_LineChart3x400(benchmark::State& state) {
  const kova::charts::LineChart c = shift_like_chart(3, 400);
  kova::ui::Renderer r;
  for (auto _ : state) {
    kova::ui::Frame f(r, {1200, 400});
    kova::charts::line_chart_draw(f, c, std::nullopt);
    benchmark::DoNotOptimize(f.primitives().size());
  }
}
BENCHMARK(BM_LineChart3x400)->Unit(benchmark::kMicrosecond);

struct LiveBoard {
  kova::GreeksBoard board;
  std::vector<uint64_t> keys;
  LiveBoard() {
    board.clock_ms = (kDay * 86'400 + 15 * 3600) * 1000;
    kova::BoardFigures f;
    f.spot = 6000;
    for (int i = 0; i < 5000; ++i) {
      kova::GreeksRow r;
      r.expiry_day = kDay + (i / 500);
      r.strike = 5000.0 + (i % 250) * 8;
      r.right = uint8_t((i / 250) % 2);
      r.iv = 0.15 + (i % 9) * 0.01;
      r.gamma = 0.001 + (i % 13) * 1e-4;
      r.open_interest = 100 + i % 700;
      r.volume = 10 + i % 90;
      keys.push_back(*kova::chain_contract_key(r.expiry_day, r.right, r.strike));
      f.rows.push_back(r);
    }
    board.figures = std::move(f);
  }
};

void BM_GammaLevelsDeviceLive5000(benchmark::State& state) {
  const LiveBoard b;
  glv::StableChainAnswer chain;
  chain.keys = b.keys;
  const auto model = kova::local::LocalAnswer::of(chain);
  for (auto _ : state) benchmark::DoNotOptimize(glv::device_live_levels(model, b.board));
}
BENCHMARK(BM_GammaLevelsDeviceLive5000)->Unit(benchmark::kMillisecond);

void BM_GammaShiftLiveLevels5000(benchmark::State& state) {
  const LiveBoard b;
  const auto model = kova::local::LocalAnswer::of(gsh::ShiftChainKeys{b.keys});
  for (auto _ : state) benchmark::DoNotOptimize(gsh::gamma_shift_live_levels(model, b.board));
}
BENCHMARK(BM_GammaShiftLiveLevels5000)->Unit(benchmark::kMillisecond);

void BM_GammaShiftParse20Sessions(benchmark::State& state) {
  const auto body = boost::json::parse(shift_doc(20, 80));
  for (auto _ : state) benchmark::DoNotOptimize(kova::parse_gamma_shift_answer(body));
}
BENCHMARK(BM_GammaShiftParse20Sessions)->Unit(benchmark::kMicrosecond);

}  // namespace
