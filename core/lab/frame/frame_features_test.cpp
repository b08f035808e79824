#include "core/lab/frame/frame_features.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/lab/frame/frame_columns.h"
#include "testing/lab/small_frame.h"

namespace kova::lab {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

DecisionFrame frame_of(const std::vector<int>& sessions, double (*close_of)(std::size_t) = nullptr) {
  return close_of ? testing::small_frame(sessions, close_of) : testing::small_frame(sessions);
}

double feature_at(const DecisionFrame& f, const char* col, std::size_t row) { return f.find(col)->values.at(row); }
bool missing(const DecisionFrame& f, const char* col, std::size_t row) { return std::isnan(feature_at(f, col, row)); }

TEST(LabFrameFeatures, ReturnsVolatilityAndTheirWarmUp) {
  DecisionFrame f = frame_of({78, 78});
  derive_frame_features(f);
  EXPECT_TRUE(missing(f, "ret_5m", 0) && missing(f, "ret_5m", 78));
  EXPECT_DOUBLE_EQ(feature_at(f, "ret_5m", 79), 10'000 * std::log(feature_at(f, "close", 79) / feature_at(f, "close", 78)));
  EXPECT_TRUE(missing(f, "ret_60m", 78 + 11));
  EXPECT_FALSE(missing(f, "ret_60m", 78 + 12));
  EXPECT_TRUE(missing(f, "rv_1h", 78 + 10));
  EXPECT_FALSE(missing(f, "rv_1h", 78 + 11));
  EXPECT_TRUE(missing(f, "rv_1d", 76) && missing(f, "trend_up", 76));
  EXPECT_FALSE(missing(f, "rv_1d", 77) || missing(f, "trend_up", 77));
  EXPECT_TRUE(missing(f, "gap", 5) && missing(f, "high_rv", 5));
  EXPECT_DOUBLE_EQ(feature_at(f, "gap", 100), 10'000 * std::log(feature_at(f, "open", 78) / feature_at(f, "close", 77)));
  EXPECT_DOUBLE_EQ(feature_at(f, "ret_day", 80), 10'000 * std::log(feature_at(f, "close", 80) / feature_at(f, "open", 78)));
  // rv_1d at row 78 uses the intraday returns 1..78; row 78's is close over its own open.
  std::vector<double> r;
  for (std::size_t t = 1; t <= 78; ++t)
    r.push_back(t == 78 ? std::log(feature_at(f, "close", 78) / feature_at(f, "open", 78)) : std::log(feature_at(f, "close", t) / feature_at(f, "close", t - 1)));
  double mean = 0, ss = 0;
  for (double v : r) mean += v / 78;
  for (double v : r) ss += (v - mean) * (v - mean);
  EXPECT_NEAR(feature_at(f, "rv_1d", 78), std::sqrt(ss / 77) * kVolatilityScale, 1e-9);
  EXPECT_EQ(f.find("ret_5m")->kind, ColumnKind::derived);
  EXPECT_EQ(bar_log_returns(3, std::vector<int64_t>{1, 1, 2}, std::vector<double>{1, 2, 4}, 1)[1], 10'000 * std::log(2.0));
}

TEST(LabFrameFeatures, TrendUpWithAMissingCloseIsZero) {
  DecisionFrame f = frame_of({80});
  f.columns["close"].values[10] = kNaN;
  derive_frame_features(f);
  EXPECT_EQ(feature_at(f, "trend_up", 79), 0.0);
}

TEST(LabFrameFeatures, HighRvNeedsTwentyEarlierSessions) {
  // Sessions of 78 bars whose volatility grows, so every closing rv_1d is finite.
  std::vector<int> sessions(22, 78);
  DecisionFrame f = frame_of(sessions, [](std::size_t i) { return 100.0 + (1 + double(i) / 400) * std::sin(double(i) * 1.3); });
  derive_frame_features(f);
  // Session 0's last row has rv_1d (row 77): sessions 1..20 have 1..20 earlier values.
  EXPECT_TRUE(missing(f, "high_rv", 78 * 19 + 5));   // 19 earlier closing values (sessions 0..18)
  EXPECT_FALSE(missing(f, "high_rv", 78 * 20 + 5));  // 20
  // With 20 values the median is the mean of the two middle ones.
  std::vector<double> p;
  for (int s = 0; s < 20; ++s) p.push_back(feature_at(f, "rv_1d", 78 * s + 77));
  std::sort(p.begin(), p.end());
  const double median = (p[9] + p[10]) / 2;
  for (std::size_t i = 78 * 20; i < 78 * 21; ++i) EXPECT_EQ(feature_at(f, "high_rv", i), feature_at(f, "rv_1d", i) > median ? 1.0 : 0.0);
}

TEST(LabFrameFeatures, TimeOfDayAndOpeningRange) {
  DecisionFrame f = frame_of({78, 5});
  derive_frame_features(f);
  EXPECT_EQ(feature_at(f, "hour", 5), 9.0);  // tod 30
  EXPECT_EQ(feature_at(f, "first_30m", 5), 1.0);
  EXPECT_EQ(feature_at(f, "hour", 6), 10.0);  // tod 35
  EXPECT_EQ(feature_at(f, "first_30m", 6), 0.0);
  EXPECT_EQ(feature_at(f, "hour", 77), 15.0);
  EXPECT_EQ(feature_at(f, "last_30m", 72), 1.0);  // tod 365
  EXPECT_EQ(feature_at(f, "last_30m", 71), 0.0);  // tod 360
  EXPECT_EQ(feature_at(f, "tod", 77), 390.0);
  EXPECT_EQ(feature_at(f, "weekday", 0), double(((20000 + 3) % 7) + 1));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(missing(f, "or_high", i) && missing(f, "above_or", i));
  double hi = -1e9;
  for (std::size_t i = 0; i < 6; ++i) hi = std::max(hi, feature_at(f, "high", i));
  EXPECT_EQ(feature_at(f, "or_high", 5), hi);
  EXPECT_EQ(feature_at(f, "or_high", 60), hi);
  for (std::size_t i = 78; i < 83; ++i) EXPECT_TRUE(missing(f, "or_low", i));  // a session of five bars
  EXPECT_FALSE(f.find("vwap_dev"));
  EXPECT_FALSE(f.find("dist_flip") || f.find("iv_rank") || f.find("iv_chg_1d") || f.find("term_slope"));
}

TEST(LabFrameFeatures, VwapDeviation) {
  DecisionFrame f = frame_of({3, 3});
  add_column(f, "vwap", {10, 20, kNaN, 10, 10, 10}, ColumnKind::base);
  add_column(f, "volume", {1, 3, 5, 0, 0, 0}, ColumnKind::base);
  derive_frame_features(f);
  EXPECT_DOUBLE_EQ(feature_at(f, "vwap_dev", 1), 10'000 * std::log(feature_at(f, "close", 1) / 17.5));
  EXPECT_DOUBLE_EQ(feature_at(f, "vwap_dev", 2), 10'000 * std::log(feature_at(f, "close", 2) / 17.5));
  for (std::size_t i = 3; i < 6; ++i) EXPECT_TRUE(missing(f, "vwap_dev", i));  // an index: volume 0
}

TEST(LabFrameFeatures, FrontFeaturesAndTheIvReference) {
  DecisionFrame f = frame_of({2, 2, 2});
  f.sources.push_back(DataBlock::front);
  add_column(f, "gamma_flip", {99, kNaN, 200, 0, 0, 0}, ColumnKind::base);
  add_column(f, "call_wall", {110, 110, 110, 110, 110, 110}, ColumnKind::base);
  add_column(f, "put_wall", {90, 90, 90, 90, 90, 90}, ColumnKind::base);
  add_column(f, "net_gex", {1, -1, 0, kNaN, 1, 1}, ColumnKind::base);
  add_column(f, "atm_iv", {15, 16, kNaN, kNaN, 20, 21}, ColumnKind::base);
  derive_frame_features(f);
  EXPECT_EQ(feature_at(f, "above_flip", 0), 1.0);
  EXPECT_TRUE(missing(f, "above_flip", 1) && missing(f, "regime", 1));
  EXPECT_EQ(feature_at(f, "regime", 2), 0.0);
  EXPECT_EQ(feature_at(f, "gex_pos", 2), 0.0);
  EXPECT_TRUE(missing(f, "gex_pos", 3));
  EXPECT_DOUBLE_EQ(feature_at(f, "dist_flip", 0), (feature_at(f, "close", 0) - 99) / feature_at(f, "close", 0) * 100);
  EXPECT_TRUE(missing(f, "iv_chg_1d", 0) && missing(f, "iv_chg_1d", 1));
  // The middle session has no IV: the last one is measured against the first session's close.
  EXPECT_DOUBLE_EQ(feature_at(f, "iv_chg_1d", 4), 4.0);
  EXPECT_DOUBLE_EQ(feature_at(f, "iv_chg_1d", 5), 5.0);
}

TEST(LabFrameFeatures, MonthIvRankAndPercentile) {
  // One row per session: closing iv_month 10, 11, ... so every earlier value is distinct.
  std::vector<int> sessions(320, 1);
  DecisionFrame f = frame_of(sessions);
  f.sources.push_back(DataBlock::month);
  std::vector<double> ivm(320);
  for (std::size_t i = 0; i < 320; ++i) ivm[i] = 10.0 + double(i);
  ivm[60] = 1000;  // above every earlier value
  ivm[61] = 0;     // below every earlier value
  add_column(f, "iv_month", ivm, ColumnKind::base);
  derive_frame_features(f);
  EXPECT_TRUE(missing(f, "iv_rank", 59) && missing(f, "iv_pct", 59));  // 59 earlier values
  EXPECT_EQ(feature_at(f, "iv_rank", 60), 100.0);
  EXPECT_EQ(feature_at(f, "iv_pct", 60), 100.0);
  EXPECT_EQ(feature_at(f, "iv_rank", 61), 0.0);
  EXPECT_EQ(feature_at(f, "iv_pct", 61), 0.0);
  // Row 319 sees the last 252 values only (rows 67..318: 77 .. 328).
  EXPECT_DOUBLE_EQ(feature_at(f, "iv_rank", 319), 100.0);
  EXPECT_DOUBLE_EQ(feature_at(f, "iv_pct", 319), 100.0);
  f.columns.erase("iv_rank");
  f.columns["iv_month"].values[319] = 77.5;
  derive_frame_features(f);
  EXPECT_DOUBLE_EQ(feature_at(f, "iv_pct", 319), 100.0 / 252);
  EXPECT_FALSE(f.find("term_slope"));  // no front bucket

  std::vector<int> flat(70, 1);
  DecisionFrame g = frame_of(flat);
  g.sources.push_back(DataBlock::month);
  add_column(g, "iv_month", std::vector<double>(70, 20.0), ColumnKind::base);
  derive_frame_features(g);
  EXPECT_TRUE(missing(g, "iv_rank", 65) && missing(g, "iv_pct", 65));  // all equal
}

TEST(LabFrameColumns, LookupTargetsAndMessages) {
  DecisionFrame f = frame_of({78, 78});
  derive_frame_features(f);
  add_column(f, "next_open", std::vector<double>(156, 1.0), ColumnKind::next_open);
  add_column(f, "vwap", std::vector<double>(156, 1.0), ColumnKind::base);
  EXPECT_EQ(frame_column(f, "close")->kind, ColumnKind::base);
  EXPECT_EQ(frame_column(f, "ret_5m")->kind, ColumnKind::derived);
  EXPECT_EQ(frame_column(f, "next_open")->kind, ColumnKind::next_open);
  EXPECT_EQ(frame_column(f, "close")->values().data(), f.find("close")->values.data());  // no copy

  const auto five = frame_column(f, "fwd_5m");
  ASSERT_TRUE(five.has_value());
  EXPECT_TRUE(five->reads_future());
  EXPECT_DOUBLE_EQ(five->values()[0], 10'000 * std::log(feature_at(f, "close", 1) / feature_at(f, "close", 0)));
  EXPECT_TRUE(std::isnan(five->values()[77]));
  for (const char* same : {"fwd_+5m", "fwd_05m"}) {
    const auto other = frame_column(f, same);
    ASSERT_TRUE(other.has_value()) << same;
    for (std::size_t i = 0; i < 156; ++i)
      EXPECT_TRUE(other->computed[i] == five->computed[i] || (std::isnan(other->computed[i]) && std::isnan(five->computed[i])));
  }
  const auto far = frame_column(f, "fwd_390m");
  for (double v : far->values()) EXPECT_TRUE(std::isnan(v));
  const auto close = frame_column(f, "fwd_close");
  EXPECT_TRUE(std::isnan(close->values()[77]));
  EXPECT_DOUBLE_EQ(close->values()[76], 10'000 * std::log(feature_at(f, "close", 77) / feature_at(f, "close", 76)));
  EXPECT_EQ(close->kind, ColumnKind::target);

  for (const char* bad : {"fwd_0m", "fwd_7m", "fwd_395m"})
    EXPECT_EQ(frame_column(f, bad).error(), "fwd_<n>m: n is 5 to 390 minutes in steps of 5") << bad;
  std::string list;
  for (const auto& [name, _] : f.columns)
    if (name != "vwap" && name != "next_open") list += (list.empty() ? "" : ", ") + name;
  for (const char* unknown : {"fwd_", "fwd_m", "fwd_xm", "fwd_-5m", "fwd_5", "nothing", "fwd_99999999999999999999m"})
    EXPECT_EQ(frame_column(f, unknown).error(),
              std::string("unknown variable '") + unknown + "'; variables: " + list + ", fwd_<n>m (targets)");
  EXPECT_EQ(frame_column(f, "iv_rank").error(),
            "unknown variable 'iv_rank' ('iv_rank' needs the Month data, which this study did not load: name it in "
            "the hypothesis); variables: " + list + ", fwd_<n>m (targets)");
}

TEST(LabFrameColumns, StoringAndJoining) {
  DecisionFrame f = frame_of({2});
  add_column(f, "x", {kNaN, std::numeric_limits<double>::infinity()}, ColumnKind::derived);
  EXPECT_TRUE(std::isnan(feature_at(f, "x", 0)) && std::isnan(feature_at(f, "x", 1)));
  add_column(f, "x", {1, 2}, ColumnKind::base);
  EXPECT_EQ(f.find("x")->values, (std::vector<double>{1, 2}));
  EXPECT_EQ(f.find("x")->kind, ColumnKind::base);
  const std::vector<int64_t> times{5, 6};
  for (double v : column_at_times(times, {}, 0)) EXPECT_TRUE(std::isnan(v));
  const std::vector<double> got = column_at_times(times, {{6, {1.0, 2.0}}}, 1);
  EXPECT_TRUE(std::isnan(got[0]));
  EXPECT_EQ(got[1], 2.0);
  EXPECT_EQ(lab_variables().size(), 52u);
  EXPECT_EQ(lab_variables().front().name, "close");
  EXPECT_EQ(lab_variables().back().name, "flow_calls_puts");
}

TEST(LabFrameTime, NewYorkDayAndMinute) {
  const int64_t day_ms = 86'400'000;
  struct Case {
    int64_t ms;
    int64_t day, minute;
  };
  const int64_t mar8 = 19790, mar11 = 19793, nov3 = 20030;
  const Case cases[] = {
      {mar8 * day_ms + (14 * 60 + 35) * 60'000, mar8, 575},
      {mar11 * day_ms + (13 * 60 + 35) * 60'000, mar11, 575},
      {nov3 * day_ms + (5 * 60 + 59) * 60'000, nov3, 119},  // still daylight time: 01:59
      {nov3 * day_ms + 6 * 60 * 60'000, nov3, 60},          // standard time again: 01:00
      {-1, -1, 19 * 60 - 1},
  };
  for (const Case& c : cases) {
    const NyDayMinute got = ny_day_minute(c.ms);
    EXPECT_EQ(got.day, c.day) << c.ms;
    EXPECT_EQ(got.minute, c.minute) << c.ms;
  }
}

}  // namespace
}  // namespace kova::lab
