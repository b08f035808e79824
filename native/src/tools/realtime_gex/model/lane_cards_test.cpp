#include "native/src/tools/realtime_gex/model/lane_cards.h"

#include <gtest/gtest.h>

#include "native/src/tools/realtime_gex/lanes/lane_text.h"

namespace kova::tools::realtime_gex {
namespace {

TEST(GexLaneCards, LevelBuilderOrderAndRows) {
  LaneSettings s;
  s.zqf_lane = false;
  s.lanes = {LaneKind::Gex, LaneKind::Oi};
  const auto empty = gex_lane_headers(s, {}, std::nullopt);
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[0].title, "Greeks");
  EXPECT_EQ(empty[0].note, "needs this symbol's own option chain");
  EXPECT_EQ(empty[1].title, "Net GEX");
  EXPECT_EQ(empty[1].subtitle, "platform levels");
  EXPECT_TRUE(empty[1].rows.empty());
  EXPECT_EQ(empty[2].title, "OI");

  const GexLevelRow rows[] = {{5000, 0, 0, 0, 10, 20, 0, 0, 0}, {5010, 0, 3, -1, 0, 0, 0, 0, 0}};
  StrikeLane flow;
  flow.title = "SPXW Net $";
  flow.kind = LaneKind::Zqf;
  s.iv_lane = true;
  s.lanes = {LaneKind::Gex, LaneKind::Oi, LaneKind::Dex, LaneKind::Iv};
  const auto cards = gex_lane_headers(s, rows, flow);
  ASSERT_EQ(cards.size(), 7u);
  EXPECT_EQ(cards[0].title, "SPXW Net $");
  EXPECT_EQ(cards[2].title, "IV / RV");
  EXPECT_EQ(cards[3].rows, (std::vector<StrikeLaneRow>{{5010, 3, -1}}));  // zero GEX strike left out
  EXPECT_TRUE(cards[3].money);
  EXPECT_EQ(cards[4].rows, (std::vector<StrikeLaneRow>{{5000, 10, 20}}));
  EXPECT_TRUE(cards[4].gross);
  EXPECT_EQ(cards[5].title, "Net DEX");
  EXPECT_EQ(cards[5].note, "not in this source's levels");
  EXPECT_EQ(lane_summary_line(cards[5]), "NET —");
  EXPECT_EQ(cards[6].title, "IV / RV");
  EXPECT_EQ(cards[6].iv_mode, 0);
}

TEST(GexLaneCards, SummaryLines) {
  StrikeLane gex;
  gex.money = true;
  gex.rows = {{5000, 250'000, -1'500'000}};
  StrikeLane oi;
  oi.gross = true;
  oi.rows = {{5000, 1000, 400}, {5010, 2000, 600}};
  StrikeLane iv;
  iv.iv_mode = 1;
  iv.rows = {{5000, 1.32, 0}, {5010, 0.851, 0}, {5020, NAN, 0}};
  StrikeLane gap = iv;
  gap.iv_mode = 3;
  StrikeLane empty_gross;
  empty_gross.gross = true;
  StrikeLane empty_iv;
  empty_iv.iv_mode = 2;
  const struct {
    const StrikeLane& lane;
    const char* text;
  } cases[] = {
      {gex, "NET -$1.25M"},
      {oi, "C 3K · P 1K · NET +2K"},
      {iv, "0.85× … 1.32×"},
      {gap, "+0.9σ … +1.3σ"},
      {empty_gross, "C — · P — · NET —"},
      {empty_iv, "—"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lane_summary_line(c.lane), c.text);
  }
}

TEST(GexLaneCards, CompactAndSignedValues) {
  const struct {
    double x;
    LanePlus plus;
    const char* text;
  } cases[] = {
      {1'234'567, LanePlus::omit, "1.23M"}, {999'600, LanePlus::omit, "1M"},
      {999.4, LanePlus::omit, "999"},       {-45'600, LanePlus::omit, "-45.6K"},
      {2.5e12, LanePlus::show, "+2.5T"},    {0, LanePlus::show, "0"},
      {999'500'000, LanePlus::omit, "1B"},  {0.4, LanePlus::omit, "0"},
      {NAN, LanePlus::omit, ""},            {1500, LanePlus::omit, "1.5K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lane_value_compact(c.x, c.plus), c.text);
  }
  EXPECT_EQ(lane_value_signed(1'200'000, "$"), "+$1.2M");
  EXPECT_EQ(lane_value_signed(-45'600, "$"), "-$45.6K");
  EXPECT_EQ(lane_value_signed(0, "$"), "$0");
  EXPECT_EQ(lane_value_signed(NAN, "$"), "$");
}

}  // namespace
}  // namespace kova::tools::realtime_gex
