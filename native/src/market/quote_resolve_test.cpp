#include "native/src/market/quote_resolve.h"

#include <gtest/gtest.h>

#include "native/src/market/market_store.h"

namespace kova {
namespace {

// Tuesday 2026-03-10 11:00 New York (15:00 UTC).
constexpr int64_t kResolveNow = 1'773'154'800'000;

struct QuoteStoreFixture : ::testing::Test {
  std::shared_ptr<MarketStore> market_ = make_market_store();
};

TEST_F(QuoteStoreFixture, ResolvesFromTheStoreAndRemembersTheSource) {
  QuoteSnapshot snap;
  snap.price = 5000;
  snap.t = kResolveNow - 2500;
  snap.source = "options feed";
  snap.live = true;
  market_->with([&](MarketStoreState& m) { m.records["SPX"] = snap; });
  QuoteContext ctx;
  ctx.market = market_;
  ctx.now_ms = [] { return kResolveNow; };
  ctx.stream_running = [] { return true; };
  // 2.5 s old: stale without a live feed record, live with one.
  auto first = resolve_and_record_quote("spx", ctx);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->state, 1);
  market_->with([](MarketStoreState& m) { m.price_changes["SPX"] = {"feed", 0}; });
  EXPECT_EQ(resolve_symbol_quote("$SPX", ctx)->state, 0);
  EXPECT_FALSE(resolve_symbol_quote("NOPE", ctx));
  // Without a market store nothing is recorded or found.
  ctx.market = nullptr;
  EXPECT_FALSE(resolve_and_record_quote("SPX", ctx));
}

TEST_F(QuoteStoreFixture, BrokerFirstOnlyWithoutALiveStream) {
  market_->with([](MarketStoreState& m) { m.prefer_broker = true; });
  ManualClock wall(kResolveNow * 1000);
  QuoteContext ctx;
  ctx.market = market_;
  ctx.wall = &wall;
  ctx.now_ms = [] { return kResolveNow; };
  ctx.broker = [](std::string_view) {
    return std::optional<std::pair<BrokerQuote, std::optional<std::string>>>(
        {BrokerQuote{10.5, std::nullopt, std::nullopt, kResolveNow - 2000}, "linked"});
  };
  auto q = resolve_symbol_quote("AAPL", ctx);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->source, "broker");
  EXPECT_EQ(q->state, 0);
  EXPECT_EQ(q->link_status, "linked");
  ctx.live_stream_recent = [] { return true; };
  EXPECT_FALSE(resolve_symbol_quote("AAPL", ctx)) << "the platform sources decide";
}

}  // namespace
}  // namespace kova
