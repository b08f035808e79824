#include "native/src/tools/realtime_gex/model/gex_settings.h"

#include <gtest/gtest.h>

namespace kova::tools::realtime_gex {
namespace {

TEST(GexSettings, EmptyMapGivesEveryDefault) {
  const LaneSettings s = gex_lanes_params({});
  EXPECT_EQ(s, LaneSettings{});
  EXPECT_EQ(s.lanes, std::vector<LaneKind>{LaneKind::Gex});
  EXPECT_EQ(s.style, ProfileStyle::Mirror);
  EXPECT_FALSE(s.pulse.has_value());
  const GexChartView v = gex_chart_view_params({}, "SPX");
  EXPECT_EQ(v.timeframe, "5m");
  EXPECT_EQ(v.bar_secs, 300);
  EXPECT_EQ(v.zolder, 1u);
}

TEST(GexSettings, ReadsEveryKeyByteForByte) {
  const LaneSettings s = gex_lanes_params({{"lanes", "oi"}, {"zqf", "off"}, {"flow", "delta"}, {"rdata", "5min"},
                                           {"pstyle", "slim"}, {"vals", "off"}, {"psize", "s"}, {"bars", "l"},
                                           {"labels", "m"}, {"greeks", "off"}, {"greek", "vanna"},
                                           {"gweight", "oi"}, {"ivlane", "on"}, {"ivmetric", "z"}, {"pulse", "med"}});
  EXPECT_EQ(s.lanes, std::vector<LaneKind>{LaneKind::Oi});
  EXPECT_FALSE(s.zqf_lane);
  EXPECT_EQ(s.flow, FlowMetric::Delta);
  EXPECT_TRUE(s.five_min);
  EXPECT_EQ(s.style, ProfileStyle::Slim);
  EXPECT_FALSE(s.values);
  EXPECT_FLOAT_EQ(s.size, 0.6f);
  EXPECT_FALSE(s.bars_right);
  EXPECT_EQ(s.labels, LabelSide::Middle);
  EXPECT_FALSE(s.greeks_lane);
  EXPECT_EQ(s.greek, GreekKind::Vanna);
  EXPECT_FALSE(s.weight_by_flow);
  EXPECT_TRUE(s.iv_lane);
  EXPECT_EQ(s.iv_metric, IvMetric::MoveZ);
  EXPECT_EQ(s.pulse, "med");
  // Upper case is another word: the fallback holds.
  const LaneSettings u = gex_lanes_params({{"zqf", "OFF"}, {"ivlane", "ON"}, {"pstyle", "Ladder"}, {"pulse", "off"}});
  EXPECT_TRUE(u.zqf_lane);
  EXPECT_FALSE(u.iv_lane);
  EXPECT_EQ(u.style, ProfileStyle::Mirror);
  EXPECT_FALSE(u.pulse.has_value());
}

TEST(GexSettings, LaneList) {
  using K = LaneKind;
  const struct {
    const char* text;
    std::vector<LaneKind> kinds;
  } cases[] = {
      {"", {K::Gex}},
      {" \t ", {K::Gex}},
      {" vol ,gex,gex", {K::Gex, K::Vol}},
      {"vol,dex,cex,vex,oi,gex", {K::Gex, K::Dex, K::Vex, K::Cex, K::Oi, K::Vol}},
      {"GEX,VOL", {}},
      {"none", {}},
      {"zqf,greeks,iv", {}},
      {"oi,,", {K::Oi}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_lane_list(c.text), c.kinds);
  }
}

TEST(GexSettings, LaneSizeFactor) {
  const struct {
    const char* text;
    float size;
  } cases[] = {{"2.9", 2.5f}, {"0.1", 0.4f}, {"L", 1.0f}, {"l", 1.45f}, {"m", 1.0f}, {"nan", 1.0f},
               {"inf", 1.0f}, {"1.25", 1.25f}, {"1.2x", 1.0f}, {"", 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(gex_lanes_params({{"psize", c.text}}).size, c.size);
  }
}

TEST(GexSettings, TimeframeAndHistoryDepth) {
  const struct {
    const char* tf;
    const char* symbol;
    const char* want;
    int64_t secs;
  } tfs[] = {{"D", "ESZ5", "1h", 3600},  {"D", "BTCUSD", "1h", 3600}, {"D", "SPY", "D", 86400},
             {"D", "ZZZQ", "D", 86400}, {"30m", "SPX", "5m", 300},   {"15m", "SPX", "15m", 900},
             {"1m", "SPX", "1m", 60},   {"d", "SPX", "5m", 300}};
  for (const auto& c : tfs) {
    SCOPED_TRACE(std::string(c.tf) + " " + c.symbol);
    const GexChartView v = gex_chart_view_params({{"tf", c.tf}}, c.symbol);
    EXPECT_EQ(v.timeframe, c.want);
    EXPECT_EQ(v.bar_secs, c.secs);
  }
  const struct {
    const char* text;
    uint32_t depth;
  } depths[] = {{"-2", 1}, {"x", 1}, {"", 1}, {"+3", 3}, {"7", 7}, {"4294967296", 1}, {"0", 0}};
  for (const auto& c : depths) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gex_chart_view_params({{"zolder", c.text}}, "SPX").zolder, c.depth);
  }
  EXPECT_EQ(gex_chart_view_params({{"zspan", "40"}}, "SPX").nav.zspan, 40.0f);
}

TEST(GexSettings, OnOffToggleSendsTheOtherState) {
  const OnOffToggle greeks = toggle_on_off_param({}, "greeks", "on");
  EXPECT_TRUE(greeks.is_on);
  const auto* set = std::get_if<PaneMsg::SetParam>(&greeks.message.kind);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->key, "greeks");
  EXPECT_EQ(set->value, "off");
  const OnOffToggle iv = toggle_on_off_param({{"ivlane", "yes"}}, "ivlane", "off");
  EXPECT_FALSE(iv.is_on);
  EXPECT_EQ(std::get<PaneMsg::SetParam>(iv.message.kind).value, "on");
}

}  // namespace
}  // namespace kova::tools::realtime_gex
