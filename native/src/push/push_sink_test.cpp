// The pushed-document store as the live connection's sink.
#include "native/src/push/push_sink.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "native/src/push/push_store.h"

namespace kova {
namespace {

bool sink_applies(PushStoreSink& sink, std::string_view text) {
  return live::apply_push_message(boost::json::parse(text).as_object(), text.size(), sink);
}

TEST(PushStoreSinkTest, DocumentsAreStoredOnlyUnderTheirSubscribedKey) {
  push_store_clear_member();
  int64_t now = 1'000;
  PushStoreSink sink([&] { return now; });
  sink.connection_greeted();  // documents are read while a connection feeds the store
  push_store_subscribe("p1", "/api/edge/climate");
  EXPECT_FALSE(sink_applies(sink, R"({"ch":"push","id":"p1","key":"/api/other","v":1,"t":5,"rows":[{"a":1}]})"));
  EXPECT_FALSE(push_doc_exists("/api/other"));
  EXPECT_TRUE(sink_applies(sink, R"({"ch":"push","id":"p1","key":"/api/edge/climate","v":2,"t":5,"rows":[{"a":1}]})"));
  ASSERT_TRUE(push_doc_get("/api/edge/climate"));
  EXPECT_EQ(push_doc_get("/api/edge/climate")->at("a").as_int64(), 1);
  // An error update replaces the document.
  EXPECT_TRUE(sink_applies(
      sink, R"({"ch":"push","id":"p1","key":"/api/edge/climate","v":3,"t":6,"error":"gone","status":503})"));
  EXPECT_FALSE(push_doc_get("/api/edge/climate"));
  sink.connection_ended();
  push_store_clear_member();
}

TEST(PushStoreSinkTest, SubscriptionErrorsMarkBusyOrRefusedKeys) {
  push_store_clear_member();
  int64_t now = 7'000;
  PushStoreSink sink([&] { return now; });
  push_store_subscribe("p2", "/api/edge/inputs");
  push_store_subscribe("p3", "push:/chainbook?root=SPX&max_dte=10");
  EXPECT_FALSE(sink.on_push_subscription_error("p9", "busy"));  // not a push subscription
  EXPECT_TRUE(sink.on_push_subscription_error("p2", "busy"));
  EXPECT_TRUE(sink.on_push_subscription_error("p3", "forbidden"));
  with_push_store([](PushStore& s) {
    EXPECT_EQ(s.busy_keys.at("/api/edge/inputs"), 7'000);
    EXPECT_FALSE(s.refused_keys.contains("/api/edge/inputs"));
    EXPECT_TRUE(s.refused_keys.contains("push:/chainbook?root=SPX&max_dte=10"));
    EXPECT_TRUE(s.chain_refused);
  });
  // A hello clears both and marks the store as fed live.
  sink.connection_greeted();
  with_push_store([](PushStore& s) {
    EXPECT_TRUE(s.busy_keys.empty());
    EXPECT_TRUE(s.refused_keys.empty());
    EXPECT_TRUE(s.live);
  });
  sink.connection_ended();
  with_push_store([](PushStore& s) { EXPECT_FALSE(s.live); });
  push_store_clear_member();
}

}  // namespace
}  // namespace kova
