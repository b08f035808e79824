#include "native/src/tools/trade_links/trade_links.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/client/client_fixture.h"
#include "native/src/client/platform_client.h"
#include "native/src/client/trade_portal.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::trade_links {
namespace {

boost::json::value doc(std::string_view text) { return *json::parse_strict(text); }

TradeLinksModel links_of(std::string_view text) {
  auto parsed = parse_execution_links(doc(text));
  EXPECT_TRUE(std::holds_alternative<TradeLinksModel>(parsed));
  return std::holds_alternative<TradeLinksModel>(parsed) ? std::get<TradeLinksModel>(parsed)
                                                         : TradeLinksModel{};
}

TradeLink one_link(std::string_view connection) {
  TradeLinksModel m = links_of(R"({"connections":[)" + std::string(connection) + "]}");
  EXPECT_EQ(m.links.size(), 1u);
  return m.links.empty() ? TradeLink{} : m.links[0];
}

TEST(TradeLinksParse, RefusalAndEmptyAnswers) {
  EXPECT_EQ(std::get<std::string>(
                parse_execution_links(doc(R"({"authenticated":false,"connections":[{}]})"))),
            kPortalRefused);
  for (std::string_view empty : {R"({"authenticated":true})", R"({"connections":{}})", "[]", "null",
                                 R"({"authenticated":"false"})"}) {
    SCOPED_TRACE(std::string(empty));
    EXPECT_TRUE(links_of(empty).links.empty());
  }
  // An element that is not an object is a link with every field empty.
  const TradeLinksModel m = links_of(R"({"connections":[7,{"label":"A"}]})");
  ASSERT_EQ(m.links.size(), 2u);
  EXPECT_EQ(m.links[0].label, "");
  EXPECT_FALSE(m.links[0].size);
  EXPECT_EQ(m.links[1].label, "A");
}

TEST(TradeLinksParse, LinkFields) {
  const TradeLink l = one_link(
      R"({"label":"IB","provider_label":"Broker","kind":"account","enabled":true,
          "routes":{"stocks":true,"options":false,"publish_opens":true,"x":1},
          "fields":{"_account_type":"paper","contract_size":"10"}})");
  EXPECT_EQ(l.label, "IB");
  EXPECT_EQ(l.provider_label, "Broker");
  EXPECT_TRUE(l.enabled);
  EXPECT_EQ(l.routes, (std::vector<std::string>{"publish_opens", "stocks"}));
  EXPECT_EQ(l.account_type, "paper");
  EXPECT_EQ(l.size, 10.0);

  EXPECT_FALSE(one_link(R"({"enabled":"true"})").enabled);
  const std::pair<std::string_view, std::optional<double>> sizes[] = {
      {R"({"fields":{"contract_size":"x","divisor":4}})", 4.0},
      {R"({"fields":{"contract_size":null}})", std::nullopt},
      {R"({"fields":{"contract_size":2.5,"divisor":4}})", 2.5},
      {R"({"fields":{"divisor":" 3 "}})", 3.0},
      {R"({"fields":{"divisor":"inf"}})", std::nullopt},
  };
  for (const auto& [connection, want] : sizes) {
    SCOPED_TRACE(std::string(connection));
    EXPECT_EQ(one_link(connection).size, want);
  }
}

TEST(TradeLinksParse, LastTestAndLastOrder) {
  const std::string detail =
      std::string(150, 'd') + std::string(10, 'e') + "\u00e9" + std::string(140, 'z');
  const TradeLink l = one_link(R"({"last_test":{"at":"2026-03-02T14:30:00Z","ok":true,"detail":")" +
                               detail + R"("},"last_publish":{"ok":1},"last_order":{"ok":false}})");
  ASSERT_TRUE(l.last_test);
  EXPECT_TRUE(l.last_test->ok);
  EXPECT_EQ(l.last_test->detail, std::string(150, 'd') + std::string(10, 'e'));  // 160 characters
  ASSERT_TRUE(l.last_order);  // last_order wins over last_publish
  EXPECT_FALSE(l.last_order->ok);
  const TradeLink p = one_link(R"({"last_publish":{"at":"x","ok":true},"last_test":"no"})");
  EXPECT_FALSE(p.last_test);
  EXPECT_EQ(p.last_order, (LinkCheck{"x", true, ""}));
  EXPECT_EQ(parse_link_check(nullptr), std::nullopt);
  // 160 characters, not bytes: an accented letter counts once.
  const boost::json::value accented =
      doc(R"({"detail":")" + std::string(159, 'a') + "\u00e9\u00e9\"}");
  EXPECT_EQ(parse_link_check(&accented)->detail, std::string(159, 'a') + "\u00e9");
}

TEST(TradeLinksView, CardTexts) {
  TradeLink l;
  l.enabled = true;
  l.routes = {"options", "publish_closes", "zz"};
  EXPECT_EQ(copying_text(l, false), "on for options, closes, zz");
  EXPECT_EQ(copying_text(l, true), "مفعّل لـ الخيارات, الإغلاق, zz");
  l.routes.clear();
  EXPECT_EQ(copying_text(l, false), "off");
  l.enabled = false;
  l.routes = {"stocks"};
  EXPECT_EQ(copying_text(l, false), "off");

  const std::pair<std::pair<std::string, std::string>, std::string_view> badges[] = {
      {{"signals", "live"}, "signals"},
      {{"account", "live"}, "REAL MONEY"},
      {{"account", "paper"}, "PAPER account"},
      {{"account", ""}, "REAL MONEY? (not confirmed paper)"},
  };
  for (const auto& [kind_type, text] : badges) {
    l.kind = kind_type.first;
    l.account_type = kind_type.second;
    EXPECT_EQ(link_badge(l, false).text, text);
  }

  EXPECT_EQ(check_line("Last test", {"2026-03-02T14:30:00Z", true, ""}, "passed", "failed", false),
            "Last test Mon 2 Mar 09:30 · passed");
  EXPECT_EQ(check_line("Last order", {"soon", false, "rejected"}, "sent", "not sent", false),
            "Last order – · not sent · rejected");
}

// The tool end to end: the registry serves it, its read goes to the trade
// portal, the answer is parsed into the cache, and the view and the agent
// summary read it back.
class TradeLinksPaneTest : public client::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    client::set_current_member(std::string("acc.ess.tok"));
    fakes().portal_exchanges("u1", "s1");
  }
  void TearDown() override {
    client::set_current_member(std::nullopt);
    ClientFixture::TearDown();
  }
};

TEST_F(TradeLinksPaneTest, ReadParseViewAndAgentSummary) {
  const std::optional<ToolRef> tool = tool_by_id("trade-links");
  ASSERT_TRUE(tool);
  EXPECT_EQ((*tool)->title(Lang::en), "Execution links");
  const PaneParams params;
  const ReadParams rp{"", &params, Lang::en};
  ASSERT_EQ((*tool)->reads(rp), (std::vector<ReadRequest>{{"/api/trade-portal/connectors", 30}}));

  fakes().portal().route(
      "GET", "/api/connectors",
      testing::Reply::json(200,
                           R"({"connections":[{"label":"Signals","kind":"signals","enabled":true,
        "routes":{"publish_opens":true}},{"label":"IB","kind":"account","fields":{"_account_type":"live"}}]})"));
  // What the planner's platform road does with the read.
  const auto fetch_and_parse = [&]() -> ParsedAnswer {
    client::JsonResult body = client::platform_fetch("acc.ess.tok", "/api/trade-portal/connectors");
    if (!body) return body.error().text;
    return (*tool)->parse_answer(ReadRequest{"/api/trade-portal/connectors", 30}, **body);
  };
  ParsedAnswer answer = fetch_and_parse();
  ASSERT_TRUE(std::holds_alternative<PaneModel>(answer)) << std::get<std::string>(answer);

  ResponseCache cache;
  const ViewCtx empty_ctx{"trade-links", &cache, &params, "", nullptr, Lang::en};
  EXPECT_FALSE((*tool)->agent_read(empty_ctx)) << "nothing before the answer";
  cache[ReadKey{"trade-links", "/api/trade-portal/connectors"}].model = std::get<PaneModel>(answer);
  const ViewCtx ctx{"trade-links", &cache, &params, "", nullptr, Lang::en};
  const std::optional<boost::json::value> summary = (*tool)->agent_read(ctx);
  ASSERT_TRUE(summary);
  EXPECT_EQ(
      json::write(*summary),
      R"j({"links":[{"account":"signals","copies":["publish_opens"],"enabled":true,"kind":"signals","name":"Signals"},)j"
      R"j({"account":"real money (or not confirmed)","copies":[],"enabled":false,"kind":"account","name":"IB"}],)j"
      R"j("note":"Agent orders are never copied or published, whatever these links say."})j");

  // The view lays out in a pane (two cards in a scroll area under the title).
  ui::Renderer r;
  ui::UserInterface<PaneMsg> pane({600, 400});
  pane.rebuild((*tool)->view(ctx), r);
  ASSERT_EQ(pane.layout().children.size(), 2u);

  // A refused sign-in is the read's failure text.
  fakes().portal().route("GET", "/api/connectors",
                         testing::Reply::json(200, R"({"authenticated":false})"));
  client::portal_answer_cache_clear();
  EXPECT_EQ(std::get<std::string>(fetch_and_parse()), kPortalRefused);
}

}  // namespace
}  // namespace kova::tools::trade_links
