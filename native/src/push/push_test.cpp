#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/local/core_path.h"
#include "native/src/push/core_path.h"
#include "native/src/push/edge_rows.h"
#include "native/src/push/push_store.h"

namespace kova {
namespace {

SharedJson doc(std::string_view text) {
  return std::make_shared<const boost::json::value>(*json::parse_strict(text));
}

class PushStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    with_push_store([](PushStore& s) { s = PushStore{}; });
  }
  static PushHeader header(std::string key, uint64_t v, int64_t t) {
    return {"id:" + key, key, v, t};
  }
  static void sub(const std::string& key) { push_store_subscribe("id:" + key, key); }

  static PushChainBook book(uint64_t v, std::vector<std::string> expiries,
                        std::vector<std::string> held) {
    PushChainBook b;
    b.v = v;
    b.expiries = std::move(expiries);
    b.checked_ms = 5000;
    for (const std::string& e : held)
      b.by_expiry[e] = ChainExpiryDoc{doc(R"({"e":")" + e + "\"}"), 4000, 3000};
    return b;
  }
};

TEST_F(PushStoreTest, PathKeysAndChainBookPaths) {
  EXPECT_EQ(push_path_strip("push:/chainbook?root=SPX&max_dte=45"),
            "/chainbook?root=SPX&max_dte=45");
  EXPECT_EQ(push_path_strip("push:/edge/inputs"), "push:/edge/inputs");
  EXPECT_EQ(push_path_strip("/api/levels?symbol=SPX"), "/api/levels?symbol=SPX");
  EXPECT_TRUE(is_chain_push_path("push:/expiries?root=SPX"));
  EXPECT_FALSE(is_chain_push_path("push:/chains"));

  using P = std::optional<std::pair<std::string, int64_t>>;
  const std::vector<std::pair<std::string, P>> cases = {
      {"push:/chainbook?root=spx", P{{"SPX", 45}}},
      {"/chainbook?root=SPX&max_dte=-3", P{{"SPX", 0}}},
      {"/chainbook?root=SPX&max_dte=900", P{{"SPX", 60}}},
      {"/chainbook?root=SPX&max_dte=+7&root=ndx", P{{"NDX", 7}}},
      {"/chainbook?root=SPX&max_dte=", std::nullopt},
      {"/chainbook?root=SPX&max_dte=-", std::nullopt},
      {"/chainbook?root=SPX&max_dte=99999999999999999999", std::nullopt},
      {"/chainbook?root=ABCDEFG", std::nullopt},
      {"/chainbook?root=SPX&", std::nullopt},
      {"/chainbook?root=S-X", std::nullopt},
      {"/chainbook?max_dte=3", std::nullopt},
      {"/chainbook?root=SPX&x=1", std::nullopt},
      {"/chain?root=SPX", std::nullopt},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(parse_chainbook_path(path), want);
  }
}

TEST_F(PushStoreTest, PushablePaths) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"push:/edge/inputs", true},
      {"/api/edge/climate?", true},
      {"/api/edge/climate", true},
      {"/api/levels?symbol=SPX&mode=x", true},
      {"/api/levels?symbol=SPX&symbol=QQQ", false},
      {"/api/levels?ticker=SPX", false},
      {"/api/ois/report-pulse-summary-json?limit=5", false},
      {"/api/ois/report-pulse-summary-json?view=a&limit=5", true},
      {"push:/chain?root=SPX&expiry=2026-01-16", true},
      {"push:/chain?root=SPX", false},
      {"/api/unknown", false},
      {"/api/news/feed?lang=" + std::string(400, 'x'), false},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path.substr(0, 60));
    EXPECT_EQ(is_pushable_path(path), want);
  }
}

TEST_F(PushStoreTest, NothingIsServedBeforeHelloButStampsSurviveReconnects) {
  sub("/api/edge/climate");
  push_store_hello();
  push_store_apply_document(header("/api/edge/climate", 3, 1000), doc(R"({"a":1})"), 100, 0);
  EXPECT_TRUE(push_doc_exists("/api/edge/climate"));
  EXPECT_EQ(push_doc_version("/api/edge/climate"), 3u << 24);
  push_store_connection_ended();
  EXPECT_FALSE(push_doc_get("/api/edge/climate"));
  EXPECT_FALSE(push_doc_exists("/api/edge/climate"));
  EXPECT_EQ(push_doc_received("/api/edge/climate"), std::make_pair(false, int64_t{0}));
  EXPECT_EQ(push_doc_version("/api/edge/climate"), 3u << 24);
  push_store_hello();
  EXPECT_FALSE(push_doc_exists("/api/edge/climate"));  // the planner fetches it again
  // An update for an id subscribed to another key is ignored.
  push_store_subscribe("other", "/api/edge/daily");
  EXPECT_EQ(push_store_apply_document({"other", "/api/edge/climate", 9, 1}, doc("{}"), 10, 0),
            PushChange::none);
}

TEST_F(PushStoreTest, SmallDocumentsShowTheirConfirmationTime) {
  const std::string key = "/api/edge/scan";
  sub(key);
  push_store_hello();
  push_store_apply_document(header(key, 1, 1000), doc(R"({"as_of":"old","x":1})"), 65'536, 0);
  const uint64_t v0 = push_doc_version(key);
  EXPECT_EQ(push_store_apply_same(header(key, 1, 2000), {}, 50, 1'000),
            PushChange::changed);  // first bump
  const uint64_t v1 = push_doc_version(key);
  EXPECT_NE(v1, v0);
  EXPECT_EQ(push_store_apply_same(header(key, 1, 3000), {}, 50, 4'000),
            PushChange::none);  // 3 s later
  EXPECT_EQ(push_doc_version(key), v1);
  EXPECT_EQ(push_store_apply_same(header(key, 1, 86'400'123), {}, 50, 11'000), PushChange::changed);
  SharedJson got = push_doc_get(key);
  ASSERT_TRUE(got);
  EXPECT_EQ(json::write(*got), R"({"as_of":"1970-01-02T00:00:00.123000+00:00","x":1})");
  EXPECT_EQ(push_doc_received(key), std::make_pair(true, int64_t{86'400'123}));

  const std::string big = "/api/edge/daily";
  sub(big);
  push_store_apply_document(header(big, 1, 1000), doc(R"({"as_of":"old"})"), 65'537, 0);
  EXPECT_EQ(json::write(*push_doc_get(big)), R"({"as_of":"old"})");
  EXPECT_EQ(push_store_apply_same(header(big, 1, 5000), {}, 50, 99'000), PushChange::none);
}

TEST_F(PushStoreTest, ErrorsAreNeverServed) {
  const std::string key = "/api/levels?symbol=SPX";
  sub(key);
  push_store_hello();
  EXPECT_EQ(push_store_apply_error(header(key, 0, 0), "busy", 5000, 10), PushChange::changed);
  EXPECT_EQ(push_store_apply_error(header(key, 0, 0), "busy", 503, 10), PushChange::none);
  EXPECT_EQ(with_push_store([&](PushStore& s) { return *s.docs[key].error; }), "busy 503");
  push_store_apply_document(header(key, 2, 10), doc("{}"), 10, 0);
  push_store_apply_error(header(key, 0, 0), "gone", 404, 10);
  EXPECT_FALSE(push_doc_get(key));
  EXPECT_EQ(push_doc_version(key), 2u << 24);
}

TEST_F(PushStoreTest, ChainBooksServeOnlyWhenComplete) {
  push_store_hello();
  push_store_put_chain_book("/chainbook?root=SPX&max_dte=45",
                            book(7, {"2026-01-16", "2026-01-23"}, {"2026-01-16", "2026-01-23"}));
  push_store_put_chain_book("/chainbook?root=QQQ",
                            book(8, {"2026-01-16", "2026-01-23"}, {"2026-01-16"}));
  SharedJson b = push_doc_get("push:/chainbook?root=SPX&max_dte=45");
  ASSERT_TRUE(b);
  EXPECT_EQ(json::write(*b), R"({"book":true,"list":["2026-01-16","2026-01-23"],"ok":true,"v":7})");
  EXPECT_EQ(push_doc_version("push:/chainbook?root=SPX&max_dte=45"), 7u << 24);
  SharedJson e = push_doc_get("push:/chain?root=SPX&expiry=2026-01-16");
  ASSERT_TRUE(e);
  EXPECT_EQ(json::write(*e), R"({"e":"2026-01-16"})");
  EXPECT_EQ(push_doc_received("push:/chain?root=SPX&expiry=2026-01-16"),
            std::make_pair(true, int64_t{4000}));
  EXPECT_FALSE(push_doc_get("push:/chain?root=spx&expiry=2026-01-16"));
  EXPECT_FALSE(push_doc_get("push:/chain?root=SPX&expiry=2026-01-16&product=x"));
  EXPECT_FALSE(push_doc_get("push:/chainbook?root=QQQ"));
  EXPECT_FALSE(push_doc_exists("push:/chain?root=QQQ&expiry=2026-01-16"));
  EXPECT_EQ(push_doc_version("push:/chainbook?root=QQQ"), 8u << 24);

  // A same update raises the book's and its expiries' confirmation times.
  push_store_subscribe("b", "/chainbook?root=SPX&max_dte=45");
  push_store_apply_same({"b", "/chainbook?root=SPX&max_dte=45", 7, 9000}, {8000, 12000}, 10, 0);
  EXPECT_EQ(push_doc_version("push:/chain?root=SPX&expiry=2026-01-16"), uint64_t{8000} << 24);
  EXPECT_EQ(push_doc_version("push:/chain?root=SPX&expiry=2026-01-23"), uint64_t{9000} << 24);
  push_store_clear_member();
  EXPECT_FALSE(push_doc_exists("push:/chainbook?root=SPX&max_dte=45"));
}

TEST(IsoUtcMs, Texts) {
  EXPECT_EQ(iso_utc_ms(0), "1970-01-01T00:00:00.000000+00:00");
  EXPECT_EQ(iso_utc_ms(-1), "1969-12-31T23:59:59.999000+00:00");
  EXPECT_EQ(iso_utc_ms(1'767'225'600'007), "2026-01-01T00:00:00.007000+00:00");
  EXPECT_EQ(iso_utc_ms(951'782'400'000), "2000-02-29T00:00:00.000000+00:00");
}

TEST(CorePath, Parse) {
  using local::LocalRequest;
  using local::parse_core_path;
  LocalRequest a = parse_core_path("core:pace?symbol=SPX&secs=300");
  EXPECT_EQ(a.kind, "pace");
  EXPECT_EQ(a.args.size(), 2u);
  EXPECT_EQ(a.args.get("symbol"), "SPX");
  EXPECT_EQ(a.args.get("secs"), "300");
  LocalRequest b = parse_core_path("pace?symbol=SPX&secs=300");
  EXPECT_EQ(b.kind, "pace");
  EXPECT_EQ(b.args.size(), a.args.size());
  EXPECT_EQ(b.args.get("symbol"), a.args.get("symbol"));
  EXPECT_EQ(b.args.get("secs"), a.args.get("secs"));
  EXPECT_EQ(parse_core_path("core:status").kind, "status");
  EXPECT_EQ(parse_core_path("core:status").args.size(), 0u);
  LocalRequest c = parse_core_path("core:x?a&b=1&&b=2");
  EXPECT_EQ(c.args.size(), 1u);
  EXPECT_EQ(c.args.get("b"), "2");
  EXPECT_EQ(parse_core_path("core:x?q=a=b").args.get("q"), "a=b");
  EXPECT_EQ(parse_core_path("core:x?s=%20").args.get("s"), "%20");
  EXPECT_EQ(parse_core_path("core:").kind, "");
  EXPECT_EQ(by_contract_order("net_premium"), 5);
  EXPECT_EQ(by_contract_order("Premium"), std::nullopt);
}

TEST(CorePath, RevisionStampsFollowTheirData) {
  uint64_t tape = 10, spx = 3, quotes = 0;
  int64_t now = 1000;
  bool running = true;
  LocalRevisionSources s;
  s.tape_revision = [&]() -> std::optional<uint64_t> {
    return running ? std::optional<uint64_t>(tape) : std::nullopt;
  };
  s.ticker_revision = [&](std::string_view sym) -> std::optional<uint64_t> {
    return sym == "SPX" ? std::optional<uint64_t>(spx) : std::nullopt;
  };
  s.quote_updates = [&] { return quotes; };
  s.now_secs = [&] { return now; };
  EXPECT_EQ(local_request_revision(s, "core:status?symbol=SPX"), 10u);
  EXPECT_EQ(local_request_revision(s, "core:pace?symbol=SPX"), 3u);
  EXPECT_EQ(local_request_revision(s, "core:pace?symbol=QQQ"), 0u);
  EXPECT_EQ(local_request_revision(s, "core:pace"), 10u);
  const uint64_t q = local_request_revision(s, "core:tquotes");
  EXPECT_EQ(local_request_revision(s, "core:tquotes"), q);
  now += 1;
  EXPECT_NE(local_request_revision(s, "core:tquotes"), q);
  const uint64_t g = local_request_revision(s, "core:greeks?symbol=SPX");
  EXPECT_EQ(local_request_revision(s, "core:greeks?symbol=SPX"), g);
  running = false;
  EXPECT_EQ(local_request_revision(s, "core:pace?symbol=SPX"), 0u);
  // With no tape the edge scan still follows the pushed inputs.
  with_push_store([](PushStore& st) { st = PushStore{}; });
  const uint64_t e0 = local_request_revision(s, "core:edge_scan?min_z=1");
  push_store_subscribe("e", "push:/edge/inputs");
  push_store_apply_document({"e", "push:/edge/inputs", 4, 1}, doc("{}"), 10, 0);
  EXPECT_NE(local_request_revision(s, "core:edge_scan?min_z=1"), e0);
  with_push_store([](PushStore& st) { st = PushStore{}; });
}

TEST(EdgeRows, ReaderSkipsRowsWithoutSymbol) {
  auto v = json::parse_strict(R"({"rows":[
    {"symbol":""}, {"symbol":5}, 7,
    {"symbol":"SPX","spot":5000,"passes":1,"error":"x","fp":{"iv_hist":[0.2,null,"s",0.3],"last":"L"}},
    {"symbol":"QQQ","spot":"5","error":"bad"},
    {"symbol":"IWM","passes":false,"error":"hidden"}]})");
  ASSERT_TRUE(v);
  const auto& rows = v->get_object().at("rows").get_array();
  EdgeRowCursor cur{std::span<const boost::json::value>(rows.data(), rows.size())};
  auto spx = next_edge_input_row(cur);
  ASSERT_TRUE(spx);
  EXPECT_EQ(spx->symbol, "SPX");
  EXPECT_EQ(spx->spot, 5000.0);
  EXPECT_FALSE(spx->passes);
  EXPECT_FALSE(spx->error);
  ASSERT_EQ(spx->iv_hist.size(), 4u);
  EXPECT_EQ(recent_present_values(spx->iv_hist), (std::vector<double>{0.2, 0.3}));
  EXPECT_EQ(spx->last, "L");
  auto qqq = next_edge_input_row(cur);
  ASSERT_TRUE(qqq);
  EXPECT_FALSE(qqq->spot);
  EXPECT_EQ(qqq->error, "bad");
  auto iwm = next_edge_input_row(cur);
  ASSERT_TRUE(iwm);
  EXPECT_FALSE(iwm->error);
  EXPECT_FALSE(next_edge_input_row(cur));

  History h;
  for (int i = 0; i < 300; ++i) h.push_back(i);
  auto kept = recent_present_values(h);
  ASSERT_EQ(kept.size(), 252u);
  EXPECT_EQ(kept.front(), 48.0);
  EXPECT_EQ(plain_number_text(100.0), "100");
  EXPECT_EQ(plain_number_text(12.5), "12.5");
  EXPECT_EQ(plain_number_text(-1.5), "-1.5");
}

}  // namespace
}  // namespace kova
