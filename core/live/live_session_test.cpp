#include "core/live/live_session.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace kova::live {
namespace {

struct Recorded {
  std::vector<std::string> core_texts;
  std::vector<FrameBatch> frames;
  std::vector<std::string> routed;  // "e", "m", "q", "push", "day-error", …
  std::vector<int64_t> live_clock;
  std::optional<GatewayLimits> hello;
};

LiveSinks recording_sinks(Recorded& r) {
  LiveSinks s;
  s.core_text = [&r](std::string_view, std::string_view text) { r.core_texts.emplace_back(text); };
  s.frames = [&r](FrameBatch b) { r.frames.push_back(std::move(b)); };
  s.alert_rows = [&r](const boost::json::array&, const boost::json::object&, uint64_t skipped) {
    r.routed.push_back("e" + std::to_string(skipped));
    return true;
  };
  s.market_rows = [&r](const boost::json::array&, const boost::json::object&) { r.routed.push_back("m"); return false; };
  s.quote_rows = [&r](const boost::json::array&) { r.routed.push_back("q"); };
  s.push_message = [&r](std::string_view, const boost::json::object&) { r.routed.push_back("push"); return true; };
  s.push_error = [&r](std::string_view, std::string_view code) { r.routed.push_back("push-error " + std::string(code)); return false; };
  s.day_error = [&r](std::string_view, std::string_view code) { r.routed.push_back("day-error " + std::string(code)); };
  s.live_clock = [&r](int64_t ms) { r.live_clock.push_back(ms); };
  s.hello = [&r](const GatewayLimits& l, std::string_view) { r.hello = l; };
  s.from_n = [](std::string_view, const LiveSubscription&) { return std::optional<uint64_t>(77); };
  return s;
}

LiveSubscription sub(std::string channel, boost::json::object params = {}) {
  return {std::move(channel), std::make_shared<const boost::json::object>(std::move(params))};
}

TEST(LiveSession, NothingBeforeHelloThenSubscribesWithinTheLimit) {
  Recorded rec;
  LiveSession s(recording_sinks(rec), 0);
  s.set_wanted({{"c1", sub("tape")}, {"s2", sub("flow")}, {"s3", sub("flow")}});
  EXPECT_TRUE(s.outgoing(0).empty());
  s.on_text(R"({"ch":"hello","epoch":"r1","limits":{"subs":2}})", 10);
  ASSERT_TRUE(rec.hello);
  const auto out = s.outgoing(20);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], R"({"ch":"tape","formats":["bin1","json"],"from_n":77,"id":"c1","op":"sub"})");
  EXPECT_EQ(out[1], R"({"ch":"flow","id":"s2","op":"sub"})");
  EXPECT_TRUE(s.outgoing(30).empty());  // sent once per connection
  // Dropping one makes room: unsubscribe first, then the waiting one.
  s.set_wanted({{"c1", sub("tape")}, {"s3", sub("flow")}});
  EXPECT_EQ(s.outgoing(40), (std::vector<std::string>{R"({"id":"s2","op":"unsub"})",
                                                      R"({"ch":"flow","id":"s3","op":"sub"})"}));
  s.resend_core_feed();
  EXPECT_EQ(s.outgoing(50).size(), 1u);
}

TEST(LiveSession, WildcardTapeStreamsNeedTheFloor) {
  const boost::json::object below{{"min_premium", 999.0}}, at{{"min_premium", 1000.0}},
      named{{"symbols", boost::json::array{"SPY"}}}, empty_list{{"symbols", boost::json::array{}}};
  EXPECT_FALSE(tape_sub_from_params("tape", &below, 1000));
  EXPECT_TRUE(tape_sub_from_params("tape", &at, 1000));
  EXPECT_TRUE(tape_sub_from_params("tape", &named, 1000));
  EXPECT_FALSE(tape_sub_from_params("tape", &empty_list, 1000));
  EXPECT_TRUE(tape_sub_from_params("flow", &below, 1000));
}

TEST(LiveSession, RoutesByRole) {
  Recorded rec;
  LiveSession s(recording_sinks(rec), 0);
  s.set_wanted({{"c1", sub("tape")}, {"e1", sub("alerts")}, {"m1", sub("market")},
                {"q1", sub("quotes")}, {"p1", sub("push")}, {"d1", sub("day")}});
  s.on_text(R"({"ch":"tape","id":"c1","rows":[],"live_ms":1500000000001})", 1);
  s.on_text(R"({"ch":"tape","id":"c9","rows":[]})", 1);  // not wanted: a pane batch
  s.on_text(R"({"ch":"alerts","id":"e1","rows":[{}],"skipped":4})", 1);
  s.on_text(R"({"ch":"market","id":"m1","rows":[{}]})", 1);
  s.on_text(R"({"ch":"quotes","id":"q1","rows":[{}]})", 1);
  s.on_text(R"({"ch":"push","id":"p1","key":"k"})", 1);
  s.on_text(R"({"ch":"error","id":"p1","code":"busy"})", 1);
  s.on_text(R"({"ch":"error","id":"d1","code":"none"})", 1);
  s.on_text("not json", 1);
  EXPECT_EQ(rec.core_texts.size(), 1u);
  EXPECT_EQ(rec.live_clock, std::vector<int64_t>{1500000000001});
  EXPECT_EQ(rec.routed, (std::vector<std::string>{"e4", "m", "q", "push", "push-error busy", "day-error none"}));
}

TEST(LiveSession, PremiumFloorsAtTheSlackEdge) {
  Recorded rec;
  LiveSession s(recording_sinks(rec), 0);
  s.set_wanted({{"s1", sub("flow", {{"min_premium", 100.0}})}, {"s2", sub("flow", {{"min_premium", 100.0}})}});
  s.on_text(R"({"ch":"flow","id":"s1","rows":[{}],"min_premium":100.005})", 1);
  s.on_text(R"({"ch":"flow","id":"s2","rows":[{}],"min_premium":100.0051})", 1);
  EXPECT_EQ(s.take_floor_unsubscribes(), std::vector<std::string>{R"({"id":"s2","op":"unsub"})"});
  s.on_text(R"({"ch":"flow","id":"s2","rows":[{}]})", 2);  // floored: dropped
  (void)s.after_read(600);
  ASSERT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(rec.frames[0].id, "s1");
}

TEST(LiveSession, BatchesFlushEvery500msWithinTheirCaps) {
  Recorded rec;
  LiveSession s(recording_sinks(rec), 0);
  auto rows_message = [](const char* ch, const char* id, int n, bool snapshot) {
    boost::json::array rows;
    for (int i = 0; i < n; ++i) rows.push_back(boost::json::object{{"i", i}});
    boost::json::object m{{"ch", ch}, {"id", id}, {"rows", rows}, {"x", n}};
    if (snapshot) m["snapshot"] = true;
    return boost::json::serialize(m);
  };
  s.on_text(rows_message("tape", "s1", 200, true), 100);
  s.on_text(rows_message("tape", "s1", 200, false), 300);
  s.on_text(rows_message("flow", "s2", 3, true), 300);
  EXPECT_FALSE(s.after_read(499));
  EXPECT_TRUE(rec.frames.empty());
  EXPECT_FALSE(s.after_read(500));
  ASSERT_EQ(rec.frames.size(), 2u);
  EXPECT_EQ(rec.frames[0].rows.size(), kTapeBatchRows);  // oldest dropped
  EXPECT_EQ(rec.frames[0].rows.back()->at("i").as_int64(), 199);
  EXPECT_EQ(rec.frames[0].rest->at("x").as_int64(), 200);
  EXPECT_FALSE(rec.frames[0].rest->contains("rows"));
  ASSERT_EQ(rec.frames[1].rows.size(), 4u);  // the extras object leads other channels' rows
  EXPECT_TRUE(rec.frames[1].rows[0]->as_object().contains("_frame"));
  s.on_text(rows_message("flow", "s3", 20'001, false), 600);
  (void)s.after_read(1000);
  ASSERT_EQ(rec.frames.size(), 3u);
  EXPECT_EQ(rec.frames[2].rows.size(), kOtherBatchRows);
}

TEST(LiveSession, EndsOnSilenceAndIdleness) {
  Recorded rec;
  {
    LiveSession s(recording_sinks(rec), 0);
    s.set_wanted({{"s1", sub("flow")}});
    (void)s.outgoing(0);
    s.on_other(10'000);  // a ping keeps it open
    EXPECT_FALSE(s.after_read(25'000));
    EXPECT_EQ(s.after_read(25'001), (LiveEnd{2, 0}));
  }
  {
    LiveSession s(recording_sinks(rec), 0);
    (void)s.outgoing(0);
    s.on_other(14'000);
    s.set_wanted({{"s1", sub("flow")}});  // wanted meanwhile: the idle timer restarts
    (void)s.outgoing(20'000);
    s.set_wanted({});
    (void)s.outgoing(21'000);
    for (int64_t t = 21'000; t <= 51'000; t += 10'000) s.on_other(t);
    EXPECT_FALSE(s.after_read(51'000));
    s.on_other(51'001);
    EXPECT_EQ(s.after_read(51'001), (LiveEnd{4, 0}));
  }
}

}  // namespace
}  // namespace kova::live
