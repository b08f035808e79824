#include "native/src/client/platform_client.h"

#include <boost/json.hpp>

#include <thread>

#include "core/json/json.h"
#include "native/src/client/client_fixture.h"

namespace kova::client {
namespace {

using kova::testing::Reply;

std::string text_of(const JsonResult& r) { return r ? json::write(**r) : r.error().text; }

class PlatformClientTest : public ClientFixture {};

TEST_F(PlatformClientTest, SendsTheFixedHeadersAndReadsJson) {
  fakes().data_api().route("GET", "/api/levels", Reply::json(200, R"({"ok":true})"));
  JsonResult r = platform_fetch("tok.en.x", "/api/levels?symbol=SPX");
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(json::write(**r), R"({"ok":true})");
  auto req = fakes().data_api().last_request();
  EXPECT_EQ(req.target, "/api/levels?symbol=SPX");
  EXPECT_EQ(req.header("User-Agent"), "Kova-Terminal/0.12.6");
  EXPECT_EQ(req.header("Accept"), "application/json");
  EXPECT_EQ(req.header("Authorization"), "Bearer tok.en.x");
}

TEST_F(PlatformClientTest, StatusesBecomeTheirTexts) {
  auto& api = fakes().data_api();
  api.route("GET", "/api/s202", Reply::json(202, R"({"ok":true})"));
  api.route("GET", "/api/s500", Reply::json(500, R"({"error":"","message":"not this"})"));
  api.route("GET", "/api/s404", Reply::text(404, "<html>gone</html>", "text/html"));
  api.route("GET", "/api/s401", Reply::json(401, R"({"error":"expired"})"));
  api.route("GET", "/api/s429", Reply::json(429, "{}"));
  api.route("GET", "/api/s418", Reply::json(418, R"({"message":"short and stout"})"));
  api.route("GET", "/api/s200bad", Reply::text(200, "not json"));
  api.route("GET", "/api/s302bad", Reply::text(302, "moved"));
  api.route("GET", "/api/closed", Reply::close_connection());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/api/s202", "Warming up, one moment."},
      {"/api/s500", "The server answered 500."},
      {"/api/s404", "The server answered 404."},
      {"/api/s401", "401"},
      {"/api/s429", "Too many requests, retrying shortly."},
      {"/api/s418", "short and stout"},
      {"/api/s200bad", "The server sent an unreadable answer."},
      {"/api/s302bad", "The server sent an unreadable answer."},
      {"/api/closed", "No connection to the platform."},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    JsonResult r = platform_fetch("t", path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, want);
  }
  Result<StatusAndBody> raw = platform_request("t", "/api/s404");
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().text, "The server answered 404 with an unreadable body.");
  Result<StatusAndBody> raw500 = platform_request("t", "/api/s500");
  ASSERT_TRUE(raw500);
  EXPECT_EQ(raw500->status, 500);
}

TEST_F(PlatformClientTest, ClosedPortIsNoConnection) {
  const std::string base = fakes().data_api_base();
  fakes().data_api().stop();
  JsonResult r = platform_fetch("t", "/api/x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "No connection to the platform.");
  auto bytes = platform_get_bytes("t", "/api/x", 10);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().status, 0);
  EXPECT_EQ(bytes.error().text, "No connection to the platform.");
}

TEST_F(PlatformClientTest, UnsafePathsAreRefusedBeforeAnyRequest) {
  for (std::string_view path :
       {"//127.0.0.1:1/x", "api/x", "/a b", "/a#b", "/a\\b", "/a\tb", "/a\nb", "", "@evil/x"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(platform_fetch("secret", path));
    EXPECT_FALSE(platform_request("secret", path));
    EXPECT_FALSE(platform_get_bytes("secret", path, 10));
  }
  EXPECT_EQ(fakes().data_api().request_count(), 0u);
}

TEST_F(PlatformClientTest, TokensCannotAddHeaders) {
  fakes().data_api().route("GET", "/api/x", Reply::json(200, "{}"));
  JsonResult r = platform_fetch("tok\r\nX-Evil: 1", "/api/x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "No connection to the platform.");
  EXPECT_EQ(fakes().data_api().request_count(), 0u);
}

TEST_F(PlatformClientTest, ErrorTextFromJsonStopsAtTheFirstString) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {R"({"error":"a","message":"b"})", "a"},
      {R"({"error":7,"message":"b"})", "b"},
      {R"({"error":"","message":"b"})", std::nullopt},
      {R"({"detail":"d"})", "d"},
      {R"(["error"])", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& [body, want] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(error_text_from_json(*json::parse_strict(body)), want);
  }
}

TEST_F(PlatformClientTest, ByteDownloadKeepsItsLimit) {
  auto& api = fakes().data_api();
  api.route("GET", "/ten", Reply::text(200, "0123456789", "application/octet-stream"));
  api.route("GET", "/eleven", Reply::text(200, "0123456789A", "application/octet-stream"));
  api.route("GET", "/big", Reply::text(200, std::string(1 << 20, 'x'), "application/octet-stream"));
  api.route("GET", "/gone", Reply::json(410, "{}"));
  auto ten = platform_get_bytes("t", "/ten", 10);
  ASSERT_TRUE(ten) << ten.error().text;
  EXPECT_EQ(*ten, "0123456789");
  EXPECT_FALSE(fakes().data_api().last_request().header("Accept"));
  EXPECT_EQ(fakes().data_api().last_request().header("Authorization"), "Bearer t");
  ASSERT_TRUE(platform_get_bytes("t", "/ten", 10));
  const auto reqs = fakes().data_api().requests();
  EXPECT_EQ(reqs[1].connection, reqs[0].connection);  // downloads reuse their connection
  for (const char* path : {"/eleven", "/big"}) {
    auto over = platform_get_bytes("t", path, 10);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().status, 0);
    EXPECT_EQ(over.error().text, "The answer was larger than expected.");
  }
  auto gone = platform_get_bytes("t", "/gone", 10);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().status, 410);
  EXPECT_EQ(gone.error().text, "The server answered 410.");
}

TEST_F(PlatformClientTest, ByteDownloadCutShortIsReported) {
  fakes().data_api().route(
      "GET", "/cut",
      Reply::raw_bytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a few bytes"));
  auto cut = platform_get_bytes("t", "/cut", 1000);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().status, 0);
  EXPECT_EQ(cut.error().text, "The download was cut off.");
}

TEST_F(PlatformClientTest, RedirectsNeverCarryTheTokenAndNeverLeaveHttps) {
  auto& api = fakes().data_api();
  api.route("GET", "/api/same", Reply::empty(302).with_header("Location", "/api/landed"));
  api.route("GET", "/api/landed", Reply::json(200, R"({"here":1})"));
  api.route("GET", "/api/away",
            Reply::empty(307).with_header("Location", fakes().portal().url("/elsewhere")));
  fakes().portal().route("GET", "/elsewhere", Reply::json(200, R"({"there":1})"));

  ASSERT_TRUE(platform_fetch("secret", "/api/same"));
  EXPECT_FALSE(api.last_request().header("Authorization"));
  ASSERT_TRUE(platform_fetch("secret", "/api/away"));
  EXPECT_EQ(fakes().portal().last_request().target, "/elsewhere");
  EXPECT_FALSE(fakes().portal().last_request().header("Authorization"));

  auto plain = kova::testing::HttpServer::start({.transport = kova::testing::Transport::plain});
  ASSERT_TRUE(plain);
  plain->route("GET", "/x", Reply::json(200, "{}"));
  api.route("GET", "/api/downgrade", Reply::empty(301).with_header("Location", plain->url("/x")));
  JsonResult down = platform_fetch("secret", "/api/downgrade");
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error().text, "No connection to the platform.");
  EXPECT_EQ(plain->request_count(), 0u);

  api.route("GET", "/api/loop", Reply::empty(302).with_header("Location", "/api/loop"));
  JsonResult loop = platform_fetch("secret", "/api/loop");
  ASSERT_FALSE(loop);
  EXPECT_EQ(loop.error().text, "No connection to the platform.");
  EXPECT_EQ(api.requests().back().target, "/api/loop");
}

TEST_F(PlatformClientTest, CookieStaysWithItsOrigin) {
  auto& api = fakes().data_api();
  api.route("GET", "/a", Reply::empty(302).with_header("Location", "/b"));
  api.route("GET", "/b", Reply::empty(302).with_header("Location", fakes().portal().url("/c")));
  fakes().portal().route("GET", "/c", Reply::json(200, "{}"));
  HttpCall call;
  call.url = api.url("/a");
  call.headers = {{"Cookie", "s=1"}, {"Authorization", "Bearer x"}};
  HttpResult r = http_perform(call);
  ASSERT_TRUE(r) << r.error().message;
  auto reqs = api.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].header("Cookie"), "s=1");
  EXPECT_FALSE(reqs[1].header("Authorization"));
  EXPECT_FALSE(fakes().portal().last_request().header("Cookie"));
}

TEST_F(PlatformClientTest, UnknownAuthorityIsRefused) {
  set_http_ca_file("");
  fakes().data_api().route("GET", "/api/x", Reply::json(200, "{}"));
  JsonResult r = platform_fetch("t", "/api/x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "No connection to the platform.");
  EXPECT_EQ(fakes().data_api().request_count(), 0u);
}

TEST_F(PlatformClientTest, AgentPathsAreCheckedBeforeTheTokenGoesOut) {
  for (std::string_view path : {"/news/feed", "/api/../auth/logout", "/api/a//b", "/api/x@evil.test/y",
                                "/api/x#frag", "/api/a b", "/api/%2e%2e/auth", "/api/a%2fb", "/api/a%5cb",
                                "/api/a\x01b", "/apix"}) {
    SCOPED_TRACE(path);
    JsonResult r = member_get(std::string("member.tok.en"), path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, kNotAPlatformPath);
  }
  EXPECT_EQ(fakes().data_api().request_count(), 0u);
}

TEST_F(PlatformClientTest, MemberGetUsesTheGivenToken) {
  JsonResult out = member_get(std::nullopt, "/api/news/feed");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text, "the member is not signed in");
  EXPECT_EQ(fakes().data_api().request_count(), 0u);

  fakes().data_api().route("GET", "/api/news/feed", Reply::json(401, "{}"));
  JsonResult refused = member_get(std::string("pub.lished.tok"), "/api/news/feed");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "the session was not accepted");
  EXPECT_EQ(fakes().data_api().last_request().header("Authorization"), "Bearer pub.lished.tok");
}

// ---- crypto workspace ----

TEST_F(PlatformClientTest, CryptoReadOpensOneSessionAndSendsItsCookie) {
  fakes().crypto_launches("abc");
  fakes().crypto().route("GET", "/api/book", Reply::json(200, R"({"b":1})"));
  JsonResult r = platform_fetch("tok", "/api/crypto-app/book?x=1");
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(text_of(r), R"({"b":1})");
  auto launch = fakes().data_api().last_request();
  EXPECT_EQ(launch.method, "POST");
  EXPECT_EQ(launch.body, "{}");
  EXPECT_EQ(launch.header("Authorization"), "Bearer tok");
  EXPECT_EQ(launch.header("Content-Type"), "application/json");
  auto reqs = fakes().crypto().requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_FALSE(reqs[0].header("Authorization"));
  EXPECT_FALSE(reqs[0].header("Accept"));
  EXPECT_EQ(reqs[1].target, "/api/book?x=1");
  EXPECT_EQ(reqs[1].header("Cookie"), "ws=abc");
  EXPECT_FALSE(reqs[1].header("Authorization"));
  ASSERT_TRUE(platform_fetch("tok", "/api/crypto-app/book"));
  EXPECT_EQ(fakes().data_api().request_count(), 1u);  // the cookie is kept
}

TEST_F(PlatformClientTest, CryptoLaunchChecks) {
  auto& api = fakes().data_api();
  auto other = kova::testing::HttpServer::start({.identity = fakes().ca().server().identity});
  ASSERT_TRUE(other);
  struct Case {
    Reply launch;
    Reply open;
    std::string want;
  };
  const std::string ws = fakes().crypto_base();
  const std::vector<Case> cases = {
      {Reply::json(200, "{\"launch_url\":\"" + other->url("/kova/launch?t=1") + "\"}"),
       Reply::empty(200), "The crypto workspace sent an unexpected answer."},
      {Reply::json(200, "{\"launch_url\":\"" + ws + "/other?t=1\"}"), Reply::empty(200),
       "The crypto workspace sent an unexpected answer."},
      {Reply::json(200, "{\"launch_url\":\"" + ws + ".evil/kova/launch?t\"}"), Reply::empty(200),
       "The crypto workspace sent an unexpected answer."},
      {Reply::json(200, R"({"nothing":1})"), Reply::empty(200),
       "The crypto workspace sent an unexpected answer."},
      {Reply::text(200, "nope"), Reply::empty(200),
       "The crypto workspace sent an unreadable answer."},
      {Reply::json(401, "{}"), Reply::empty(200), "401"},
      {Reply::json(429, "{}"), Reply::empty(200), "Too many requests, retrying shortly."},
      {Reply::json(503, "{}"), Reply::empty(200),
       "The crypto workspace cannot be reached right now."},
      {Reply::json(200, "{\"launch_url\":\"" + ws + "/kova/launch?t=1\"}"),
       Reply::empty(200)
           .with_header("Set-Cookie", "novalue; Path=/")
           .with_header("Set-Cookie", "big=" + std::string(400, 'x')),
       "The crypto workspace did not open a session."},
      {Reply::json(200, "{\"launch_url\":\"" + ws + "/kova/launch?t=1\"}"),
       Reply::close_connection(), "No connection to the crypto workspace."},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    crypto_session_cookie_clear();
    api.route("POST", "/api/crypto/launch", cases[i].launch);
    fakes().crypto().route("GET", "/kova/launch", cases[i].open);
    JsonResult r = platform_fetch("tok", "/api/crypto-app/x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, cases[i].want);
    EXPECT_FALSE(crypto_session_cookie());
  }
  EXPECT_EQ(other->request_count(), 0u);
}

TEST_F(PlatformClientTest, CryptoRefusedTwiceRelaunchesOnceThenFails) {
  fakes().crypto_launches("abc");
  fakes().crypto().route("GET", "/api/x", Reply::json(401, "{}"));
  JsonResult r = platform_fetch("tok", "/api/crypto-app/x");
  ASSERT_FALSE(r);
  EXPECT_EQ(fakes().data_api().request_count(), 2u);
  EXPECT_FALSE(crypto_session_cookie());
  fakes().crypto().route("GET", "/api/y", Reply::json(418, R"({"detail":"tea"})"));
  JsonResult y = platform_fetch("tok", "/api/crypto-app/y");
  ASSERT_FALSE(y);
  EXPECT_EQ(y.error().text, "tea");
}

// ---- trade portal road ----

constexpr std::string_view kPortalToken = "acc.ess.tok";

class PortalTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    fakes().portal_exchanges("u1", "s1");
  }
};

TEST_F(PortalTest, ExchangesTheTokenForCookies) {
  fakes().portal().route("GET", "/api/orders", Reply::json(200, R"({"orders":[]})"));
  JsonResult r = platform_fetch(kPortalToken, "/api/trade-portal/orders?x=1");
  ASSERT_TRUE(r) << r.error().text;
  auto reqs = fakes().portal().requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/sso/exchange");
  EXPECT_EQ(reqs[0].body, R"({"token":"acc.ess.tok"})");
  EXPECT_EQ(reqs[1].target, "/api/orders?x=1");
  EXPECT_EQ(reqs[1].header("Cookie"), "kova_user=u1; kova_session=s1");
  EXPECT_FALSE(reqs[1].header("Authorization"));
}

TEST_F(PortalTest, AnswersAreCachedForOnePointTwoSecondsErrorsToo) {
  fakes().portal().route_in_turn(
      "GET", "/api/portfolio",
      {Reply::json(503, R"({"detail":"busy"})"), Reply::json(200, R"({"n":2})")});
  JsonResult a = platform_fetch(kPortalToken, "/api/trade-portal/portfolio");
  JsonResult b = platform_fetch(kPortalToken, "/api/trade-portal/portfolio");
  ASSERT_FALSE(a);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().text, "busy");
  clock_.advance_ms(1'199);
  EXPECT_FALSE(platform_fetch(kPortalToken, "/api/trade-portal/portfolio"));
  clock_.advance_ms(1);
  JsonResult c = platform_fetch(kPortalToken, "/api/trade-portal/portfolio");
  ASSERT_TRUE(c);
  EXPECT_EQ(text_of(c), R"({"n":2})");
  EXPECT_EQ(fakes().portal().request_count(), 3u);  // exchange and two reads

  clock_.advance_ms(5'000);
  portal_write_started();
  EXPECT_TRUE(platform_fetch(kPortalToken, "/api/trade-portal/portfolio"));
  EXPECT_EQ(fakes().portal().request_count(), 3u);
  portal_write_finished();
  EXPECT_TRUE(platform_fetch(kPortalToken, "/api/trade-portal/portfolio"));
  EXPECT_EQ(fakes().portal().request_count(), 4u);
}

TEST_F(PortalTest, ConcurrentReadsOfOnePathMakeOneCall) {
  auto& portal = fakes().portal();
  portal.route("GET", "/api/orders", Reply::json(200, R"({"n":1})").held());
  portal.route("GET", "/api/portfolio", Reply::json(200, R"({"p":1})"));
  std::optional<JsonResult> first, second;
  std::thread a([&] { first = platform_fetch(kPortalToken, "/api/trade-portal/orders"); });
  ASSERT_TRUE(portal.wait_for_requests(2, std::chrono::seconds(10)));  // exchange and the held read
  std::thread b([&] { second = platform_fetch(kPortalToken, "/api/trade-portal/orders"); });
  // Another path is not held up by the read in flight.
  JsonResult other = platform_fetch(kPortalToken, "/api/trade-portal/portfolio");
  ASSERT_TRUE(other);
  portal.release_held();
  a.join();
  b.join();
  ASSERT_TRUE(*first);
  ASSERT_TRUE(*second);
  EXPECT_EQ(text_of(*second), R"({"n":1})");
  EXPECT_EQ(portal.request_count(), 3u);
}

TEST_F(PortalTest, CacheIsEmptiedPastSixtyFourPaths) {
  fakes().portal().route("GET", "/api/orders", Reply::json(200, "{}"));
  for (int i = 0; i < 65; ++i)
    ASSERT_TRUE(platform_fetch(kPortalToken, "/api/trade-portal/orders?i=" + std::to_string(i)));
  const size_t before = fakes().portal().request_count();
  ASSERT_TRUE(platform_fetch(kPortalToken, "/api/trade-portal/orders?i=0"));
  EXPECT_EQ(fakes().portal().request_count(), before + 1);
}

TEST_F(PortalTest, RoutesOutsideTheListsAreRefusedLocally) {
  const boost::json::value body = boost::json::object{{"qty", 1}};
  struct Case {
    std::string path;
    bool write;
  };
  for (const Case& c : std::vector<Case>{{"/api/orders/cancel", false},
                                         {"/api/orders", true},
                                         {"/api/admin", false},
                                         {"/api/terminal/trade/order/x", true}}) {
    SCOPED_TRACE(c.path);
    JsonResult r = trade_portal_call(kPortalToken, c.path, c.write ? &body : nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "not a path the Trading tools may reach");
  }
  EXPECT_EQ(fakes().portal().request_count(), 0u);
}

TEST_F(PortalTest, AnswerTable) {
  auto& portal = fakes().portal();
  portal.route("GET", "/api/stocks/quote",
               Reply::json(422, R"({"code":"bad_symbol","detail":"x"})"));
  portal.route("GET", "/api/stocks/account", Reply::json(422, R"({"detail":"just words"})"));
  portal.route("GET", "/api/derivs/account", Reply::json(404, "{}"));
  portal.route("GET", "/api/statement/data", Reply::text(500, "oops"));
  portal.route("GET", "/api/overlay/trades", Reply::text(200, "oops"));
  portal.route("GET", "/api/overlay/follows", Reply::json(409, R"({"error":""})"));
  JsonResult coded = trade_portal_call(kPortalToken, "/api/stocks/quote", nullptr);
  ASSERT_TRUE(coded);
  EXPECT_EQ(text_of(coded), R"({"code":"bad_symbol","detail":"x"})");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/api/stocks/account", "just words"},
      {"/api/derivs/account", "The trade portal does not have the terminal's trading routes yet."},
      {"/api/statement/data", "The trade portal answered 500."},
      {"/api/overlay/trades", "an unreadable answer"},
      {"/api/overlay/follows", ""},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    JsonResult r = trade_portal_call(kPortalToken, path, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, want);
  }
}

TEST_F(PortalTest, ExpiredSessionIsExchangedOnceMore) {
  fakes().portal().route("GET", "/api/orders", Reply::json(200, R"({"authenticated":false})"));
  JsonResult r = trade_portal_call(kPortalToken, "/api/orders", nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            "The trade portal did not accept your sign-in. Sign in to the terminal again.");
  auto reqs = fakes().portal().requests();
  ASSERT_EQ(reqs.size(), 4u);  // exchange, read, exchange, read
  EXPECT_EQ(reqs[2].target, "/sso/exchange");
}

TEST_F(PortalTest, PaneWritesPostTheirBodyAndEmptyTheReadCache) {
  auto& portal = fakes().portal();
  portal.route("GET", "/api/orders", Reply::json(200, R"({"orders":1})"));
  portal.route("POST", "/api/orders/cancel", Reply::json(200, R"({"ok":true})"));
  ASSERT_TRUE(platform_fetch(kPortalToken, "/api/trade-portal/orders"));
  JsonResult w = platform_write(kPortalToken, "/api/trade-portal/orders/cancel", R"({"id":"o1"})");
  ASSERT_TRUE(w) << w.error().text;
  EXPECT_EQ(portal.last_request().body, R"({"id":"o1"})");
  EXPECT_EQ(portal_writes_in_flight(), 0);
  const size_t before = portal.request_count();
  ASSERT_TRUE(platform_fetch(kPortalToken, "/api/trade-portal/orders"));  // the cache was emptied
  EXPECT_EQ(portal.request_count(), before + 1);

  fakes().data_api().route("POST", "/api/alerts/ack", Reply::json(401, "{}"));
  JsonResult refused = platform_write("tok", "/api/alerts/ack", R"({"a":1})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "401");
  EXPECT_EQ(fakes().data_api().last_request().method, "POST");
  EXPECT_EQ(fakes().data_api().last_request().header("Authorization"), "Bearer tok");
  EXPECT_FALSE(platform_write("tok", "/api/alerts/ack", "{oops"));

}

TEST_F(PortalTest, CookieLivesSixHours) {
  fakes().portal().route("GET", "/api/orders", Reply::json(200, "{}"));
  ASSERT_TRUE(trade_portal_call(kPortalToken, "/api/orders", nullptr));
  clock_.advance_ms(21'599'000);
  ASSERT_TRUE(trade_portal_call(kPortalToken, "/api/orders", nullptr));
  EXPECT_EQ(fakes().portal().request_count(), 3u);
  clock_.advance_ms(1'000);
  ASSERT_TRUE(trade_portal_call(kPortalToken, "/api/orders", nullptr));
  EXPECT_EQ(fakes().portal().request_count(), 5u);
}

TEST_F(PortalTest, ExchangeFailures) {
  struct Case {
    Reply exchange;
    std::string want;
  };
  const std::vector<Case> cases = {
      {Reply::json(200, "{}").with_header("Set-Cookie", "kova_session=s"), "no portal session"},
      {Reply::json(200, "{}")
           .with_header("Set-Cookie", "kova_user=a")
           .with_header("Set-Cookie", "kova_session=b")
           .with_header("Set-Cookie", "kova_user=c"),
       "no portal session"},
      {Reply::json(403, R"({"error":"token refused"})"), "token refused"},
      {Reply::json(500, "{}"), "http 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    fakes().portal().route("POST", "/sso/exchange", c.exchange);
    PortalAnswer a = trade_portal_request(kPortalToken, "/api/orders", nullptr);
    ASSERT_TRUE(std::holds_alternative<PortalNotAccepted>(a));
    EXPECT_EQ(std::get<PortalNotAccepted>(a).text, c.want);
  }
  auto paper = paper_eligibility();
  ASSERT_TRUE(paper);
  EXPECT_FALSE(paper->eligible);
  EXPECT_EQ(paper->text_en,
            "The trade portal did not accept your sign-in. Sign in to the terminal again.");
}

TEST_F(PortalTest, WritesPostTheirBodyAndSignedOutIsNoSession) {
  fakes().portal().route("POST", "/api/terminal/trade/order", Reply::json(200, R"({"id":"o1"})"));
  const boost::json::value body = boost::json::object{{"qty", 2}, {"live", nullptr}};
  JsonResult r = trade_portal_call(kPortalToken, "/api/terminal/trade/order", &body);
  ASSERT_TRUE(r) << r.error().text;
  auto req = fakes().portal().last_request();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.body, R"({"live":null,"qty":2})");
  EXPECT_EQ(req.header("Content-Type"), "application/json");

  JsonResult out = trade_portal_call("", "/api/orders", nullptr);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text, "Sign in to the terminal first.");
}

TEST_F(PortalTest, UnreachablePortalTexts) {
  fakes().portal().stop();
  const boost::json::value body = boost::json::object{{"qty", 1}};
  JsonResult read = trade_portal_call(kPortalToken, "/api/orders", nullptr);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text, "The trade portal cannot be reached right now.");
  JsonResult write = trade_portal_call(kPortalToken, "/api/orders/cancel", &body);
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().text,
            "No connection to the trade portal. Nothing was sent twice: check Positions before "
            "trying again.");
}

TEST_F(PortalTest, PaperEligibilityFollowsAnswers) {
  fakes().portal().route("GET", "/api/portfolio", Reply::json(200, R"({"paper":true})"));
  fakes().portal().route("GET", "/api/agent/paper/capabilities",
                         Reply::json(200, R"({"eligible":true})"));
  ASSERT_TRUE(std::holds_alternative<PortalOk>(
      trade_portal_request(kPortalToken, "/api/agent/paper/capabilities", nullptr)));
  ASSERT_TRUE(std::holds_alternative<PortalOk>(trade_portal_request(kPortalToken, "/api/portfolio", nullptr)));
  EXPECT_EQ(paper_eligibility()->text_en,
            "Linked: your own paper account. Agent orders are supported.");
  remember_paper_eligibility(false, "no", "لا");
  ASSERT_TRUE(std::holds_alternative<PortalOk>(trade_portal_request(kPortalToken, "/api/portfolio", nullptr)));
  EXPECT_TRUE(paper_eligibility()->eligible);
  EXPECT_NE(paper_eligibility()->text_en.find("read only"), std::string::npos);
  // Another member's token drops the record.
  (void)trade_portal_request("another.tok.en", "/api/orders", nullptr);
  EXPECT_FALSE(paper_eligibility());
}

}  // namespace
}  // namespace kova::client
