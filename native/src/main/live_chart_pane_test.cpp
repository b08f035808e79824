// An SPX Live chart pane end to end: the real boot, read planner, platform
// client over TLS and message handler against the fake data API's chart
// answers, with a manual clock on a Monday morning in New York.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/levels/levels_answer.h"
#include "core/market/symbol_quote.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/live_chart_canvas.h"
#include "native/src/charts/level_road.h"
#include "native/src/market/market_store.h"
#include "native/src/main/desk_reads_fixture.h"
#include "native/src/tools/live_chart/live_chart.h"
#include "native/src/update/quote_hub.h"
#include "testing/fakes/chart_answers.h"

namespace kova {
namespace {


class LiveChartPaneTest : public DeskReadsFixture {
 protected:
  void SetUp() override {
    DeskReadsFixture::SetUp();
    day_ = days_from_civil(2026, 3, 2);
    // 11:00 New York (EST).
    clock_.set_wall_ms((day_ * 86'400 + 16 * 3600) * 1000);
    testing::route_chart_answers(fakes().data_api(), day_, [this] { return clock_.wall_ms(); });
    DeskWindow& w = app().windows.begin()->second;
    PaneState& p = w.panes[kPane];
    p.tool = tool_by_id("live-chart");
    p.symbol = "SPX";
    ChartSources s;
    s.now_ms = [this] { return clock_.wall_ms(); };
    s.live_stream_recent = [] { return false; };
    s.quote = [this](std::string_view symbol) -> std::optional<SymbolQuote> {
      if (symbol != "SPX" || !quote_) return std::nullopt;
      return quote_;
    };
    use_chart_sources(s);
  }
  // One planner pass: the pane's reads that went to the data API, in order.
  std::vector<std::string> chart_reads() {
    std::vector<std::string> out;
    for (std::string& p : plan_and_answer("live-chart"))
      if (p.starts_with("/api/historical/") || p.starts_with("/api/levels")) out.push_back(std::move(p));
    return out;
  }
  PaneState& pane() { return app().windows.begin()->second.panes[kPane]; }
  tools::live_chart::LiveChartModel model() {
    PaneState& p = pane();
    ViewCtx ctx{"live-chart", &app().response_cache, &p.params, p.symbol, nullptr, Lang::en};
    ctx.chart_sources = chart_sources();
    return tools::live_chart::live_chart_model(ctx);
  }
  static std::vector<std::string> canvas_texts(const charts::LiveChartProgram& prog) {
    ui::Renderer r;
    ui::Frame f(r, {900, 500});
    charts::live_chart_canvas_draw(f, prog, chartnav::ChartNavDrag{}, std::nullopt);
    std::vector<std::string> out;
    for (const ui::GeometryText& t : f.texts()) out.push_back(t.run.content);
    return out;
  }

  static constexpr PaneId kPane = 9001;
  int64_t day_ = 0;
  std::optional<SymbolQuote> quote_;
};

TEST_F(LiveChartPaneTest, ReadsParsesAndShowsTheLevelsAndHeader) {
  const std::string spy5 = "/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-03-02";
  const std::string spx1d = "/api/historical/equity-bars?symbol=SPX&interval=1d&from=2026-02-18&ref=scale";
  const std::string spy1d = "/api/historical/equity-bars?symbol=SPY&interval=1d&from=2026-02-18&ref=scale";
  const std::string levels = "/api/levels?symbol=SPX&mode=auto&dte=all";
  EXPECT_EQ(chart_reads(), (std::vector<std::string>{spy5, spx1d, spy1d, levels}));
  EXPECT_EQ(fakes().data_api().last_request().header("Authorization"), "Bearer acc.ess.tok");

  const ReadEntry* bars = entry("live-chart", spy5);
  ASSERT_TRUE(bars && bars->model);
  const auto* b = bars->model->get<tools::live_chart::LiveChartBars>();
  ASSERT_TRUE(b);
  ASSERT_EQ(b->bars.size(), 18u) << "the bars begun by 11:00";
  EXPECT_EQ(b->bars.front().t, (day_ * 86'400 + 14 * 3600 + 1800) * 1000) << "seconds read as ms, 09:30 EST";
  const ReadEntry* scale = entry("live-chart", spx1d);
  ASSERT_TRUE(scale && scale->model && scale->model->get<charts::ScaleBars>());
  EXPECT_EQ(scale->model->get<charts::ScaleBars>()->size(), 12u);
  const ReadEntry* lv = entry("live-chart", levels);
  ASSERT_TRUE(lv && lv->model);
  const LevelsAnswer* la = lv->model->get<LevelsAnswer>();
  ASSERT_TRUE(la);
  EXPECT_EQ(la->groups.size(), 2u);

  // No quote yet: the SPY bars on the SPX scale stand in for the price.
  tools::live_chart::LiveChartModel m = model();
  ASSERT_FALSE(m.empty);
  EXPECT_EQ(m.program.bar_ms, 120'000) << "90 minutes of bars: 2-minute candles";
  ASSERT_EQ(m.program.candles.size(), 46u);
  EXPECT_NEAR(m.program.candles.front().open, 6000, 1e-2) << "SPY x 10 from the daily closes";
  ASSERT_EQ(m.header.size(), 2u);
  EXPECT_EQ(m.header[0].text, "No price yet");
  EXPECT_EQ(m.header[1].text.substr(0, 4), "ref ");
  ASSERT_EQ(m.notes.size(), 2u);
  EXPECT_EQ(m.notes[1], "RTH CHAIN · built on SPX 6,000.00");
  std::vector<std::string> labels;
  for (const charts::ChartLevelLine& l : m.program.levels) labels.push_back(l.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"CW", "VMAX", "VGF", "GF", "ZG", "VMIN", "PW"}));

  // A live quote: the price header, its change since the first candle, and
  // the levels drawn at the price's scale.
  SymbolQuote q;
  q.symbol = "SPX";
  q.price = 6010;
  q.state = 0;
  q.source = "reference";
  q.time = clock_.wall_ms();
  quote_ = q;
  m = model();
  ASSERT_GE(m.header.size(), 2u);
  EXPECT_EQ(m.header[0].text, "6010.00");
  EXPECT_TRUE(m.header[0].flash);
  // The live price now puts the ETF's bars on the index scale.
  const double first_open = b->bars.front().o * 6010 / b->bars.back().c;
  EXPECT_NEAR(m.program.candles.front().open, first_open, 1e-6);
  char change[64];
  std::snprintf(change, sizeof change, "%+.2f  %+.2f%%", 6010 - first_open, (6010 - first_open) / first_open * 100);
  EXPECT_EQ(m.header[1].text, change);
  EXPECT_EQ(m.header[1].colour, 6010 >= first_open ? ui::Color::rgb8(77, 208, 196) : ui::Color::rgb8(255, 138, 133));
  const std::vector<std::string> texts = canvas_texts(m.program);
  for (const char* t : {"▲ CW 6,060.00", "VMAX 6,036.00", "GF 5,988.00", "VGF 6,006.00", "▼ PW 5,940.00", "6010.00"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t << "\n" << ::testing::PrintToString(texts);

  // The levels refresh every 20 s, the day's bars every 5 minutes.
  clock_.advance_ms(21'000);
  EXPECT_EQ(chart_reads(), (std::vector<std::string>{levels}));
  clock_.advance_ms(280'000);
  const std::vector<std::string> later = chart_reads();
  EXPECT_NE(std::find(later.begin(), later.end(), spy5), later.end());
  EXPECT_EQ(std::find(later.begin(), later.end(), spx1d), later.end()) << "the scale bars every 15 minutes";

  // Levels off: no levels read, no lines.
  pane().params["lines"] = "off";
  clock_.advance_ms(21'000);
  EXPECT_TRUE(chart_reads().empty());
  EXPECT_TRUE(model().program.levels.empty());
}

TEST_F(LiveChartPaneTest, ThePriceLoopHoldsTheChartsSymbolAndItsFutures) {
  // The after-hours line reads both: the index's own prices and its futures'.
  MarketStore market;  // an empty strip: the pane alone asks for them
  market.with([](MarketStoreState& s) { s.strip.clear(); });
  const std::vector<std::string> held = market_hold_sync(market, app(), clock_.monotonic_ms());
  EXPECT_NE(std::find(held.begin(), held.end(), "SPX"), held.end());
  EXPECT_NE(std::find(held.begin(), held.end(), "ES"), held.end());
}

TEST_F(LiveChartPaneTest, AWeekendShowsTheLastSessionAndTheDevicesOwnLevel) {
  // Saturday 2026-02-28 at noon New York: the platform serves Friday's session.
  const int64_t fri = day_ - 3;
  clock_.set_wall_ms((day_ - 2) * 86'400'000 + 17 * 3'600'000);
  testing::route_chart_answers(fakes().data_api(), fri, [this] { return clock_.wall_ms(); });
  const int64_t close_ms = (fri * 86'400 + 21 * 3600) * 1000;  // 16:00 EST
  ChartSources s;
  s.now_ms = [this] { return clock_.wall_ms(); };
  s.live_stream_recent = [] { return false; };
  s.market_prices = [close_ms](std::string_view symbol) {
    MarketPrices mp;
    if (symbol == "SPX")
      for (int i = 0; i < 6; ++i)
        mp.points.push_back({close_ms + 600'000 + i * 300'000, 6010.0 + i});
    return mp;
  };
  use_chart_sources(s);
  const std::vector<std::string> reads = chart_reads();
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads[0], "/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-02-28");

  const tools::live_chart::LiveChartModel m = model();
  ASSERT_FALSE(m.empty);
  EXPECT_EQ(m.program.bar_ms, 300'000);
  ASSERT_EQ(m.program.candles.size(), 78u + 6u) << "Friday's session, then the device's own level";
  ASSERT_TRUE(m.program.overnight);
  EXPECT_EQ(m.program.overnight->label, "this device");
  EXPECT_EQ(m.program.overnight->start_ms, close_ms);
  ASSERT_GE(m.notes.size(), 2u);
  EXPECT_EQ(m.notes[1],
            "Candles: the last session's 5-minute bars · from the ETF, on the index scale · Fri 27 Feb (2026-02-27)");
  ASSERT_TRUE(m.coverage);
  EXPECT_EQ(m.coverage->text, "price only: the option tape holds nothing of this ticker");
  const std::vector<std::string> texts = canvas_texts(m.program);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "overnight · this device"), texts.end())
      << ::testing::PrintToString(texts);
}

}  // namespace
}  // namespace kova
