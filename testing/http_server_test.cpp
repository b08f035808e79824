#include "testing/http_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <thread>

namespace kova::testing {
namespace {

using std::chrono::milliseconds;

struct Fetch {
  std::string method = "GET";
  std::string body;
  std::vector<std::string> headers;
  std::string ca_file;
  long timeout_ms = 10'000;
};

struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string head;  // raw response header block(s)
};

size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One request through libcurl with certificate and host verification on.
Fetched fetch(CURL* curl, const std::string& url, const Fetch& f) {
  Fetched r;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!f.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, f.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, f.method.c_str());
  if (f.method == "POST" || f.method == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, f.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(f.body.size()));
  }
  curl_slist* list = nullptr;
  for (const std::string& h : f.headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, f.timeout_ms);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.head);
  r.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  return r;
}

Fetched fetch(const std::string& url, const Fetch& f) {
  CURL* curl = curl_easy_init();
  Fetched r = fetch(curl, url, f);
  curl_easy_cleanup(curl);
  return r;
}

class HttpsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = TestCa::create();
    ASSERT_TRUE(made) << made.error().text;
    ca_.emplace(std::move(*made));
    auto started = HttpServer::start({.identity = ca_->server().identity});
    ASSERT_TRUE(started) << started.error().text;
    server_.emplace(std::move(*started));
  }
  Fetch with_ca(Fetch f = {}) {
    f.ca_file = ca_->ca_file().string();
    return f;
  }
  std::optional<TestCa> ca_;
  std::optional<HttpServer> server_;
};

TEST_F(HttpsServerTest, AnswersThroughVerifiedTlsAndRecordsTheRequestExactly) {
  server_->route("GET", "/api/quote",
                 Reply::json(200, R"({"px":1})")
                     .with_header("X-Trace", "t-1")
                     .with_header("Set-Cookie", "a=1; Path=/"));
  Fetch f = with_ca();
  f.headers = {"Authorization: Bearer tok.en", "Cookie: sid=abc; theme=dark",
               "X-MiXeD-Case: value  with  spaces"};
  const Fetched r = fetch(server_->url("/api/quote?symbol=SPY&n=2"), f);
  ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"px":1})");
  EXPECT_NE(r.head.find("X-Trace: t-1\r\n"), std::string::npos) << r.head;
  EXPECT_NE(r.head.find("Set-Cookie: a=1; Path=/\r\n"), std::string::npos) << r.head;
  EXPECT_NE(r.head.find("Content-Type: application/json\r\n"), std::string::npos) << r.head;

  ASSERT_EQ(server_->request_count(), 1u);
  const RecordedRequest req = server_->last_request();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/api/quote?symbol=SPY&n=2");
  EXPECT_EQ(req.path(), "/api/quote");
  EXPECT_EQ(req.query(), "symbol=SPY&n=2");
  EXPECT_EQ(req.version, "HTTP/1.1");
  EXPECT_EQ(req.connection, 1u);
  EXPECT_EQ(req.header("authorization"), "Bearer tok.en");
  EXPECT_EQ(req.header("Cookie"), "sid=abc; theme=dark");
  EXPECT_EQ(req.header("Absent"), std::nullopt);
  // Names keep the case they were sent with; values keep inner spacing.
  auto mixed = std::find_if(req.headers.begin(), req.headers.end(),
                            [](const Header& h) { return h.name == "X-MiXeD-Case"; });
  ASSERT_NE(mixed, req.headers.end());
  EXPECT_EQ(mixed->value, "value  with  spaces");
}

TEST_F(HttpsServerTest, BothCertificateNamesVerify) {
  server_->route("GET", "/", Reply::text(200, "ok"));
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const Fetched r =
        fetch("https://" + host + ":" + std::to_string(server_->port()) + "/", with_ca());
    EXPECT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.body, "ok");
  }
}

TEST_F(HttpsServerTest, VerificationFailsForAForeignAuthorityOrABadCertificate) {
  auto other = TestCa::create("Another Test CA");
  ASSERT_TRUE(other);
  auto expired = ca_->issue_server(
      {.valid_from = std::chrono::hours(-48), .valid_until = std::chrono::hours(-24)}, "expired");
  ASSERT_TRUE(expired) << expired.error().text;
  auto elsewhere = ca_->issue_server({.hosts = {"api.example.test"}}, "elsewhere");
  ASSERT_TRUE(elsewhere) << elsewhere.error().text;

  struct Case {
    const char* name;
    TlsIdentity identity;
    std::string ca_file;
  };
  const Case cases[] = {
      {"foreign authority", ca_->server().identity, other->ca_file().string()},
      {"expired certificate", expired->identity, ca_->ca_file().string()},
      {"certificate for another host", elsewhere->identity, ca_->ca_file().string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = HttpServer::start({.identity = c.identity});
    ASSERT_TRUE(server);
    server->route("GET", "/", Reply::text(200, "ok"));
    Fetch f;
    f.ca_file = c.ca_file;
    const Fetched r = fetch(server->url("/"), f);
    EXPECT_EQ(r.code, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(r.code);
    EXPECT_EQ(server->request_count(), 0u);
  }
}

TEST_F(HttpsServerTest, RoutesPickTheNewestMatchAndFallBackTo404) {
  server_->route_prefix("", "/api/", Reply::text(200, "prefix"));
  server_->route("POST", "/api/orders", Reply::json(201, "created"));
  server_->route_in_turn("GET", "/api/session",
                         {Reply::text(401, "expired"), Reply::text(200, "fresh")});
  server_->route_handler("PUT", "/api/echo", [](const RecordedRequest& req) {
    return Reply::text(200, req.method + " " + req.body);
  });
  server_->route_if([](const RecordedRequest& req) { return req.header("X-Probe").has_value(); },
                    [](const RecordedRequest&) { return Reply::empty(204); });

  struct Case {
    std::string method, target, body, header;
    long status;
    std::string answer;
  };
  const std::string binary("a\0b\r\n\xff", 6);
  const Case cases[] = {
      {"GET", "/api/anything?x=1", "", "", 200, "prefix"},
      {"DELETE", "/api/x", "", "", 200, "prefix"},
      {"POST", "/api/orders", R"({"qty":1})", "", 201, "created"},
      {"GET", "/api/orders", "", "", 200, "prefix"},  // method differs: the prefix route
      {"GET", "/api/session", "", "", 401, "expired"},
      {"GET", "/api/session", "", "", 200, "fresh"},
      {"GET", "/api/session", "", "", 200, "fresh"},  // the last reply repeats
      {"PUT", "/api/echo", binary, "", 200, "PUT " + binary},
      {"GET", "/api/orders", "", "X-Probe: 1", 204, ""},
      {"GET", "/elsewhere", "", "", 404, ""},
      {"GET", "/api", "", "", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    Fetch f = with_ca();
    f.method = c.method;
    f.body = c.body;
    if (!c.header.empty()) f.headers = {c.header};
    const Fetched r = fetch(server_->url(c.target), f);
    ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.answer);
    EXPECT_EQ(server_->last_request().body, c.body);
  }
  EXPECT_EQ(server_->request_count(), std::size(cases));

  server_->set_default(Reply::text(503, "down"));
  server_->clear_routes();
  const Fetched r = fetch(server_->url("/api/orders"), with_ca());
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body, "down");
}

TEST_F(HttpsServerTest, LargeBodyArrivesWholeAfterContinue) {
  server_->route_handler("POST", "/api/upload", [](const RecordedRequest& req) {
    return Reply::text(200, std::to_string(req.body.size()));
  });
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  CURL* curl = curl_easy_init();
  // The client would wait far longer than the test's time-out for the go-on.
  curl_easy_setopt(curl, CURLOPT_EXPECT_100_TIMEOUT_MS, 600'000L);
  Fetch f = with_ca();
  f.method = "POST";
  f.body = big;
  f.headers = {"Expect: 100-continue"};
  const Fetched r = fetch(curl, server_->url("/api/upload"), f);
  curl_easy_cleanup(curl);
  ASSERT_EQ(r.code, CURLE_OK) << curl_easy_strerror(r.code);
  EXPECT_EQ(r.body, std::to_string(big.size()));
  const RecordedRequest req = server_->last_request();
  EXPECT_EQ(req.header("Expect"), "100-continue");
  EXPECT_TRUE(req.body == big);
}

TEST_F(HttpsServerTest, KeepAliveReusesOneConnectionAndRecordsIt) {
  server_->route("GET", "/a", Reply::text(200, "1"));
  server_->route("GET", "/b", Reply::text(200, "2").with_header("Connection", "close"));
  CURL* curl = curl_easy_init();
  EXPECT_EQ(fetch(curl, server_->url("/a"), with_ca()).body, "1");
  EXPECT_EQ(fetch(curl, server_->url("/b"), with_ca()).body, "2");
  EXPECT_EQ(fetch(curl, server_->url("/a"), with_ca()).body, "1");
  curl_easy_cleanup(curl);
  const auto all = server_->requests();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].connection, 1u);
  EXPECT_EQ(all[1].connection, 1u);
  EXPECT_EQ(all[2].connection, 2u);  // the server closed after /b
  EXPECT_EQ(server_->connection_count(), 2u);
  server_->clear_requests();
  EXPECT_EQ(server_->request_count(), 0u);
}

TEST_F(HttpsServerTest, BrokenAnswersReachTheClientAsFailures) {
  server_->route("GET", "/close", Reply::close_connection());
  server_->route("GET", "/cut",
                 Reply::raw_bytes("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"));
  server_->route("GET", "/chunked", [] {
    Reply r = Reply::text(200, "");
    r.chunks = {"ab", "", "cd"};
    return r;
  }());
  EXPECT_EQ(fetch(server_->url("/close"), with_ca()).code, CURLE_GOT_NOTHING);
  const Fetched cut = fetch(server_->url("/cut"), with_ca());
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.body, "abc");
  const Fetched chunked = fetch(server_->url("/chunked"), with_ca());
  EXPECT_EQ(chunked.code, CURLE_OK);
  EXPECT_EQ(chunked.body, "abcd");
  EXPECT_NE(chunked.head.find("Transfer-Encoding: chunked"), std::string::npos);
  EXPECT_EQ(server_->request_count(), 3u);
}

TEST_F(HttpsServerTest, DelayedAnswerTripsTheClientTimeoutAndStopIsPrompt) {
  server_->route("GET", "/slow", Reply::text(200, "late").after(milliseconds(30'000)));
  Fetch f = with_ca();
  f.timeout_ms = 200;
  const Fetched r = fetch(server_->url("/slow"), f);
  EXPECT_EQ(r.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(server_->request_count(), 1u);

  // A pending delay does not hold the server up when it stops.
  const auto before = std::chrono::steady_clock::now();
  server_->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(server_->request_count(), 1u);  // records outlive the stop
}

TEST_F(HttpsServerTest, HeldAnswerWaitsForRelease) {
  server_->route("GET", "/held", Reply::text(200, "released").held());
  auto pending =
      std::async(std::launch::async, [&] { return fetch(server_->url("/held"), with_ca()); });
  ASSERT_TRUE(server_->wait_for_requests(1, milliseconds(10'000)));
  EXPECT_EQ(pending.wait_for(milliseconds(0)), std::future_status::timeout);
  server_->release_held();
  const Fetched r = pending.get();
  EXPECT_EQ(r.code, CURLE_OK);
  EXPECT_EQ(r.body, "released");
}

TEST_F(HttpsServerTest, StoppingDropsHeldRequests) {
  server_->route("GET", "/held", Reply::text(200, "never").held());
  auto pending =
      std::async(std::launch::async, [&] { return fetch(server_->url("/held"), with_ca()); });
  ASSERT_TRUE(server_->wait_for_requests(1, milliseconds(10'000)));
  server_->stop();
  EXPECT_NE(pending.get().code, CURLE_OK);
}

TEST(HttpServer, PlainHttpAndTheBodyLimit) {
  auto server = HttpServer::start({.transport = Transport::plain, .body_limit = 8});
  ASSERT_TRUE(server) << server.error().text;
  EXPECT_EQ(server->base_url(), "http://127.0.0.1:" + std::to_string(server->port()));
  server->route("POST", "/agent", Reply::json(200, "{}"));
  Fetch f;
  f.method = "POST";
  f.body = "12345678";
  EXPECT_EQ(fetch(server->url("/agent"), f).status, 200);
  f.body = "123456789";
  EXPECT_EQ(fetch(server->url("/agent"), f).status, 413);
}

TEST(HttpServer, StartRefusesABrokenIdentity) {
  auto server = HttpServer::start({.identity = {"not a certificate", "not a key"}});
  ASSERT_FALSE(server);
  EXPECT_NE(server.error().text.find("certificate"), std::string::npos) << server.error().text;
}

TEST(TestCa, FilesArePrivateAndGoWithTheAuthority) {
  std::filesystem::path folder;
  {
    auto ca = TestCa::create();
    ASSERT_TRUE(ca) << ca.error().text;
    folder = ca->folder();
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& file : {ca->ca_file(), ca->server().cert_file, ca->server().key_file}) {
      SCOPED_TRACE(file.string());
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(ca->ca_pem().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    EXPECT_NE(ca->server().identity.key_pem.find("PRIVATE KEY"), std::string::npos);

    for (const std::string bad : {"", "../escape", "a/b", "ca", "server"}) {
      SCOPED_TRACE(bad);
      EXPECT_FALSE(ca->issue_server({}, bad));
    }
    EXPECT_FALSE(ca->issue_server({.hosts = {}}, "nohosts"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace kova::testing
