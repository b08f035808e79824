#include "core/follow/follows.h"

#include <gtest/gtest.h>

#include "core/json/json.h"

namespace kova::follow {
namespace {

boost::json::value follow_doc(std::string_view text) { return *json::parse_strict(text); }

TEST(FollowsRead, ParseFollowsKeepsTextsAndUserFields) {
  EXPECT_EQ(parse_follows(follow_doc(R"({"follows":["ann",{"user":"bob"},{"name":"x"},7,{"user":3}," ann"]})")),
            (std::vector<std::string>{"ann", "bob", " ann"}));
  EXPECT_TRUE(parse_follows(follow_doc(R"({"follows":"ann"})")).empty());
  EXPECT_TRUE(parse_follows(follow_doc("[1]")).empty());
}

TEST(FollowsRead, TradesPathEncodesIdsAndDropsUnsafeOnes) {
  const std::string long_id(65, 'a');
  const std::string max_id(64, 'b');
  struct Case {
    std::vector<std::string> ids;
    std::optional<std::string> users;
  } cases[] = {
      {{"ab", "cd"}, "ab,cd"},
      // Ids keep their identity: reserved characters are encoded, never cut.
      {{"a b", "c/d", "x,y&z=1", "\xc3\xa9"}, "a%20b,c%2Fd,x%2Cy%26z%3D1,%C3%A9"},
      {{"", long_id, "tab\tid", std::string("nul\0id", 6), "del\x7f", max_id}, max_id},
      {{}, std::nullopt},
      {{"", long_id}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.size());
    const std::optional<FollowsRead> r = follows_trades_path(c.ids);
    ASSERT_EQ(r.has_value(), c.users.has_value());
    if (!r) continue;
    EXPECT_EQ(r->path, "/api/trade-portal/overlay/trades?users=" + *c.users + "&status=open&limit=100");
    EXPECT_EQ(r->refresh_secs, 5u);
  }
}

TEST(FollowsRead, TradesPathTakesTheFirstFiftyIds) {
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i) ids.push_back("u" + std::to_string(i));
  const std::optional<FollowsRead> r = follows_trades_path(ids);
  ASSERT_TRUE(r);
  EXPECT_NE(r->path.find("u49&status"), std::string::npos);
  EXPECT_EQ(r->path.find("u50"), std::string::npos);
}

TEST(FollowsRead, FollowedTradesGroupOpenRowsByUserAndStrategy) {
  const auto trades = parse_followed_trades(follow_doc(R"({"trades":[
    {"status":"OPEN","user":"ann","strategyId":"7","strategy":"Put spread","chartSymbol":"SPX","instrument":"option"},
    {"status":"open","user":"ann","strategyId":"7"},
    {"status":"CLOSED","user":"ann","strategyId":"7"},
    {"status":"OPEN","user":"ann","strategyId":"8","chartSymbol":"QQQ"},
    {"status":"OPEN","user":"ann","strategyId":"7","strategy":"later","chartSymbol":"NDX"},
    {"status":"OPEN","user":"bob","id":12},
    {"status":"OPEN","user":"cy"},{"status":"OPEN","user":"cy","strategyId":""}]})"));
  ASSERT_EQ(trades.size(), 4u);
  EXPECT_EQ(trades[0].strategy_id, "7");
  EXPECT_EQ(trades[0].legs.size(), 2u);
  EXPECT_EQ(trades[0].strategy, "Put spread");
  EXPECT_EQ(trades[0].chart_symbol, "SPX");
  EXPECT_EQ(trades[1].strategy_id, "8");
  EXPECT_EQ(trades[2].strategy_id, "12");
  EXPECT_EQ(trades[3].legs.size(), 2u);
  EXPECT_TRUE(parse_followed_trades(follow_doc(R"({"trades":{}})")).empty());
}

FollowedTrade follow_trade(std::string_view legs, std::string instrument = "option") {
  FollowedTrade t;
  t.instrument = std::move(instrument);
  t.chart_symbol = "SPX";
  const boost::json::value doc = follow_doc(legs);
  for (const boost::json::value& v : doc.get_array()) t.legs.push_back(v);
  return t;
}

TEST(FollowsTicket, CopyReducesQuantitiesAndReadsLegs) {
  const auto legs = copy_trade_to_ticket(follow_trade(R"([
    {"chartSymbol":"SPX","qty":2,"strike":5000,"expiry":"2025-01-17T20:00:00Z","action":"SELL","side":"PUT"},
    {"chartSymbol":"SPX","qty":"4","strike":"5010.5","expiry":"2025-01-17","action":"BUY","side":"CALL"}])"));
  ASSERT_TRUE(legs);
  EXPECT_EQ(*legs, (std::vector<TicketLeg>{{"2025-01-17", 5000, 1, false, false}, {"2025-01-17", 5010.5, 2, true, true}}));

  struct QtyCase {
    const char* qty;
    uint32_t with_five;  // the second leg's quantity beside a leg of 5
  } qty_cases[] = {{"10", 2}, {"0", 1}, {"-3", 1}, {"\"x\"", 1}, {"5000", 200}, {"null", 1}};
  for (const QtyCase& c : qty_cases) {
    SCOPED_TRACE(c.qty);
    const auto r = copy_trade_to_ticket(follow_trade(std::string(R"([{"chartSymbol":"SPX","qty":5,"strike":1,"expiry":"2025-01-17"},
      {"chartSymbol":"SPX","qty":)") + c.qty + R"(,"strike":1,"expiry":"2025-01-17"}])"));
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[1].qty, c.with_five);
  }
  const auto single = copy_trade_to_ticket(follow_trade(R"([{"chartSymbol":"SPX","qty":10,"strike":1,"expiry":"2025-01-17"}])"));
  ASSERT_TRUE(single);
  EXPECT_EQ((*single)[0].qty, 1u);
}

TEST(FollowsTicket, CopyRefusesWholeTrades) {
  const std::string ok = R"({"chartSymbol":"SPX","strike":1,"expiry":"2025-01-17"})";
  std::string seven = "[";
  for (int i = 0; i < 7; ++i) seven += (i ? "," : "") + ok;
  seven += "]";
  EXPECT_FALSE(copy_trade_to_ticket(follow_trade("[" + ok + "]", "futures_option")));
  EXPECT_FALSE(copy_trade_to_ticket(follow_trade("[]")));
  EXPECT_FALSE(copy_trade_to_ticket(follow_trade(seven)));
  for (const char* bad : {R"({"chartSymbol":"QQQ","strike":1,"expiry":"2025-01-17"})",
                          R"({"chartSymbol":"SPX","strike":"abc","expiry":"2025-01-17"})",
                          R"({"chartSymbol":"SPX","strike":0,"expiry":"2025-01-17"})",
                          R"({"chartSymbol":"SPX","strike":1,"expiry":"Jan 17"})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(copy_trade_to_ticket(follow_trade("[" + ok + "," + bad + "]")));
  }
}

TEST(FollowsWrite, OnlyTheTwoWritePathsClaimed) {
  EXPECT_TRUE(is_follow_write_path("/api/trade-portal/overlay/follow"));
  EXPECT_TRUE(is_follow_write_path("/api/trade-portal/overlay/unfollow"));
  for (const char* p : {"/api/trade-portal/overlay/follows", "/api/trade-portal/overlay/follow/",
                        "/api/trade-portal/overlay/follow?x=1", "/API/trade-portal/overlay/follow"})
    EXPECT_FALSE(is_follow_write_path(p)) << p;
  EXPECT_EQ(trade_portal_path("//overlay/follows"), kFollowsPath);
}

}  // namespace
}  // namespace kova::follow
