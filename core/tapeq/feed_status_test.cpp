#include "core/tapeq/feed_status.h"

#include <gtest/gtest.h>

#include "core/live/live_command.h"
#include "core/local/local_answer.h"
#include "core/tapeq/tapeq_test_util.h"

namespace kova::tapeq {
namespace {

using namespace testing;

struct FeedStatusRig {
  TapeFixture f;
  tape::TapeHandle handle;

  FeedStatusRig() {
    std::vector<PlainPrint> prints;
    const char* names[] = {"SPY", "QQQ", "AAPL", "SPXW", "TSLA", "NVDA", "AMD", "IWM", "META", "MSFT"};
    for (uint32_t i = 0; i < 400; ++i)
      prints.push_back(plain_print(names[i % 10], 34'200'000'000 + i * 1'000'000,
                                   tape::make_contract_key(kDay + 1, i % 2, 95'000 + 1'000 * (i % 5)),
                                   1 + i % 10, 10'000 + 100 * (i % 10), i % 3));
    f.add(prints);
    handle.started = true;
    handle.store = std::shared_ptr<tape::TapeStore>(f.ctx->store);
    handle.queue = std::make_shared<tape::TapeQueue>();
    handle.queue->lost_count = 3;
  }
};

std::vector<std::string> feed_ticker_names(const FeedStatusAnswer& a) {
  std::vector<std::string> out;
  for (const auto& t : a.tickers) out.push_back(t.ticker);
  return out;
}

TEST(FeedStatus, RootNames) {
  EXPECT_EQ(feed_status_root("SPX"), "SPXW");
  EXPECT_EQ(feed_status_root("NDX"), "NDXP");
  EXPECT_EQ(feed_status_root("RUT"), "RUTW");
  EXPECT_EQ(feed_status_root("SPXW"), "SPXW");
  EXPECT_EQ(feed_status_root("spx"), "spx");
  EXPECT_EQ(feed_status_root(""), "");
}

TEST(FeedStatus, NotStartedTapeGivesOnlyLiveFigures) {
  live::StreamState state;
  state.hello_seen = true;
  state.limits_held = true;
  state.limits.wildcard_min_premium = 25'000;
  state.core_streams["c1"];
  state.core_streams["c2"];
  const FeedLiveFigures live = feed_live_figures(state, {"SPY"}, false);
  EXPECT_EQ(live.wanted, std::vector<std::string>{"SPY"});
  state.limits_held = false;
  EXPECT_EQ(feed_live_figures(state, {}, false).wildcard_min_premium, 0);
  const auto a = feed_status_answer(live, tape::TapeHandle{}, "SPX");
  EXPECT_FALSE(a.tape_ready);
  EXPECT_EQ(a.wildcard_min_premium, 25'000);
  EXPECT_EQ(a.core_streams, 2u);
  EXPECT_EQ(a.root, "SPXW");
  EXPECT_FALSE(a.coverage_24h);
  EXPECT_FALSE(a.reference);
  EXPECT_TRUE(a.tickers.empty());
  EXPECT_EQ(a.tape.prints_held, 0u);
}

TEST(FeedStatus, ReplayReadsLiveFlagsTrueAndNoWildcardPremium) {
  FeedStatusRig rig;
  FeedLiveFigures live;
  live.limits_held = true;
  live.wildcard_min_premium = 50'000;
  live.replay_active = true;
  const auto a = feed_status_answer(live, rig.handle, "");
  EXPECT_TRUE(a.hello_seen && a.limits_held && a.full_tape);
  EXPECT_EQ(a.wildcard_min_premium, 0);
  EXPECT_TRUE(a.tape_ready);
  EXPECT_EQ(a.lost_count, 3u);
  EXPECT_EQ(a.tape.prints_held, 400u);
}

TEST(FeedStatus, NoSymbolGivesWantedThenBusiestWithoutReference) {
  FeedStatusRig rig;
  FeedLiveFigures live;
  live.wanted = {"MSFT", "ZZZ"};  // MSFT is the busiest
  const auto a = feed_status_answer(live, rig.handle, "");
  EXPECT_FALSE(a.reference);
  ASSERT_TRUE(a.coverage_24h);
  const auto names = feed_ticker_names(a);
  ASSERT_EQ(names.size(), 2u + 7u);  // the 8 busiest, MSFT already listed
  EXPECT_EQ(names[0], "MSFT");
  EXPECT_EQ(names[1], "ZZZ");
  EXPECT_TRUE(a.tickers[0].wanted);
  EXPECT_FALSE(a.tickers[2].wanted);
  EXPECT_EQ(a.tickers[0].count, 40u);
  EXPECT_GT(a.tickers[0].premium, 0);
  EXPECT_EQ(a.tickers[1].count, 0u);
}

TEST(FeedStatus, RootGoesFirstAndPushesTheLastWantedOut) {
  FeedStatusRig rig;
  FeedLiveFigures live;
  for (int i = 0; i < 14; ++i) live.wanted.push_back("W" + std::to_string(i));
  auto a = feed_status_answer(live, rig.handle, "SPX");
  auto names = feed_ticker_names(a);
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names.front(), "SPXW");
  EXPECT_EQ(names.back(), "W12");
  EXPECT_FALSE(a.tickers.front().wanted);
  ASSERT_TRUE(a.reference);
  // A wanted root stays where it is.
  live.wanted = {"SPY", "SPXW"};
  a = feed_status_answer(live, rig.handle, "SPXW");
  names = feed_ticker_names(a);
  EXPECT_EQ(names[0], "SPY");
  EXPECT_EQ(names[1], "SPXW");
}

TEST(FeedStatus, EightNewestEventsNewestFirst) {
  FeedStatusRig rig;
  const auto before = tape::tape_events_since(rig.f.store(), 0);
  for (uint64_t i = 1; i <= 12; ++i) tape::log_tape_event(rig.f.store(), tape::MemoryTrimmedEvent{i});
  const auto a = feed_status_answer({}, rig.handle, "");
  ASSERT_EQ(a.events.size(), 8u);
  EXPECT_EQ(std::get<tape::MemoryTrimmedEvent>(a.events[0].data).rows, 12u);
  EXPECT_EQ(std::get<tape::MemoryTrimmedEvent>(a.events[7].data).rows, 5u);
  EXPECT_GT(a.events[0].seq, a.events[1].seq);
}

TEST(FeedStatus, AnswersThroughTheDeviceTable) {
  FeedStatusRig rig;
  local::LocalAnswerer answerer;
  EXPECT_EQ(answerer.answer("core:status").error, local::kUnknownRequest);
  register_feed_status_kind(answerer, [] { return FeedLiveFigures{}; }, [&rig] { return rig.handle; });
  const auto a = answerer.answer("core:status?symbol=SPX");
  ASSERT_TRUE(a.get<FeedStatusAnswer>()) << a.error;
  EXPECT_EQ(a.get<FeedStatusAnswer>()->root, "SPXW");
  EXPECT_TRUE(a.get<FeedStatusAnswer>()->tape_ready);
}

}  // namespace
}  // namespace kova::tapeq
