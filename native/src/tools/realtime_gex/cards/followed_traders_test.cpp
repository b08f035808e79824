#include "native/src/tools/realtime_gex/cards/followed_traders.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/json/json.h"
#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"

namespace kova::tools::realtime_gex {
namespace {

using testing_support::PaneDriver;

FollowedTradeRow option_trade(std::string user) {
  return {std::move(user), "Bull call", "SPX", "option", std::nullopt, {{"2026-12-18", 6000, 2, true, true}}};
}

TEST(FollowedTraders, FollowBodiesAndTraderOrder) {
  const PaneMsg m = follow_request_body("desk \"one\"", kUnfollowPath);
  const auto& w = std::get<PaneMsg::Write>(m.kind);
  EXPECT_EQ(w.key, "follow");
  EXPECT_EQ(w.path, "/api/trade-portal/overlay/unfollow");
  EXPECT_EQ(w.body, R"({"lead":"desk \"one\""})");

  std::string json = R"({"available":[7,{"user":"zed","state":"approved","kind":"persona"},{"kind":"desk"})";
  for (int i = 0; i < 18; ++i) json += fmt::format(R"(,{{"user":"p{:02}","kind":"{}"}})", i, i % 2 ? "persona" : "bot");
  json += R"(,{"user":"ann","state":"pending","kind":"desk"}]})";
  const std::vector<AvailableTrader> traders = available_traders(*json::parse_strict(json));
  ASSERT_EQ(traders.size(), 21u);
  EXPECT_EQ(traders[0].user, "") << "desk first, by user; missing texts are empty";
  EXPECT_EQ(traders[1].user, "ann");
  EXPECT_EQ(traders[2].user, "p01");
  EXPECT_EQ(traders[11].user, "zed");
  EXPECT_EQ(traders[12].kind, "bot");
  EXPECT_TRUE(available_traders(*json::parse_strict("[]")).empty());
}

TEST(FollowedTraders, CopyOnlyPrefillsSafeOptionTrades) {
  const OpenPaneRequest ok = *copy_trade_request(option_trade("a"));
  EXPECT_EQ(ok.tool_id, "trade-ticket");
  EXPECT_EQ(ok.symbol, "SPX") << "a third-Friday expiry opens the monthly root";
  EXPECT_EQ(ok.params[0], (std::pair<std::string, std::string>{"legs", "BUY:C:6000:2026-12-18:2"}));
  EXPECT_EQ(ok.params[1], (std::pair<std::string, std::string>{"src", "copy"}));
  struct Case {
    const char* why;
    std::function<void(FollowedTradeRow&)> change;
  };
  const Case refused[] = {
      {"not an option", [](FollowedTradeRow& t) { t.instrument = "stock"; }},
      {"no legs", [](FollowedTradeRow& t) { t.legs.clear(); }},
      {"symbol with a path character", [](FollowedTradeRow& t) { t.chart_symbol = "SPX&x=1"; }},
      {"zero contracts", [](FollowedTradeRow& t) { t.legs[0].qty = 0; }},
      {"over 10,000 contracts", [](FollowedTradeRow& t) { t.legs[0].qty = 10'001; }},
      {"no strike", [](FollowedTradeRow& t) { t.legs[0].strike = 0; }},
      {"expiry not a date", [](FollowedTradeRow& t) { t.legs[0].expiry = "soon"; }},
  };
  for (const Case& c : refused) {
    FollowedTradeRow t = option_trade("a");
    c.change(t);
    EXPECT_FALSE(copy_trade_request(t)) << c.why;
  }
  FollowedTradeRow big = option_trade("a");
  big.legs[0].qty = 10'000;
  EXPECT_TRUE(copy_trade_request(big));
}

TEST(FollowedTraders, PanelRowsButtonsAndNote) {
  FollowedTradersInputs in;
  for (int i = 0; i < 45; ++i) in.trades.push_back(option_trade(fmt::format("u{:02}", i)));
  in.trades[0].instrument = "future";
  in.trades[0].line_label = "ES long 6010";
  for (int i = 0; i < 20; ++i)
    in.traders.push_back({fmt::format("t{:02}", i), i == 0 ? "approved" : i == 1 ? "pending" : "", "desk"});
  in.follow_note = "Request sent";
  PaneDriver d(followed_traders_card(in), {320, 3000});
  const std::vector<std::string> texts = d.strings();
  EXPECT_TRUE(d.text("45 open"));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Copy"), 40);
  EXPECT_TRUE(d.text("ES long 6010"));
  EXPECT_TRUE(d.text("Bull call SPX"));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Follow"), 10) << "12 trader rows";
  EXPECT_FALSE(d.text("t12"));
  EXPECT_TRUE(d.text("Request sent"));
  EXPECT_TRUE(d.click_text("Copy").empty()) << "the first trade is no option: its Copy is disabled";

  const std::vector<PaneMsg> sent = d.click_text("Unfollow");
  ASSERT_EQ(sent.size(), 1u);
  const auto& w = std::get<PaneMsg::Write>(sent[0].kind);
  EXPECT_EQ(w.path, kUnfollowPath);
  EXPECT_EQ(w.body, R"({"lead":"t00"})");
  const std::vector<PaneMsg> withdraw = d.click_text("Withdraw");
  ASSERT_EQ(withdraw.size(), 1u);
  EXPECT_EQ(std::get<PaneMsg::Write>(withdraw[0].kind).body, R"({"lead":"t01"})");

  FollowedTradersInputs none;
  none.lang = Lang::ar;
  PaneDriver a(followed_traders_card(none), {320, 400});
  EXPECT_TRUE(a.text("لا توجد صفقات مفتوحة لمن تتابعهم."));
}

}  // namespace
}  // namespace kova::tools::realtime_gex
