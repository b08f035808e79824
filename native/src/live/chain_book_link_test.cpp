// The connection's chain-book rows reach the runtime's chain book: the
// greeks boards' mailbox it was given takes each parsed quote, a row that
// does not parse is dropped.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/greeks/contract_quotes.h"
#include "core/greeks/greeks_board.h"
#include "core/json/json.h"
#include "core/live/event_sink.h"
#include "core/live/live_loop.h"
#include "native/src/live/live_runtime.h"

namespace kova {
namespace {

TEST(LiveRuntimeChainBook, QuoteRowsReachTheGreeksMailbox) {
  live::ChannelEventSink events;
  LiveRuntimeOptions o;
  o.gateway = *gateway_url_setting("wss://127.0.0.1:9/api/live/stream").value();
  o.events = &events;
  const auto mailbox = std::make_shared<ChainQuoteMailbox>();
  o.chain_quotes = mailbox;
  o.connect = [](const live::WsConnectOptions&)
      -> tl::expected<std::unique_ptr<live::WsConnection>, live::WsConnectFailure> {
    return tl::unexpected(live::WsConnectFailure{});
  };
  auto rt = LiveRuntime::start(std::move(o));
  ASSERT_TRUE(rt->loop().quote_rows);
  const boost::json::array rows{
      json::parse_strict(R"({"root":"QQQ","expiry":"2026-03-20","strike":500,"type":"C","bid":1.5,"ask":1.7,)"
                         R"("t":10,"as_of":20})")
          .value(),
      json::parse_strict(R"({"root":"QQQ","expiry":"20260320","strike":1,"bid":1,"ask":1,"t":1,"as_of":1})")
          .value()};
  rt->loop().quote_rows(rows);
  const auto held = mailbox->take("QQQ");
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held.begin()->second.bid, 1.5);
  EXPECT_EQ(held.begin()->second.time_ms, 20);
}

}  // namespace
}  // namespace kova
