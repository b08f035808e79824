// The pane's model over a filled cache: an SPX pane live on its tape, on a
// trading day with the stream quiet, and on a weekend.
#include <cmath>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/greeks/greeks_board.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "core/time/date_text.h"
#include "native/src/charts/level_lines.h"
#include "native/src/charts/level_road.h"
#include "native/src/tools/live_chart/live_chart.h"

namespace kova::tools::live_chart {
namespace {

int64_t lm_ny(int hh, int mm, int64_t day = days_from_civil(2026, 3, 2)) {
  return (day * 86'400 + int64_t(hh) * 3600 + int64_t(mm) * 60 + 5 * 3600) * 1000;
}

class LiveChartModelTest : public ::testing::Test {
 protected:
  void SetUp() override { sources(lm_ny(11, 0), true, std::nullopt); }
  void sources(int64_t now, bool stream, std::optional<SymbolQuote> quote) {
    ChartSources s;
    s.now_ms = [now] { return now; };
    s.live_stream_recent = [stream] { return stream; };
    s.quote = [quote](std::string_view) { return quote; };
    s.held_tape_day = [now] { return std::optional<HeldTapeDay>({ny_day_from_ms(now), now}); };
    sources_ = s;
  }
  void put(const std::string& path, PaneModel m) { cache_[ReadKey{"live-chart", path}].model = std::move(m); }
  LiveChartModel model() {
    ViewCtx ctx{"live-chart", &cache_, &params_, "SPX", nullptr, Lang::en};
    ctx.chart_sources = &sources_;
    return live_chart_model(ctx);
  }
  // A reference level every minute from 09:30 to 10:30 with a hole 10:00-10:04.
  void reference() {
    tapeq::ReferenceAnswer a;
    for (int m = 0; m <= 60; ++m) {
      if (m > 30 && m < 35) continue;
      const int64_t t = lm_ny(9, 30) + m * 60'000;
      a.series.push_back({true, 6000.0 + m, t, t, 0});
    }
    put("core:reference?symbol=SPXW&from=0", PaneModel::make(a));
  }
  PaneParams params_{{"lines", "off"}, {"tf", "1"}};
  ResponseCache cache_;
  ChartSources sources_;
};

TEST_F(LiveChartModelTest, LiveTapeCandlesFlowAndBubbles) {
  reference();
  tapeq::BarsAnswer minute;
  tapeq::TapeBar b;
  b.start_ms = lm_ny(9, 40);
  b.premium = {10'000, 2'000, 0, 5'000, 1'000, 0};
  minute.bars.push_back(b);
  put("core:minute_bars?symbol=SPXW", PaneModel::make(minute));
  tapeq::TopPrints top;
  for (int i = 0; i < 40; ++i) {
    tapeq::TapePrintRecord p;
    p.time_ms = lm_ny(9, 31) + i * 60'000;
    p.premium = 1000.0 * (i + 1);
    p.side = uint8_t(i % 3);
    top.prints.push_back(p);
  }
  put("core:top_prints?symbol=SPXW&since=0&n=40", PaneModel::make(top));
  const LiveChartModel m = model();
  const charts::LiveChartProgram& p = m.program;
  EXPECT_EQ(p.bar_ms, 60'000);
  // 09:30 ... 10:00 (31), 10:01 carried, the break at 10:02 until 10:05,
  // 10:05 ... 10:30 (26), 10:31 carried, then the break at 10:32.
  ASSERT_EQ(p.candles.size(), 31u + 1u + 26u + 1u);
  EXPECT_EQ(p.candles[31].t_ms, lm_ny(10, 1));
  EXPECT_EQ(p.candles[32].t_ms, lm_ny(10, 5));
  EXPECT_EQ(p.candles.back().t_ms, lm_ny(10, 31));
  ASSERT_EQ(p.flow_bars.size(), 1u);
  EXPECT_EQ(p.flow_bars[0].up, 150);
  EXPECT_EQ(p.flow_bars[0].down, 30);
  EXPECT_EQ(p.marks.size(), 40u);
  EXPECT_EQ(m.header.front().text, "No price yet");
  EXPECT_EQ(m.header.back().text, "ref 6060.00") << "the last reference level stands in";
  EXPECT_EQ(p.last_price, 6060);
  // No quote: the tape's coverage under the header.
  ASSERT_TRUE(m.coverage);
  EXPECT_EQ(m.coverage->text, "Not watched yet");
  cache_.clear();
  ASSERT_TRUE(model().coverage);
  EXPECT_EQ(model().coverage->text, "price only: the option tape holds nothing of this ticker");
}

TEST_F(LiveChartModelTest, QuietStreamUsesTheEtfBarsOnTheIndexScale) {
  SymbolQuote q;
  q.price = 6100;
  q.state = 0;
  q.source = "reference";
  q.time = lm_ny(11, 0);
  sources(lm_ny(11, 0), false, q);
  reference();
  LiveChartBars bars;
  for (int m = 0; m < 90; m += 5) bars.bars.push_back({lm_ny(9, 30) + m * 60'000, 600, 601, 599, 600.5});
  bars.bars.push_back({lm_ny(10, 55), 609, 610, 608, 610});  // the newest, 5 minutes old
  put("/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-03-02", PaneModel::make(bars));
  params_["tf"] = "5";
  const LiveChartModel m = model();
  const charts::LiveChartProgram& p = m.program;
  ASSERT_FALSE(p.candles.empty());
  // The minutes the reference covers keep its values; 10:35 onwards come from SPY x 10.
  const auto at = [&](int64_t t) {
    for (const auto& c : p.candles)
      if (c.t_ms == t) return c;
    return charts::ChartCandle{};
  };
  EXPECT_EQ(at(lm_ny(9, 30)).open, 6000);
  EXPECT_EQ(at(lm_ny(10, 35)).high, 6010);
  EXPECT_EQ(p.last_price, 6100);
  EXPECT_EQ(m.header[0].text, "6100.00");
  EXPECT_TRUE(m.header[0].flash);
  ASSERT_TRUE(m.coverage) << "the price is the tape's reference level";
  q.source = "options feed";
  sources(lm_ny(11, 0), false, q);
  EXPECT_FALSE(model().coverage) << "a feed price needs no coverage line";
}

TEST_F(LiveChartModelTest, WeekendShowsTheLastSession) {
  const int64_t sat = days_from_civil(2026, 3, 7);
  ChartSources s;
  s.now_ms = [sat] { return lm_ny(12, 0, sat); };
  s.market_prices = [sat](std::string_view) {
    MarketPrices mp;
    mp.points = {{lm_ny(16, 30, sat - 1), 6055}, {lm_ny(18, 0, sat - 1), 6060}};
    return mp;
  };
  sources_ = s;
  LiveChartBars bars;
  for (int m = 0; m < 390; m += 5) bars.bars.push_back({lm_ny(9, 30, sat - 1) + m * 60'000, 605, 606, 604, 605.5});
  put("/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-03-07", PaneModel::make(bars));
  const std::string scale_spx = "/api/historical/equity-bars?symbol=SPX&interval=1d&from=2026-02-23&ref=scale";
  const std::string scale_spy = "/api/historical/equity-bars?symbol=SPY&interval=1d&from=2026-02-23&ref=scale";
  put(scale_spx, PaneModel::make(charts::ScaleBars{{sat - 1, 6050}}));
  put(scale_spy, PaneModel::make(charts::ScaleBars{{sat - 1, 605}}));
  const LiveChartModel m = model();
  const charts::LiveChartProgram& p = m.program;
  EXPECT_EQ(p.bar_ms, 300'000);
  ASSERT_EQ(p.candles.size(), 78u + 2u);
  EXPECT_EQ(p.candles.front().open, 6050);
  ASSERT_TRUE(p.overnight);
  EXPECT_EQ(p.overnight->label, "this device");
  EXPECT_EQ(p.overnight->start_ms, lm_ny(16, 0, sat - 1));
  ASSERT_GE(m.notes.size(), 2u);
  EXPECT_EQ(m.notes[1], "Candles: the last session's 5-minute bars · from the ETF, on the index scale · Fri 6 Mar (2026-03-06)");
  ASSERT_TRUE(m.coverage);
  EXPECT_EQ(m.coverage->text, "price only: the option tape holds nothing of this ticker");
  put("core:reference?symbol=SPXW&from=0", PaneModel::make(tapeq::ReferenceAnswer{}));
  ASSERT_TRUE(model().coverage);
  EXPECT_EQ(model().coverage->text,
            "This device did not watch that session; its bars are the platform's. The tape here starts with the next "
            "session.");
}

TEST_F(LiveChartModelTest, DeviceLevelsFromTodaysExpiryCarryTheirPrefix) {
  reference();
  GreeksBoard board;
  BoardFigures f;
  f.clock_ms = lm_ny(10, 59);
  f.spot = 6000;
  for (int k = 5900; k <= 6100; k += 25)
    for (const uint8_t right : {uint8_t(0), uint8_t(1)}) {
      GreeksRow r;
      r.expiry_day = ny_day_from_ms(f.clock_ms);
      r.strike = k;
      r.gamma = 0.001 + 0.0001 * std::abs(k - 6000) / 25;
      r.open_interest = 1000 + (right ? 6000 - k : k - 6000) * 4.0;
      r.volume = 50 + k % 100;
      r.right = right;
      f.rows.push_back(r);
    }
  board.figures = f;
  put(charts::greeks_read_path("SPX"), PaneModel::make(board));
  params_ = {{"lines", "on"}, {"lmode", "rth"}, {"tf", "1"}};
  const LiveChartModel m = model();
  ASSERT_FALSE(m.program.levels.empty());
  bool gf = false;
  for (const charts::ChartLevelLine& l : m.program.levels) {
    EXPECT_EQ(l.label.rfind("0D·", 0), 0u) << l.label;
    gf = gf || l.label.find("0D·GF") != std::string::npos;
  }
  EXPECT_TRUE(gf);
  ASSERT_FALSE(m.notes.empty());
  EXPECT_EQ(m.notes.back().rfind("device levels · this symbol's chain, live greeks · today's expiry (0D) · VGF / VMAX / "
                                 "VMIN from this device's tape volume · ",
                                 0),
            0u)
      << m.notes.back();
}

TEST_F(LiveChartModelTest, EmptyUntilTheTapeIsRead) {
  EXPECT_TRUE(model().empty);
  ViewCtx bad{"live-chart", &cache_, &params_, "SPX&x=1", nullptr, Lang::en};
  bad.chart_sources = &sources_;
  EXPECT_TRUE(live_chart_model(bad).empty);
}

}  // namespace
}  // namespace kova::tools::live_chart
