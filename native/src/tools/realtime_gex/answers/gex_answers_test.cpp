#include "native/src/tools/realtime_gex/answers/gex_answers.h"

#include <gtest/gtest.h>

#include "core/json/json.h"

namespace kova::tools::realtime_gex {
namespace {

boost::json::value answers_doc(std::string_view text) { return *json::parse_strict(text); }

TEST(GexAnswers, PriceBarsReadSortAndDropZeroCloses) {
  const auto bars = collect_price_bars(answers_doc(R"({"bars":[
    {"t":1700000060000,"o":1,"h":2,"l":0.5,"c":"1.5"},
    {"t":1700000000123,"o":1,"h":2,"l":0.5,"c":1},
    {"t":1700000000000,"o":1,"h":2,"l":0.5,"c":0},
    {"t":1700000000999,"o":"x","h":2,"l":0.5,"c":1},
    {"t":1700000000500,"o":3,"h":3,"l":3,"c":3}]})"));
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0], (PriceBar{1'700'000'000, 1, 2, 0.5, 1}));
  EXPECT_EQ(bars[1].open, 3);  // equal times keep the answer's order
  EXPECT_EQ(bars[2], (PriceBar{1'700'000'060, 1, 2, 0.5, 1.5}));
  EXPECT_TRUE(collect_price_bars(answers_doc(R"({"bars":[{"t":1,"o":1,"h":1,"l":1,"c":0}]})")).empty());
}

TEST(GexAnswers, LargestPrintsFilterSideAndCut) {
  std::string rows;
  for (int i = 0; i < 12; ++i)
    rows += (i ? "," : "") + std::string(R"({"DTE":0,"Premium":)") + std::to_string(100 + i) + "}";
  const auto nine = collect_largest_prints(answers_doc("{\"data\":[" + rows + "]}"), false);
  ASSERT_EQ(nine.size(), 9u);
  EXPECT_EQ(nine.front().premium, 111);
  EXPECT_EQ(nine.back().premium, 103);

  const boost::json::value doc = answers_doc(R"({"data":[
    {"DTE":"0","Bid_Ask":"ASK","Option Type":"call","Strike":"5,800","Volume":10,"Premium":2e6,"Expiry Date":"2025-01-17T00:00:00"},
    {"DTE":1,"Bid_Ask":"","Side":"bid","Option Type":"P","Premium":1e6},
    {"Bid_Ask":"mid","Premium":5e5},
    {"DTE":"soon","Premium":4e5}]})");
  const auto zero = collect_largest_prints(doc, true);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].side, "BUY");
  EXPECT_TRUE(zero[0].call);
  EXPECT_EQ(zero[0].strike, 5800);
  EXPECT_EQ(zero[0].expiry, "2025-01-17");
  EXPECT_EQ(zero[0].dte, 0.0);
  const auto all = collect_largest_prints(doc, false);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].side, "SELL");
  EXPECT_FALSE(all[1].call);
  EXPECT_EQ(all[2].side, "MIX");
  EXPECT_EQ(all[3].dte, std::nullopt);
}

TEST(GexAnswers, IvTrackerReadsNumbersAndTheLiveSpikeFlag) {
  const GexIvTracker t = read_iv_tracker(answers_doc(
      R"({"spot":"5800.5","iv":0.18,"iv_rank":"n/a","gex_regime":"Positive","spike_live":1,"net_gex_bn":null})"));
  EXPECT_EQ(t.spot, 5800.5);
  EXPECT_EQ(t.iv, 0.18);
  EXPECT_EQ(t.iv_rank, std::nullopt);
  EXPECT_EQ(t.net_gex_bn, std::nullopt);
  EXPECT_EQ(t.gex_regime, "positive");
  EXPECT_TRUE(t.spike_live);
  for (const char* v : {"true", "0.99", "\"yes\""}) {
    SCOPED_TRACE(v);
    EXPECT_FALSE(read_iv_tracker(answers_doc(std::string(R"({"spike_live":)") + v + "}")).spike_live);
  }
}

TEST(GexAnswers, IvHistoryZipsShortArraysAsAbsent) {
  const auto points =
      zip_iv_history(answers_doc(R"({"t":[100,"x",300,400.9],"iv":[0.1,0.2,"0.3"],"rv_intraday":[0.5]})"));
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].time, 100);
  EXPECT_EQ(points[0].iv, 0.1);
  EXPECT_EQ(points[0].rv_intraday, 0.5);
  EXPECT_EQ(points[1].time, 300);
  EXPECT_EQ(points[1].iv, std::nullopt);  // a text is not a number here
  EXPECT_EQ(points[2].time, 400);
  EXPECT_EQ(points[2].iv, std::nullopt);
  EXPECT_TRUE(zip_iv_history(answers_doc("[]")).empty());
}

TEST(GexAnswers, IvPeaksUseThePeakTimeElseTheStart) {
  const GexIvPeaks p = read_iv_peaks(answers_doc(R"({"events":[
    {"peak_ts":1700000000,"start_ts":1,"peak_iv":"31.5"},
    {"start_ts":1700000100,"peak_iv":20},
    {"peak_iv":20},
    {"peak_ts":"soon","start_ts":1700000200,"peak_iv":20},
    {"peak_ts":1700000300}]})"));
  EXPECT_EQ(p.peaks, (std::vector<IvPeak>{{1'700'000'000'000, 31.5}, {1'700'000'100'000, 20}}));
}

TEST(GexAnswers, NetDriftKeepsTheThreeNewestMoves) {
  const GexNetDrift d = read_net_drift(answers_doc(R"({
    "series":{"t":[1736951400,1736951700],"price":[5800,5801],"net_gex":[1.5]},
    "shifts":[{"t":"2025-01-15T14:31:00Z","level":"gf"},{"t":"2025-01-15T14:35:00Z","level":"cw"},
              {"t":"2025-01-15T14:33:00Z","level":"pw"},{"t":"2025-01-15T14:32:00Z","level":"zg"},
              {"t":"2025-01-15T14:30:00Z","level":"vgf"},{"level":"gf"}]})"));
  EXPECT_EQ(d.moves, (std::vector<std::string>{"09:35 CW moved", "09:33 PW moved", "09:32 ZG moved"}));
  ASSERT_EQ(d.price.size(), 2u);
  EXPECT_EQ(d.price[1].t_ms, 1736951700000.0);
  EXPECT_EQ(d.net_gex.size(), 1u);
  EXPECT_TRUE(read_net_drift(answers_doc(R"({"series":5})")).price.empty());
}

}  // namespace
}  // namespace kova::tools::realtime_gex
