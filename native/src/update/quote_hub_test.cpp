#include "native/src/update/quote_hub.h"

#include <gtest/gtest.h>

#include "native/src/market/market_store.h"
#include "native/src/planner/test_tool.h"

namespace kova {
namespace {

const TestTool kSymbolTool{"gamma-levels", "gamma", "Gamma Levels", true};
const TestTool kPlainTool{"news-feed", "news", "News", false};

class QuoteHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = with_market_store([](MarketStore& s) { return std::exchange(s, MarketStore{}); });
  }
  void TearDown() override {
    with_market_store([&](MarketStore& s) { s = saved_; });
  }
  void pane(PaneId id, const TestTool& tool, std::string symbol) {
    PaneState& p = app_.windows[1].panes[id];
    p.tool = ToolRef{&tool};
    p.symbol = std::move(symbol);
  }
  MarketStore saved_;
  App app_;
};

TEST_F(QuoteHubTest, TheDefaultStripIsHeldSortedAndAskedForOnce) {
  const std::vector<WantedFeed> feeds = quotes_hold_sync(app_, 1'000);
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].holder, "market#strip");
  EXPECT_EQ(feeds[0].request.topic, "market:prices");
  EXPECT_EQ(feeds[0].request.channel, "market");
  EXPECT_EQ(feeds[0].request.secs, 3600u);
  EXPECT_EQ(feeds[0].request.args_json, R"({"bars":true,"close":true,"symbols":["BTC","ES","NDX","NQ","SPX"]})");
  EXPECT_EQ(with_market_store([](MarketStore& s) { return s.hold; }),
            (std::vector<std::string>{"BTC", "ES", "NDX", "NQ", "SPX"}));
}

TEST_F(QuoteHubTest, CandidatesFillToFortyAndWatchesExpire) {
  with_market_store([](MarketStore& s) {
    s.strip = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"};
    s.watch["OLD"] = 0;         // 600 s old at 600,000: removed
    s.watch["KEPT"] = 1'000;    // 599 s old: kept
  });
  pane(1, kPlainTool, "NOTHELD");
  pane(2, kSymbolTool, "qqq");
  const std::vector<std::string> held = market_hold_sync(app_, 600'000);
  EXPECT_NE(std::find(held.begin(), held.end(), "QQQ"), held.end());
  EXPECT_NE(std::find(held.begin(), held.end(), "KEPT"), held.end());
  EXPECT_EQ(std::find(held.begin(), held.end(), "NOTHELD"), held.end());
  EXPECT_FALSE(with_market_store([](MarketStore& s) { return s.watch.contains("OLD"); }));

  // 8 strip symbols leave room for 32: the 33rd candidate is dropped.
  app_.windows.clear();
  for (PaneId i = 1; i <= 33; ++i) pane(i, kSymbolTool, "C" + std::to_string(100 + i));
  with_market_store([](MarketStore& s) { s.watch.clear(); });
  const std::vector<std::string> full = market_hold_sync(app_, 600'000);
  ASSERT_EQ(full.size(), 40u);
  EXPECT_TRUE(std::is_sorted(full.begin(), full.end()));
  EXPECT_NE(std::find(full.begin(), full.end(), "C132"), full.end());
  EXPECT_EQ(std::find(full.begin(), full.end(), "C133"), full.end());
}

TEST(QuoteHub, OccSymbolsAndIndexRoots) {
  // 2026-03-20 is day 20,532 since 1970.
  const uint64_t put = (uint64_t{20'532} << 33) | (uint64_t{1} << 32) | 4'500'000u;
  EXPECT_EQ(occ_option_symbol(put, "SPXW"), "SPXW  260320P04500000");
  EXPECT_EQ(occ_option_symbol((uint64_t{20'532} << 33) | 5'000u, "QQQ"), "QQQ   260320C00005000");
  EXPECT_EQ(occ_option_symbol(put, "SPXW").size(), 21u);
  EXPECT_EQ(index_option_root("SPX"), "SPXW");
  EXPECT_EQ(index_option_root("NDX"), "NDXP");
  EXPECT_EQ(index_option_root("RUT"), "RUTW");
  EXPECT_EQ(index_option_root("XSP"), "XSP");
}

}  // namespace
}  // namespace kova
