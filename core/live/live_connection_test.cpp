#include "core/live/live_connection.h"

#include <gtest/gtest.h>

#include "testing/fake_clock.h"
#include "testing/fake_gateway.h"

namespace kova::live {
namespace {

using namespace std::chrono_literals;

LiveControl token(std::string t) {
  LiveControl c{LiveControl::Kind::token};
  c.token = std::move(t);
  return c;
}

LiveControl want(std::string id) {
  LiveControl c{LiveControl::Kind::want};
  c.id = id;
  c.text = R"({"ch":"tape","formats":["bin1","json"],"id":")" + id + R"(","op":"sub"})";
  return c;
}

struct BackoffRig {
  testing::TestCa ca = *testing::TestCa::create();
  testing::FakeGateway gw = *testing::FakeGateway::start(
      ca.server().identity, std::make_shared<const testing::SyntheticDay>(), {.auto_play = false});
  testing::FakeClock clock;
  ChannelEventSink sink;
  std::optional<LiveLink> link;
  uint64_t attempts = 0;

  BackoffRig() {
    LiveConnectionConfig cfg;
    cfg.url = *parse_wss_url(gw.url());
    cfg.ca_file = ca.ca_file().string();
    cfg.clock = &clock;
    cfg.events = &sink;
    link.emplace(*LiveLink::spawn(std::move(cfg)));
  }
  ~BackoffRig() {
    link.reset();
    clock.release_all();
  }
  // The next attempt's outcome.
  LiveOutcome next() {
    ++attempts;
    EXPECT_TRUE(link->wait_for_attempts(attempts, 20s)) << "attempt " << attempts;
    return link->outcome();
  }
  std::vector<uint8_t> states() {
    std::vector<uint8_t> out;
    while (auto e = sink.channel().try_receive())
      if (e->kind == CoreEventKind::connection) out.push_back(e->state);
    return out;
  }
};

TEST(LiveConnection, BackOffSeriesAgainstTheGateway) {
  BackoffRig rig;
  rig.gw.refuse_upgrades(503);
  rig.link->send(token("t-secret-1"));
  EXPECT_FALSE(rig.link->wait_for_attempts(1, 200ms));  // nothing wanted yet: no attempt
  rig.link->send(want("c1"));
  for (int64_t expected : {1'000, 2'000, 5'000, 10'000, 30'000, 30'000}) {
    LiveOutcome o = rig.next();
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.code, 503);
    EXPECT_EQ(o.wait_ms, expected);
    rig.clock.advance_ms(expected);
  }
  // The token travels only in the Authorization header.
  auto ups = rig.gw.server().upgrade_requests();
  ASSERT_FALSE(ups.empty());
  EXPECT_EQ(ups[0].header("Authorization"), std::string("Bearer t-secret-1"));
  EXPECT_EQ(ups[0].header("User-Agent"), std::string("Kova-Terminal/0.12.6"));
  EXPECT_EQ(ups[0].target.find("secret"), std::string::npos);

  // A connection that lived 21 s and was closed with 4408 waits 1 s.
  rig.gw.accept_upgrades();
  ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
  EXPECT_EQ(rig.gw.requests()[0].op, "sub");
  EXPECT_EQ(rig.gw.requests()[0].id, "c1");
  rig.clock.advance_ms(21'000);
  rig.gw.close(4408);
  LiveOutcome closed = rig.next();
  EXPECT_EQ(closed.kind, 0);
  EXPECT_EQ(closed.code, 4408);
  EXPECT_EQ(closed.wait_ms, 1'000);

  struct Refusal {
    int status;
    int64_t wait;
  };
  rig.clock.advance_ms(1'000);
  for (Refusal r : {Refusal{404, 300'000}, Refusal{429, 30'000}}) {
    rig.gw.refuse_upgrades(r.status);
    LiveOutcome o = rig.next();
    EXPECT_EQ(o.code, r.status);
    EXPECT_EQ(o.wait_ms, r.wait);
    rig.clock.advance_ms(r.wait);
  }
  rig.gw.accept_upgrades();
  ASSERT_TRUE(rig.gw.wait_for_requests(2, 20s));
  rig.gw.close(4429);
  LiveOutcome busy = rig.next();
  EXPECT_EQ(busy.code, 4429);
  EXPECT_EQ(busy.wait_ms, 30'000);
}

TEST(LiveConnection, RefusedTokenWaitsForAnother) {
  BackoffRig rig;
  rig.gw.refuse_upgrades(401);
  rig.link->send(want("c1"));
  rig.link->send(token("old"));
  LiveOutcome o = rig.next();
  EXPECT_EQ(o.code, 401);
  EXPECT_EQ(o.wait_ms, -1);
  rig.clock.advance_ms(3'600'000);
  rig.link->send(token("old"));
  EXPECT_FALSE(rig.link->wait_for_attempts(2, 300ms));  // the same token: no attempt
  rig.gw.accept_upgrades();
  rig.link->send(token("new"));  // a different token: at once
  ASSERT_TRUE(rig.gw.wait_for_requests(1, 20s));
  auto states = rig.states();
  EXPECT_NE(std::find(states.begin(), states.end(), 3), states.end());
  EXPECT_EQ(states.back(), 2);
  // A close with 4401 refuses the new token as well.
  rig.gw.close(4401);
  LiveOutcome closed = rig.next();
  EXPECT_EQ(closed.code, 4401);
  EXPECT_EQ(closed.wait_ms, -1);
}

TEST(LiveConnection, RulesAndSettings) {
  EXPECT_EQ(reconnect_wait_ms(0), 1'000);
  EXPECT_EQ(reconnect_wait_ms(9), 30'000);
  LiveOutcome o;
  o.kind = 1;
  o.code = 200;
  EXPECT_EQ(wait_after_outcome(o, 1), 300'000);
  o.code = 503;
  EXPECT_EQ(wait_after_outcome(o, 3), 5'000);
  o.kind = 3;
  EXPECT_EQ(wait_after_outcome(o, 0), 0);

  EXPECT_TRUE(parse_gateway_url("wss://gw.example:8443/api/live/stream"));
  EXPECT_EQ(parse_gateway_url("wss://gw.example/api/live/stream")->port, 443);
  for (const char* bad : {"ws://gw.example/api/live/stream", "wss://u:p@gw.example/api/live/stream",
                          "wss://gw.example/other", "nonsense"})
    EXPECT_FALSE(parse_gateway_url(bad)) << bad;
  EXPECT_TRUE(header_has_control("abc\r\nX: y"));
  EXPECT_TRUE(header_has_control(std::string("a\x7f")));
  EXPECT_FALSE(header_has_control("a\tb"));

  // A token with a control character never reaches the wire.
  WsConnectOptions opts;
  opts.url = *parse_wss_url("wss://127.0.0.1:1/api/live/stream");
  opts.token = "abc\nInjected: 1";
  auto r = ws_connect(opts);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, 2);
  EXPECT_EQ(r.error().text.find("abc"), std::string::npos);
}

TEST(LiveConnection, VerifiesTheGatewayCertificate) {
  auto ca = *testing::TestCa::create();
  auto gw = *testing::FakeGateway::start(ca.server().identity, nullptr, {.auto_play = false});
  WsConnectOptions opts;
  opts.url = *parse_wss_url(gw.url());
  opts.token = "t";
  // Without the test authority the chain does not verify.
  auto untrusted = ws_connect(opts);
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind, 2);
  // With it, but under a name the certificate does not carry.
  opts.ca_file = ca.ca_file().string();
  auto other = *ca.issue_server({.hosts = {"other.example"}, .common_name = "other.example"}, "other");
  auto gw2 = *testing::FakeGateway::start(other.identity, nullptr, {.auto_play = false});
  opts.url = *parse_wss_url(gw2.url());
  EXPECT_FALSE(ws_connect(opts));
  opts.url = *parse_wss_url(gw.url());
  auto ok = ws_connect(opts);
  ASSERT_TRUE(ok) << ok.error().text;
  auto hello = (*ok)->read_for(5s);
  EXPECT_EQ(hello.kind, WsRead::Kind::text);
  EXPECT_NE(hello.data.find("\"hello\""), std::string::npos);
}

}  // namespace
}  // namespace kova::live
