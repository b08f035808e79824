#include "native/src/tools/realtime_gex/panels/followed_trades.h"

#include <gtest/gtest.h>

#include "core/json/json.h"

namespace kova::tools::realtime_gex {
namespace {

follow::FollowedTrade marks_trade(std::string symbol, std::string instrument, std::string_view legs,
                                  std::string user = "ann") {
  follow::FollowedTrade t;
  t.user = std::move(user);
  t.chart_symbol = std::move(symbol);
  t.instrument = std::move(instrument);
  const boost::json::value doc = *json::parse_strict(legs);
  for (const boost::json::value& v : doc.get_array()) t.legs.push_back(v);
  return t;
}

TEST(GexFollowedTrades, SymbolKeys) {
  EXPECT_EQ(trade_symbol_key(" cboe:spx "), "SPXW");
  EXPECT_EQ(trade_symbol_key("ndxp"), "NDXP");
  EXPECT_EQ(trade_symbol_key("NYSE:SPY"), "SPY");
}

TEST(GexFollowedTrades, MarksTextsAndFilters) {
  const std::vector<follow::FollowedTrade> trades = {
      marks_trade("NDX", "Option", R"([{"strike":20000,"action":"sell","side":"PUT","qty":-2,"pnl":999.999,"entryTimeMs":300}])"),
      marks_trade("NDXP", "option", R"([{"strike":"20100.5","qty":1,"entryTimeMs":500,"pnl":600,"copiedFrom":7},
                                          {"strike":20200,"action":"SELL","entryTimeMs":100,"pnl":400}])", ""),
      marks_trade("NDX", "option", R"([{"strike":0,"level":20000}])"),
      marks_trade("NDX", "option", R"([{"level":20300,"pnl":-56.78}])"),
      marks_trade("QQQ", "option", R"([{"strike":500}])"),
      marks_trade("NDX", "option", R"([7])"),
  };
  const std::vector<FollowedTradeMark> marks = followed_trade_marks(trades, "ndxp");
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0].text, "SELL NDX 20000P \u00d72 \u00b7 +$1000.00");
  EXPECT_EQ(marks[0].label, "ann: " + marks[0].text);
  EXPECT_EQ(marks[0].entry_ms, 300);
  EXPECT_EQ(marks[0].colour, ui::Color::rgb8(38, 166, 154));
  EXPECT_EQ(marks[1].text,
            "Strategy NDXP +1 20100.5C / \u22121 20200C \u00b7 +$1,000 \u00b7 \u21b3 copy of 7");
  EXPECT_EQ(marks[1].label, marks[1].text);
  EXPECT_EQ(marks[1].entry_ms, 100);
  EXPECT_TRUE(marks[1].is_copy);
  EXPECT_EQ(marks[2].entry_ms, std::nullopt);
  EXPECT_EQ(marks[2].text, "BUY NDX 20300C \u00d71 \u00b7 \u2212$56.78");
  EXPECT_EQ(marks[2].colour, ui::Color::rgb8(239, 83, 80));
  EXPECT_EQ(trade_line_of(marks[1]), (TradeLine{100, marks[1].label, 20100.5, marks[1].colour, true, true}));

  const auto shares = std::vector{marks_trade("spy ", "spot", R"([{"entryPrice":580.25,"side":"SHORT","qty":100}])"),
                                  marks_trade("NYSE:SPY", "spot", R"([{"entryPrice":580}])")};
  const auto share_marks = followed_trade_marks(shares, "SPY");
  ASSERT_EQ(share_marks.size(), 1u);
  EXPECT_EQ(share_marks[0].text, "SELL SPY \u00d7100 @ 580.25 \u00b7 P&L \u2014");
  EXPECT_FALSE(share_marks[0].is_buy);
  EXPECT_EQ(share_marks[0].colour, ui::Color::rgb8(149, 152, 161));
}

TEST(GexFollowedTrades, KeepsTheFifteenNewest) {
  std::vector<follow::FollowedTrade> trades;
  trades.push_back(marks_trade("SPX", "option", R"([{"strike":5000}])"));
  for (int i = 0; i < 16; ++i)
    trades.push_back(marks_trade("SPX", "option", R"([{"strike":5000,"entryTimeMs":)" + std::to_string(1000 + i) + "}]"));
  const auto marks = followed_trade_marks(trades, "SPX");
  ASSERT_EQ(marks.size(), 15u);
  EXPECT_EQ(marks.front().entry_ms, 1015);
  EXPECT_EQ(marks.back().entry_ms, 1001);
}

}  // namespace
}  // namespace kova::tools::realtime_gex
