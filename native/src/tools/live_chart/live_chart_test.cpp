#include "native/src/tools/live_chart/live_chart.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/greeks/greeks_board.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "core/time/date_text.h"
#include "native/src/charts/level_road.h"

namespace kova::tools::live_chart {
namespace {

// 2026-03-02 (a Monday) at New York hh:mm (EST), in ms.
int64_t lc_ny(int hh, int mm, int64_t day = days_from_civil(2026, 3, 2)) {
  return (day * 86'400 + int64_t(hh) * 3600 + int64_t(mm) * 60 + 5 * 3600) * 1000;
}

std::vector<std::string> lc_paths(const std::vector<ReadRequest>& reads) {
  std::vector<std::string> out;
  for (const ReadRequest& r : reads) out.push_back(r.path + " " + std::to_string(r.refresh_secs));
  return out;
}

TEST(LiveChartReads, ListsLiveAndReplaying) {
  PaneParams params{{"lines", "off"}};
  ChartTimes t;
  t.today = days_from_civil(2026, 3, 2);
  const std::vector<std::string> spx = {
      "core:reference?symbol=SPXW&from=0 5",
      "core:minute_bars?symbol=SPXW 5",
      "core:second_bars?symbol=SPXW&step=5 5",
      "core:top_prints?symbol=SPXW&since=0&n=40 5",
      "/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-03-02 300",
      "/api/historical/equity-bars?symbol=SPX&interval=1d&from=2026-02-18&ref=scale 900",
      "/api/historical/equity-bars?symbol=SPY&interval=1d&from=2026-02-18&ref=scale 900"};
  EXPECT_EQ(lc_paths(live_chart_reads(ReadParams{"SPX", &params}, &t)), spx);
  EXPECT_EQ(lc_paths(live_chart_reads(ReadParams{"SPX.X", &params}, &t)), spx);
  EXPECT_EQ(live_chart_reads(ReadParams{"ES", &params}, &t).size(), 4u) << "futures: no platform bars";
  EXPECT_EQ(live_chart_reads(ReadParams{"BTC", &params}, &t).size(), 4u);
  EXPECT_EQ(live_chart_reads(ReadParams{"SPY", &params}, &t).size(), 5u) << "SPY's bars are its own";
  for (const char* bad : {"SPX&mode=x", "S P X", "", "ÄAPL"})
    EXPECT_TRUE(live_chart_reads(ReadParams{bad, &params}, &t).empty()) << bad;
  t.replaying = true;
  t.from_ms = lc_ny(0, 0);
  t.since_ms = lc_ny(9, 30);
  const std::vector<std::string> rep = lc_paths(live_chart_reads(ReadParams{"SPX", &params}, &t));
  EXPECT_EQ(rep[0], "core:reference?symbol=SPXW&from=" + std::to_string(lc_ny(0, 0)) + " 5");
  EXPECT_EQ(rep[3], "core:top_prints?symbol=SPXW&since=" + std::to_string(lc_ny(9, 30)) + "&n=40 5");
}

TEST(LiveChartReads, ReplayTimesFollowThePosition) {
  ChartSources s;
  int64_t pos = lc_ny(9, 29);
  s.now_ms = [] { return lc_ny(12, 0, days_from_civil(2026, 3, 9)); };
  s.replay_position_ms = [&pos] { return std::optional<int64_t>(pos); };
  EXPECT_EQ(chart_times(&s).since_ms, lc_ny(0, 0)) << "before 09:30: midnight";
  EXPECT_EQ(chart_times(&s).from_ms, lc_ny(0, 0));
  pos = lc_ny(9, 30, days_from_civil(2026, 3, 2)) + 5;
  EXPECT_EQ(chart_times(&s).since_ms, lc_ny(9, 30));
}

TEST(LiveChartReads, LevelAndChainReadsFollowTheHeldGreeks) {
  ChartSources s;
  s.now_ms = [] { return lc_ny(12, 0); };
  PaneParams params{{"lmode", "rth"}};
  ResponseCache cache;
  const Answers answers{"live-chart", &cache};
  std::vector<std::string> got = lc_paths(
      live_chart_reads_with_answers(ReadParams{"SPX", &params, Lang::en, nullptr, &s}, answers));
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got[7], "/api/levels?symbol=SPX&mode=consolidated&dte=all&sources=rth&wait=25 20");
  EXPECT_EQ(got[8], "/api/accumulated-data?source=stable&fields=lite&underlyings=SPXW&strike_range=30&expiry_range=weekly 60");
  EXPECT_EQ(got[9], "core:greeks?symbol=SPX 5");
  GreeksBoard board;
  board.figures = BoardFigures{};
  cache[ReadKey{"live-chart", "core:greeks?symbol=SPX"}].model = PaneModel::make(board);
  got = lc_paths(
      live_chart_reads_with_answers(ReadParams{"SPX", &params, Lang::en, nullptr, &s}, answers));
  ASSERT_EQ(got.size(), 9u) << "the device draws the levels from its own chain";
  EXPECT_EQ(got[7].substr(0, 22), "/api/accumulated-data?");
  params["lines"] = "";
  EXPECT_EQ(
      live_chart_reads_with_answers(ReadParams{"SPX", &params, Lang::en, nullptr, &s}, answers)
          .size(),
      9u)
      << "empty is on";
  params["lines"] = "off";
  EXPECT_EQ(
      live_chart_reads_with_answers(ReadParams{"SPX", &params, Lang::en, nullptr, &s}, answers)
          .size(),
      7u);
}

TEST(LiveChartParse, BarsAndErrors) {
  const auto bars = [](std::string_view json) {
    ParsedAnswer a = live_chart_parse_answer("/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-03-02",
                                             boost::json::parse(json));
    return std::get<PaneModel>(a).get<LiveChartBars>()->bars;
  };
  EXPECT_EQ(bars(R"({"bars":[{"t":1700000000,"o":1,"h":2,"l":0.5,"c":1.5}]})"),
            (std::vector<PriceBar>{{1'700'000'000'000, 1, 2, 0.5, 1.5}}));
  EXPECT_TRUE(bars(R"({"bars":[{"t":1700000000,"o":1,"h":2,"l":0.5,"c":0}]})").empty());
  EXPECT_TRUE(bars(R"({"bars":{}})").empty());
  EXPECT_TRUE(bars(R"([1])").empty());
  EXPECT_TRUE(bars(R"({"bars":[{"t":1,"o":1,"h":2,"l":0.5,"c":"1"}]})").empty());
  const std::vector<PriceBar> ordered = bars(
      R"({"bars":[{"t":300,"o":3,"h":3,"l":3,"c":3},{"t":100,"o":1,"h":1,"l":1,"c":1},{"t":300,"o":4,"h":4,"l":4,"c":4}]})");
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0].t, 100'000);
  EXPECT_EQ(ordered[1].o, 3) << "equal times keep their order";
  EXPECT_EQ(std::get<Error>(live_chart_parse_answer("/api/nope", boost::json::value())).text,
            "Internal error: this tool makes no request.");
  EXPECT_EQ(std::get<Error>(live_chart_parse_answer("/x", boost::json::value())).text,
            "Internal error: this tool makes no request.");
  EXPECT_TRUE(std::get<PaneModel>(live_chart_parse_answer(
                  "/api/accumulated-data?source=stable&fields=lite&underlyings=SPXW", boost::json::parse("{}")))
                  .empty());
}

TEST(LiveChartSeries, BreaksWidthsAndTheLiveEdge) {
  // A 3-minute hole: a break 120,000 ms after the last valid point.
  const std::vector<SeriesPoint> s =
      reference_series({{0, 100.0, 0}, {60'000, 101.0, 60'000}, {240'000, 102.0, 240'000}}, 300'000);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[2].t_ms, 180'000);
  EXPECT_FALSE(s[2].valid);
  // 30 s source age: 30,000 is fresh, 30,001 is not.
  EXPECT_TRUE(reference_series({{30'000, 1.0, 0}}, 30'000)[0].valid);
  EXPECT_FALSE(reference_series({{30'001, 1.0, 0}}, 30'001)[0].valid);
  const std::vector<charts::ChartCandle> c = series_candles(s, 60'000, 0, 300'000);
  std::vector<int64_t> starts;
  for (const auto& k : c) starts.push_back(k.t_ms);
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 60'000, 120'000, 240'000, 300'000})) << "no candle in the break";

  struct Case {
    const char* tf;
    int64_t span, want;
  };
  for (const Case& k : {Case{"5", 60'000, 300'000}, Case{"1", 60'000, 60'000}, Case{"7", 240'000, 5'000},
                        Case{"auto", 360'000, 10'000}, Case{"", 10'800'000, 300'000}, Case{"", 300'059, 5'000},
                        Case{"", 300'060, 10'000}})
    EXPECT_EQ(candle_width_ms(k.tf, 0, k.span, 0), k.want) << k.tf << " " << k.span;

  // The candle cap keeps the newest candles.
  std::vector<SeriesPoint> day;
  for (int64_t t = 0; t < 3000 * 5'000; t += 5'000) day.push_back({t, true, 100.0 + double(t % 7)});
  const std::vector<charts::ChartCandle> capped = series_candles(day, 5'000, 0, 3000 * 5'000 - 5'000);
  ASSERT_EQ(capped.size(), 2000u);
  EXPECT_EQ(capped.back().t_ms, 3000 * 5'000 - 5'000);
}

}  // namespace
}  // namespace kova::tools::live_chart

#include "testing/fakes/chart_answers.h"

namespace kova::tools::live_chart {
namespace {

TEST(LiveChartFixtures, TheDataApiDocumentsParse) {
  const int64_t day = days_from_civil(2026, 1, 16);
  const ParsedAnswer five = live_chart_parse_answer("/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-01-16",
                                                    boost::json::parse(testing::chart_5m_bars_answer(day, 600)));
  ASSERT_EQ(std::get<PaneModel>(five).get<LiveChartBars>()->bars.size(), 78u);
  EXPECT_EQ(std::get<PaneModel>(five).get<LiveChartBars>()->bars.front().t, lc_ny(9, 30, day));
  const ParsedAnswer daily = live_chart_parse_answer(
      "/api/historical/equity-bars?symbol=SPX&interval=1d&from=2026-01-04&ref=scale",
      boost::json::parse(testing::chart_daily_bars_answer(day, 12, 6000)));
  ASSERT_EQ(std::get<PaneModel>(daily).get<charts::ScaleBars>()->size(), 12u);
  EXPECT_EQ(std::get<PaneModel>(daily).get<charts::ScaleBars>()->back().day, day);
  for (const char* mode : {"auto", "consolidated", "futures", "rth", "client"}) {
    const ParsedAnswer a =
        live_chart_parse_answer("/api/levels?symbol=SPX&mode=auto", boost::json::parse(testing::chart_levels_answer(mode, 6000)));
    ASSERT_TRUE(std::holds_alternative<PaneModel>(a)) << mode << ": " << std::get<Error>(a).text;
  }
  const ParsedAnswer refused = live_chart_parse_answer(
      "/api/levels?symbol=SPX", boost::json::parse(testing::chart_levels_answer("refused", 0, "warming")));
  EXPECT_EQ(std::get<Error>(refused).text, "The platform is loading the chains; one moment.");
}

}  // namespace
}  // namespace kova::tools::live_chart
