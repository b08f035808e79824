#include "native/src/market/market_feed.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/market/market_store.h"

namespace kova {
namespace {

boost::json::object market_feed_object(std::string_view text) {
  return json::parse_strict(text)->as_object();
}

// A snapshot message's rows and bars land under the canonical tickers; rows
// without a symbol and bars that are not five finite numbers are left out.
TEST(MarketFeed, RowsAndMinuteBarsIntoTheStore) {
  MarketStore store;
  const boost::json::object message = market_feed_object(
      R"({"snapshot":true,"bars":{"spxw":[[1773066600000,6000,6010,5990,6005],[1,2,3],[5,"x",1,1,1]]}})");
  const boost::json::array rows = market_feed_object(R"({"rows":[
      {"symbol":"spx","price":6005.5,"bid":6005,"ask":6006,"t":1773066660000,"source":"options feed",
       "live":true,"market_state":"closed","change_basis":"closed","feed_every_ms":1000},
      {"price":1},
      7,
      {"symbol":"ES","price":-3,"feed_every_ms":900000}]})")["rows"].as_array();
  EXPECT_TRUE(market_rows_into_store(store, rows, message));
  store.with([](MarketStoreState& m) {
    ASSERT_TRUE(m.records.contains("SPX"));
    const QuoteSnapshot& spx = m.records.at("SPX");
    EXPECT_EQ(spx.price, 6005.5);
    EXPECT_EQ(spx.t, 1773066660000);
    EXPECT_EQ(spx.source, "options feed");
    EXPECT_TRUE(spx.live);
    EXPECT_TRUE(spx.market_closed);
    EXPECT_EQ(spx.change_basis, "closed");
    EXPECT_EQ(spx.feed_every_ms, 1000);
    const QuoteSnapshot& es = m.records.at("ES");
    EXPECT_FALSE(es.price);  // a price at or below zero is none
    EXPECT_EQ(es.feed_every_ms, 0);  // beyond ten minutes
    ASSERT_EQ(m.bars.at("SPX").size(), 1u);
    EXPECT_EQ(m.bars.at("SPX")[0][4], 6005);
  });
  // Bars alone change no record.
  EXPECT_FALSE(market_rows_into_store(store, boost::json::array{}, message));
}

}  // namespace
}  // namespace kova
