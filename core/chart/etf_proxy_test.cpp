#include "core/chart/etf_proxy.h"
#include "core/chart/ohlc_table.h"

#include <cmath>
#include <limits>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/time/date_text.h"

namespace kova::chart {
namespace {

// 2026-03-02 (a Monday) at New York hh:mm, in ms (EST, UTC-5).
int64_t etf_test_ny(int hh, int mm, int64_t day = days_from_civil(2026, 3, 2)) {
  return (day * 86'400 + int64_t(hh) * 3600 + int64_t(mm) * 60 + 5 * 3600) * 1000;
}

TEST(EtfProxy, MapsIndexRootsToTheirEtfs) {
  struct Case {
    const char* in;
    const char* proxy;
    bool from_etf;
  };
  const Case cases[] = {{" $spx.X ", "SPY", true}, {"spxw", "SPY", true}, {"XSP", "SPY", true}, {"NDXP", "QQQ", true},
                        {"RUTW", "IWM", true},     {"QQQ", "QQQ", false},  {"SPX.x", "SPX.X", true},
                        {"$aapl", "AAPL", false},  {"ES", "ES", false},    {"SPY", "SPY", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(etf_proxy_symbol(c.in), c.proxy) << c.in;
    EXPECT_EQ(bars_come_from_etf(c.in), c.from_etf) << c.in;
  }
}

TEST(EtfProxy, ScaleBarsPathsNameTheIndexAndItsEtf) {
  const auto p = etf_scale_bars_path("SPXW", days_from_civil(2026, 3, 2));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->first, "/api/historical/equity-bars?symbol=SPX&interval=1d&from=2026-03-02&ref=scale");
  EXPECT_EQ(p->second, "/api/historical/equity-bars?symbol=SPY&interval=1d&from=2026-03-02&ref=scale");
  EXPECT_FALSE(etf_scale_bars_path("SPY", 0));
}

TEST(EtfProxy, ParsesDailyClosesOnePerDay) {
  const int64_t t = etf_test_ny(16, 0) / 1000;
  const std::string doc = "{\"bars\":[{\"t\":" + std::to_string(t + 86'400) + ",\"c\":2},{\"t\":" +
                          std::to_string(t * 1000) + ",\"c\":1},{\"t\":" + std::to_string(t) +
                          ",\"c\":9},{\"t\":1,\"c\":0},{\"t\":\"x\",\"c\":1},7]}";
  const std::vector<DailyClose> got = parse_bars_answer(boost::json::parse(doc));
  const int64_t day = days_from_civil(2026, 3, 2);
  EXPECT_EQ(got, (std::vector<DailyClose>{{day, 1}, {day + 1, 2}}));
  EXPECT_TRUE(parse_bars_answer(boost::json::parse("{\"bars\":{}}")).empty());
  EXPECT_TRUE(parse_bars_answer(boost::json::parse("[1]")).empty());
}

TEST(EtfProxy, LastRthBarPrefersTheSessionThenAnyTime) {
  const int64_t day = days_from_civil(2026, 3, 2);
  std::vector<PricePoint> pts = {{etf_test_ny(9, 25), 1}, {etf_test_ny(15, 55), 2}, {etf_test_ny(16, 0), 3},
                                 {etf_test_ny(17, 0), 0}};
  EXPECT_EQ(last_rth_bar_on_day(pts, day), 2);
  pts = {{etf_test_ny(9, 25), 1}, {etf_test_ny(16, 5), 3}};
  EXPECT_EQ(last_rth_bar_on_day(pts, day), 3);
  EXPECT_EQ(last_rth_bar_on_day(pts, day + 1), std::nullopt);
}

TEST(EtfProxy, FactorFallsThroughLiveCloseKnown) {
  const int64_t now = etf_test_ny(12, 0);
  EtfScaleInputs in;
  in.live_price = 6000;
  // Fresh bar (20 minutes exactly): live factor 10.
  EXPECT_EQ(etf_bar_scale("SPX", PricePoint{now - 1'200'000, 600}, {}, in, now),
            (EtfScale{EtfScaleStatus::Found, EtfScaleSource::Live, 10}));
  // 20 minutes and 1 ms: not live; nothing else: none.
  EXPECT_EQ(etf_bar_scale("SPX", PricePoint{now - 1'200'001, 600}, {}, in, now).status, EtfScaleStatus::None);
  // Out of band live factor falls to the close, then to the known relation.
  in.live_price = 3000;  // factor 5, outside 10 +- 10 %
  in.official_close = 5990;
  in.close_match = CloseMatch::RthBarOfDay;
  in.close_day = days_from_civil(2026, 3, 2);
  const std::vector<PricePoint> etf = {{etf_test_ny(15, 55), 599}};
  EXPECT_EQ(etf_bar_scale("SPX", PricePoint{now, 600}, etf, in, now),
            (EtfScale{EtfScaleStatus::Found, EtfScaleSource::Close, 10}));
  in.close_match = CloseMatch::None;
  in.known_relation = 9.95;
  EXPECT_EQ(etf_bar_scale("SPX", PricePoint{now, 600}, etf, in, now),
            (EtfScale{EtfScaleStatus::Found, EtfScaleSource::Known, 9.95}));
  in.known_relation = 20;
  EXPECT_EQ(etf_bar_scale("SPX", PricePoint{now, 600}, etf, in, now).status, EtfScaleStatus::None);
  EXPECT_EQ(etf_bar_scale("SPY", std::nullopt, {}, in, now).status, EtfScaleStatus::NotFromEtf);
}

TEST(EtfProxy, PricesToCandles) {
  const std::vector<PricePoint> pts = {{etf_test_ny(9, 36), 11}, {etf_test_ny(9, 31), 10}, {etf_test_ny(9, 33), 12},
                                       {etf_test_ny(9, 34), 0}, {etf_test_ny(9, 34), std::nan("")}};
  EXPECT_EQ(prices_to_candles(pts, 300'000),
            (std::vector<Candle>{{etf_test_ny(9, 30), 10, 12, 10, 12}, {etf_test_ny(9, 35), 11, 11, 11, 11}}));
  EXPECT_TRUE(prices_to_candles(pts, 0).empty());
  // Negative times bucket toward minus infinity.
  EXPECT_EQ(prices_to_candles({{-1, 5}}, 1000).front().t_ms, -1000);
}

TEST(EtfProxy, PointsToOhlcTable) {
  // Out of time order within a bucket: open from the first given; zero and
  // negative prices count, a NaN does not; buckets come out ascending.
  const std::vector<PricePoint> pts = {{etf_test_ny(9, 36), 11}, {etf_test_ny(9, 33), 12}, {etf_test_ny(9, 31), 0},
                                       {etf_test_ny(9, 34), std::nan("")}, {etf_test_ny(9, 32), -2},
                                       {-1, 7}};
  const playground::ToolTable t = points_to_ohlc_table(pts, 300'000);
  EXPECT_EQ(t.names, (std::vector<std::string>{"t", "open", "high", "low", "close"}));
  ASSERT_EQ(t.rows, 3u);
  EXPECT_EQ(t.columns[0].numbers(), (std::vector<double>{-300'000, double(etf_test_ny(9, 30)), double(etf_test_ny(9, 35))}));
  EXPECT_EQ(t.columns[1].numbers(), (std::vector<double>{7, 12, 11}));
  EXPECT_EQ(t.columns[2].numbers(), (std::vector<double>{7, 12, 11}));
  EXPECT_EQ(t.columns[3].numbers(), (std::vector<double>{7, -2, 11}));
  EXPECT_EQ(t.columns[4].numbers(), (std::vector<double>{7, -2, 11}));
  const playground::ToolTable none = points_to_ohlc_table(pts, 0);
  EXPECT_EQ(none.rows, 0u);
  EXPECT_EQ(none.columns.size(), 5u);
}

TEST(EtfProxy, NoCandlesNotice) {
  EXPECT_EQ(no_candles_notice("SPXW", false),
            "No candles: SPXW's bars come from its ETF SPY, and there is no SPXW price or official close yet to put "
            "them on its scale, so SPY's bars are not drawn as SPXW.");
  EXPECT_NE(no_candles_notice("SPX", true).find("SPY"), std::string::npos);
}

}  // namespace
}  // namespace kova::chart
