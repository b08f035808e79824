#include "native/src/tools/realtime_gex/body/gex_candles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/body/gex_body.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"

namespace kova::tools::realtime_gex {
namespace {

// 2025-01-15 15:00 UTC (10:00 New York).
constexpr int64_t kCandleNowMs = 1'736'953'200'000;

TEST(GexCandles, ScaledBarsKeepTheNewestAndFindTheCloseBeforeTheDay) {
  const int64_t day = days_from_civil(2025, 1, 15) * 86'400;
  std::vector<PriceBar> bars;
  // 500 bars of the day before (from 14:30 UTC), then 3,000 of the day.
  for (int i = 0; i < 500; ++i) bars.push_back({day - 86'400 + 52'200 + i * 60, 1, 2, 0.5, 1.0 + i});
  for (int i = 0; i < 3000; ++i) bars.push_back({day + 52'200 + i * 5, 580, 581, 579, 580.123});
  const ScaledBars s = scaled_session_bars(bars, 10.01);
  ASSERT_EQ(s.bars.size(), 3000u);
  EXPECT_EQ(s.bars.front().time, day + 52'200);
  EXPECT_DOUBLE_EQ(s.bars.back().close, 5807.03);
  // The previous close comes from bars the cap dropped.
  ASSERT_TRUE(s.prev_close);
  EXPECT_DOUBLE_EQ(*s.prev_close, std::round(500 * 10.01 * 100) / 100);

  const std::vector<PriceBar> one_day(bars.end() - 10, bars.end());
  EXPECT_FALSE(scaled_session_bars(one_day, 1).prev_close);
  EXPECT_TRUE(scaled_session_bars({}, 1).bars.empty());
}

TEST(GexCandles, QuoteSamplesMakeCandlesOfTheLastDay) {
  const double inf = std::numeric_limits<double>::infinity();
  const int64_t t0 = kCandleNowMs - 600'000;  // 09:50 New York, a 5-minute bucket start
  const std::vector<chart::PricePoint> samples = {
      {t0 + 1000, 101}, {t0 + 2000, 0},   {t0 + 3000, -5},   {t0 + 4000, inf},  {t0 + 5000, 103},
      {t0 - 1000, 99},  {kCandleNowMs - 86'400'000, 50},     {kCandleNowMs + 1, 120},
  };
  const std::vector<GexCandle> c = quote_sampled_candles(samples, std::nullopt, kCandleNowMs, "5m");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], (GexCandle{(t0 - 300'000) / 1000, 99, 99, 99, 99}));
  EXPECT_EQ(c[1], (GexCandle{t0 / 1000, 101, 103, 101, 103}));
  // A live quote is a sample at now; "D" buckets by the hour.
  const std::vector<GexCandle> d = quote_sampled_candles(samples, 104.5, kCandleNowMs, "D");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].time, kCandleNowMs / 1000);
  EXPECT_EQ(d[1].close, 104.5);
  EXPECT_EQ(d[0].open, 99);
}

TEST(GexCandles, LiveExtensionAddsOnlyNewerBucketsToTheCent) {
  const std::vector<GexCandle> base = {{1000 * 300, 10, 11, 9, 10.5}};
  const int64_t end_ms = (1001 * 300) * 1000;
  const DevicePrices prices{{{end_ms - 5, 10.7}, {end_ms + 1000, 10.123}, {end_ms + 2000, 10.456}}, "device", "جهاز"};
  const ExtendedCandles e = gex_live_extension(base, "5m", Lang::ar, prices);
  ASSERT_EQ(e.candles.size(), 2u);
  EXPECT_EQ(e.candles[1], (GexCandle{1001 * 300, 10.12, 10.46, 10.12, 10.46}));
  EXPECT_EQ(e.note, "جهاز");
  EXPECT_EQ(gex_live_extension(base, "D", Lang::en, prices).candles, base);
  EXPECT_FALSE(gex_live_extension(base, "5m", Lang::en, DevicePrices{{{end_ms - 5, 10.7}}, "n", "n"}).note);
  EXPECT_FALSE(gex_live_extension({}, "5m", Lang::en, prices).note);
}

TEST(GexCandles, SpikeFlagsOnlyWithTheExactSwitch) {
  ResponseCache cache;
  const Answers answers{"realtime-gex", &cache};
  const std::string path = "/api/iv-tracking/tv/spikes?symbol=SPX&lookback=730d";
  EXPECT_TRUE(gex_iv_spike_flags(answers, {{"ivflags", "on"}}, "SPX", 7).empty());  // not answered
  cache[ReadKey{"realtime-gex", path}].model = PaneModel::make(GexIvPeaks{{{1000, 2.34}, {2000, 31}}});
  EXPECT_TRUE(gex_iv_spike_flags(answers, {{"ivflags", "ON"}}, "SPX", 7).empty());
  const std::vector<GexEventMark> marks = gex_iv_spike_flags(answers, {{"ivflags", "on"}}, "SPX", 7);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (GexEventMark{"IV spike · 2.3", 1000, ui::Color::rgb8(255, 152, 0), 1'000'007, 1.0f, 2}));
  EXPECT_EQ(marks[1].item, 1'000'008);
}

TEST(GexCandles, OwnChainMarkersGroupAroundTheSpot) {
  GexChainLevels lv;
  lv.spot = 100;
  lv.gamma_flip = 100;
  lv.zero_gamma = 100;
  lv.call_wall = 101;
  lv.put_wall = 90;  // 10 % away: an edge chip
  const charts::LevelBuckets b = workspace_level_markers(lv);
  ASSERT_EQ(b.near.size(), 2u);
  EXPECT_EQ(b.near[0].labels, (std::vector<std::string>{"CW"}));
  EXPECT_EQ(b.near[1].labels, (std::vector<std::string>{"GF", "ZG"}));
  ASSERT_EQ(b.far.size(), 1u);
  EXPECT_EQ(b.far[0].labels, (std::vector<std::string>{"PW"}));
}

TEST(GexCandles, ChartLaneSettingsSlimBetween560And900) {
  LaneSettings s;
  s.size = 0.8f;
  struct Case {
    float width;
    bool slim;
  } cases[] = {{559, false}, {560, true}, {899, true}, {900, false}, {std::numeric_limits<float>::infinity(), false}};
  for (const Case& c : cases) {
    const LaneSettings out = gex_chart_lane_settings(s, c.width);
    EXPECT_EQ(out.style == ProfileStyle::Slim, c.slim) << c.width;
    EXPECT_EQ(out.size, c.slim ? 0.6f : 0.8f) << c.width;
  }
}

}  // namespace
}  // namespace kova::tools::realtime_gex
