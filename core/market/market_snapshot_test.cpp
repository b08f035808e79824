#include "core/market/market_snapshot.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "testing/fake_clock.h"

namespace kova {
namespace {

std::vector<boost::json::value> snapshot_rows(std::string_view text) {
  const auto doc = *json::parse_strict(text);
  return {doc.get_array().begin(), doc.get_array().end()};
}

TEST(MarketSnapshot, RowsTicksAndBars) {
  testing::FakeClock clock;
  MarketSnapshotStore store(clock);
  const auto message = *json::parse_strict(
      R"({"snapshot":true,"bars":{"SPY":[[1,2,3,4,5],[1,2],"x",[1,2,3,4,"5"]],"QQQ":5}})");
  EXPECT_TRUE(store.apply(snapshot_rows(R"([{"symbol":"SPY","price":500,"t":7,"live":true,"change_basis":"closed",
      "feed_every_ms":600001,"bid":"1"}, {"price":1}, 3])"),
                          message));
  auto s = *store.snapshot("SPY");
  EXPECT_EQ(s.price, 500);
  EXPECT_EQ(s.t, 7);
  EXPECT_TRUE(s.live);
  EXPECT_FALSE(s.delayed);
  EXPECT_TRUE(s.change_basis_closed);
  EXPECT_FALSE(s.bid);
  EXPECT_FALSE(s.feed_every_valid);
  EXPECT_EQ(s.tick, 0);
  EXPECT_EQ(store.bars("SPY").size(), 1u);  // one bar of five finite numbers
  EXPECT_TRUE(store.bars("QQQ").empty());
  store.apply(snapshot_rows(R"([{"symbol":"SPY","price":499.5,"t":1.5}])"), boost::json::value());
  s = *store.snapshot("SPY");
  EXPECT_EQ(s.tick, -1);
  EXPECT_FALSE(s.t);
  EXPECT_FALSE(s.live);  // the row replaces the record whole
  EXPECT_EQ(store.bars("SPY").size(), 1u);  // bars only from snapshot messages
  store.apply(snapshot_rows(R"([{"symbol":"SPY","price":-1}])"), boost::json::value());
  EXPECT_EQ(store.snapshot("SPY")->tick, 0);  // no valid price: no tick
  EXPECT_FALSE(store.apply(snapshot_rows(R"([{"symbol":5}])"), boost::json::value()));
}

}  // namespace
}  // namespace kova
