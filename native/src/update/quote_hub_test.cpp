#include "native/src/update/quote_hub.h"

#include <gtest/gtest.h>

#include "core/chain/chain_wants.h"
#include "core/live/live_command.h"

#include "native/src/market/market_store.h"
#include "core/levels/device_levels_state.h"
#include "native/src/update/live_feeds.h"
#include "native/src/update/services.h"
#include "native/src/planner/test_tool.h"

namespace kova {
namespace {

const TestTool kSymbolTool{"gamma-levels", "gamma", "Gamma Levels", true};
const TestTool kPlainTool{"news-feed", "news", "News", false};

class QuoteHubTest : public ::testing::Test {
 protected:
  void pane(PaneId id, const TestTool& tool, std::string symbol) {
    PaneState& p = app_.windows[1].panes[id];
    p.tool = ToolRef{&tool};
    p.symbol = std::move(symbol);
  }
  std::shared_ptr<MarketStore> market_ = make_market_store();
  App app_;
};

TEST_F(QuoteHubTest, TheDefaultStripIsHeldSortedAndAskedForOnce) {
  QuoteHubSources src;
  src.market = market_;
  const std::vector<WantedFeed> feeds = quotes_hold_sync(app_, 1'000, src);
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].holder, "market#strip");
  EXPECT_EQ(feeds[0].request.topic, "market:prices");
  EXPECT_EQ(feeds[0].request.channel, "market");
  EXPECT_EQ(feeds[0].request.secs, 3600u);
  EXPECT_EQ(feeds[0].request.args_json, R"({"bars":true,"close":true,"symbols":["BTC","ES","NDX","NQ","SPX"]})");
  EXPECT_EQ(market_->with([](MarketStoreState& s) { return s.hold; }),
            (std::vector<std::string>{"BTC", "ES", "NDX", "NQ", "SPX"}));
}

TEST_F(QuoteHubTest, CandidatesFillToFortyAndWatchesExpire) {
  market_->with([](MarketStoreState& s) {
    s.strip = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"};
    s.watch["OLD"] = 0;         // 600 s old at 600,000: removed
    s.watch["KEPT"] = 1'000;    // 599 s old: kept
  });
  pane(1, kPlainTool, "NOTHELD");
  pane(2, kSymbolTool, "qqq");
  const std::vector<std::string> held = market_hold_sync(*market_, app_, 600'000);
  EXPECT_NE(std::find(held.begin(), held.end(), "QQQ"), held.end());
  EXPECT_NE(std::find(held.begin(), held.end(), "KEPT"), held.end());
  EXPECT_EQ(std::find(held.begin(), held.end(), "NOTHELD"), held.end());
  EXPECT_FALSE(market_->with([](MarketStoreState& s) { return s.watch.contains("OLD"); }));

  // 8 strip symbols leave room for 32: the 33rd candidate is dropped.
  app_.windows.clear();
  for (PaneId i = 1; i <= 33; ++i) pane(i, kSymbolTool, "C" + std::to_string(100 + i));
  market_->with([](MarketStoreState& s) { s.watch.clear(); });
  const std::vector<std::string> full = market_hold_sync(*market_, app_, 600'000);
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


std::vector<std::string> holders_of(const std::vector<WantedFeed>& feeds) {
  std::vector<std::string> out;
  for (const WantedFeed& f : feeds) out.push_back(f.holder);
  return out;
}

TEST(QuoteHolds, TheSixNewestChainAsksAndContractAsksFillUpToSix) {
  constexpr int64_t s = 1'000'000'000;
  QuoteHubSources src;
  src.now_ns = 100 * s;
  for (int i = 0; i < 7; ++i) src.chain_asks.push_back(QuoteAsk{"C" + std::to_string(i), (90 + i) * s});
  src.chain_asks.push_back(QuoteAsk{"OLD", 85 * s});  // 15 s old: gone
  src.contract_asks.push_back(QuoteAsk{"AAA", 99 * s});
  auto [q, held] = quote_holds(src);
  EXPECT_EQ(q, (std::vector<std::string>{"C1", "C2", "C3", "C4", "C5", "C6"}));
  EXPECT_TRUE(held.empty());

  src.chain_asks.resize(5);  // C0..C4
  src.contract_asks.push_back(QuoteAsk{"BBB", 120 * s});  // later than now: fresh
  std::tie(q, held) = quote_holds(src);
  EXPECT_EQ(q, (std::vector<std::string>{"AAA", "C0", "C1", "C2", "C3", "C4"}));

  // Held contracts: newest ask first, keys ascending, 40 at most, the index root.
  src.chain_asks.clear();
  src.contract_asks = {QuoteAsk{"SPX", 99 * s}, QuoteAsk{"QQQ", 98 * s}};
  const uint64_t day = uint64_t{20'532} << 33;
  for (uint64_t k = 0; k < 30; ++k) src.wanted_contracts.emplace_back("QQQ", day | (400'000 + k * 1000));
  for (uint64_t k = 30; k > 0; --k) src.wanted_contracts.emplace_back("SPX", day | (1ull << 32) | (5'000'000 + k));
  std::tie(q, held) = quote_holds(src);
  EXPECT_EQ(q, (std::vector<std::string>{"QQQ", "SPX"}));
  ASSERT_EQ(held.size(), 40u);
  EXPECT_EQ(held[0], "SPXW  260320P05000001");
  EXPECT_EQ(held[29], "SPXW  260320P05000030");
  EXPECT_EQ(held[30], "QQQ   260320C00400000");
  EXPECT_EQ(held[39], "QQQ   260320C00409000");

  src.contract_asks.clear();
  std::tie(q, held) = quote_holds(src);
  EXPECT_TRUE(q.empty() && held.empty());
}

TEST_F(QuoteHubTest, APassListsEachHolderInOrder) {
  constexpr int64_t s = 1'000'000'000;
  pane(1, kSymbolTool, "SPX");
  QuoteHubSources src;
  src.market = market_;
  src.now_ns = 10 * s;
  src.chain_asks = {QuoteAsk{"SPX", 9 * s}};
  src.alert_feeds = {LiveFeedRequest{"local:alerts", 0, "tape", "{}"}};
  live::StreamStateRecord stream;
  stream.state.limits_held = true;
  stream.state.limits.full_tape = true;
  src.feeds.stream = &stream;
  src.feeds.tape_feed_ready = true;
  // A pane reading the greeks of SPX hands SPXW to the tape feeds; XSP stays XSP.
  src.pane_reads = [](const App& app) {
    const ToolRef tool = *app.windows.at(1).panes.at(1).tool;
    return std::vector<PlannedRead>{PlannedRead{tool, "core:greeks?symbol=SPX", 1},
                                    PlannedRead{tool, "core:greeks?symbol=XSP", 1}};
  };
  QuoteHubState state;
  std::vector<WantedFeed> feeds = quotes_hold_sync(app_, 1'000, src, &state);
  EXPECT_EQ(holders_of(feeds),
            (std::vector<std::string>{"alerts#engine", "market#strip", "greeks#quotes", "feed#core"}));
  EXPECT_EQ(feeds[2].request.args_json,
            R"({"expiries":12,"strikes":400,"symbols":["SPX"],"tape":false})");
  // The held list: the pane reads' symbols, then the US-session strip symbols.
  EXPECT_EQ(state.feeds.held, (std::vector<std::string>{"SPXW", "XSP"}));
  feeds = quotes_hold_sync(app_, 1'000, src, &state);
  EXPECT_EQ(state.feeds.held, (std::vector<std::string>{"SPXW", "XSP", "NDXP"}));

  // The alert engine's feeds go only while the tape has not started.
  src.tape_started = true;
  stream.state.limits.full_tape = false;
  feeds = quotes_hold_sync(app_, 1'000, src, &state);
  EXPECT_EQ(holders_of(feeds), (std::vector<std::string>{"market#strip", "greeks#quotes", "feed#core", "feed#core"}));
  EXPECT_NE(feeds[1].request.args_json.find(R"("tape":true)"), std::string::npos);
}

TEST_F(QuoteHubTest, LevelGroupSymbolsAddTheirUnderlyingsOnTheNextPass) {
  market_->with([](MarketStoreState& s) { s.strip = {"BTC"}; });
  DeviceLevelsStore levels;
  want_level_group_symbol(levels, "ES");
  want_level_group_symbol(levels, "ES");
  market_hold_sync(*market_, app_, 0, take_level_group_symbols(levels));  // the pass that moves it in
  const std::vector<std::string> held = market_hold_sync(*market_, app_, 0, take_level_group_symbols(levels));
  EXPECT_NE(std::find(held.begin(), held.end(), "SPX"), held.end());
  EXPECT_TRUE(take_level_group_symbols(levels).empty());
}

// The chain wants' asks reach the "greeks#quotes" subscription
// through the hooks the boot installs: fresh for 15 s on the record's own
// clock, newest six kept.
TEST_F(QuoteHubTest, ChainAsksOfTheWantsHoldTheirQuotes) {
  ManualClock asks_clock(1'767'225'600'000'000, 500'000'000'000);  // far from the hub's own clock
  auto wants = std::make_shared<ChainWants>(asks_clock);
  Services services;
  services.market->with([](MarketStoreState& s) { s.strip.clear(); });
  std::vector<std::string> sent;
  services.session.live_command = [&](const LiveCommand& c) {
    for (const SubChange& ch : c.changes)
      sent.push_back(ch.kind == SubChange::Kind::unsubscribe ? "-" + ch.id : ch.params);
  };
  install_chain_ask_hooks(services.hub, wants);
  install_live_feeds(services);
  const auto pass = [&] {
    sent.clear();
    services.reads.sync_quotes_and_live(app_);
    return sent;
  };
  EXPECT_TRUE(pass().empty());  // nothing asked yet

  for (const char* t : {"SPX", "QQQ", "A1", "A2", "A3", "A4"}) {
    wants->mark(t, false);
    asks_clock.advance_ms(1'000);
  }
  wants->mark("NVDA", false);  // the seventh: SPX, the oldest, is left out
  std::vector<std::string> got = pass();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find(R"("symbols":["A1","A2","A3","A4","NVDA","QQQ"])"), std::string::npos) << got[0];

  asks_clock.advance_ms(9'000);  // QQQ is 14 s old
  EXPECT_TRUE(pass().empty());
  asks_clock.advance_ms(1'000);  // QQQ 15 s old: dropped
  got = pass();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].front(), '-');
  EXPECT_NE(got[1].find(R"("symbols":["A1","A2","A3","A4","NVDA"])"), std::string::npos) << got[1];
}

}  // namespace
}  // namespace kova
