#include "core/live/live_command.h"
#include "core/live/live_loop.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/tape/tape_thread.h"

namespace kova::live {
namespace {

LiveControl cmd_token(std::optional<std::string> t) {
  LiveControl c{LiveControl::Kind::token};
  c.token = std::move(t);
  return c;
}

LiveControl cmd_changes(std::vector<SubChange> changes) {
  LiveControl c{LiveControl::Kind::subscriptions};
  c.changes = std::move(changes);
  return c;
}

SubChange cmd_add(std::string id, std::string ch, const char* params) {
  return SubChange{SubChange::Kind::add, std::move(id), std::move(ch),
                   std::make_shared<const boost::json::object>(json::parse_strict(params)->as_object())};
}

SubChange cmd_remove(std::string id) { return SubChange{SubChange::Kind::remove, std::move(id), "", nullptr}; }

LiveControl cmd_replay(ReplayCommand::Kind k) {
  LiveControl c{LiveControl::Kind::replay};
  c.replay.kind = k;
  return c;
}

struct CmdPushSink final : PushSink {
  std::map<std::string, std::string> map;
  bool store_pushed_document(const PushUpdate&, size_t) override { return false; }
  bool on_push_subscription_error(std::string_view, std::string_view) override { return false; }
  bool store_chain_book(const ChainBookFrame&) override { return false; }
  bool store_push_frame(const PushFrame&, size_t) override { return false; }
  void connection_greeted() override {}
  void connection_ended() override {}
  void map_push_subscription(std::string_view id, std::string_view key) override {
    map[std::string(id)] = std::string(key);
  }
  void unmap_push_subscription(std::string_view id) override { map.erase(std::string(id)); }
};

TEST(LiveCommand, TokensReconnectsAndReplaySteering) {
  LiveThreadState st;
  EXPECT_FALSE(apply_live_command(st, cmd_token(std::nullopt), nullptr));
  EXPECT_FALSE(apply_live_command(st, LiveControl{LiveControl::Kind::reconnect}, nullptr));
  EXPECT_TRUE(apply_live_command(st, cmd_token("a"), nullptr));
  EXPECT_FALSE(apply_live_command(st, cmd_token("a"), nullptr));
  EXPECT_TRUE(apply_live_command(st, LiveControl{LiveControl::Kind::reconnect}, nullptr));
  EXPECT_TRUE(apply_live_command(st, cmd_token(""), nullptr));  // empty = none
  EXPECT_FALSE(st.token.has_value());

  // Steering without a replay is dropped; after a start it queues behind it.
  EXPECT_FALSE(apply_live_command(st, cmd_replay(ReplayCommand::Kind::pause), nullptr));
  EXPECT_TRUE(st.replay_queue.empty());
  apply_live_command(st, cmd_replay(ReplayCommand::Kind::start), nullptr);
  apply_live_command(st, cmd_replay(ReplayCommand::Kind::pause), nullptr);
  EXPECT_TRUE(st.replay_start.has_value());
  ASSERT_EQ(st.replay_queue.size(), 1u);
  EXPECT_EQ(st.replay_queue[0].kind, ReplayCommand::Kind::pause);
}

TEST(LiveCommand, SubscriptionChangesKeepTheSideTables) {
  StreamStateRecord stream;
  stream.state.limits.full_tape = true;
  CmdPushSink push;
  tape::TapeHandle live = tape::spawn_tape_thread(tape::kLiveTapeBudget, tape::TapeRole::live, {});
  bool started = false;
  LiveSideTables side{&stream, &push, [&](bool start) {
                        started |= start;
                        return &live;
                      },
                      nullptr};
  LiveThreadState st;
  apply_live_command(st,
                     cmd_changes({cmd_add("c1", "tape", R"({"symbols":[]})"),
                                  cmd_add("c2", "tape", R"({"symbols":[],"side":"ask"})"),
                                  cmd_add("c3", "tape", R"({"symbols":["SPY",1],"min_premium":25000})"),
                                  cmd_add("p1", "push", R"({"key":"/a"})"), cmd_add("p2", "push", R"({"key":"/a"})"),
                                  cmd_add("", "tape", "{}")}),
                     &side);
  EXPECT_TRUE(started);
  EXPECT_EQ(st.subscriptions.size(), 6u);
  EXPECT_TRUE(stream.state.core_streams.at("c1").complete);
  EXPECT_FALSE(stream.state.core_streams.at("c2").complete);
  EXPECT_EQ(stream.state.core_streams.at("c3"), (CoreFeedStream{"c3", {"SPY"}, 25000, false}));
  EXPECT_EQ(stream.state.core_streams.size(), 3u);  // the empty id changes only the table
  EXPECT_EQ(push.map.size(), 2u);
  EXPECT_EQ(st.wanted.at("c3"), R"({"ch":"tape","formats":["bin1","json"],"id":"c3","min_premium":25000,"op":"sub","symbols":["SPY",1]})");

  apply_live_command(st, cmd_changes({cmd_remove("c1"), cmd_remove("p1"), cmd_remove("zz")}), &side);
  EXPECT_FALSE(stream.state.core_streams.contains("c1"));
  EXPECT_EQ(push.map.size(), 1u);
  EXPECT_EQ(st.subscriptions.size(), 4u);
  tape::tape_send(live, tape::TapeMessage::of(tape::TapeMessageKind::stop));
}

TEST(LiveCommand, SubscribeMessagesReadBack) {
  auto sub = subscription_from_message(
      R"({"ch":"tape","formats":["bin1","json"],"from_n":9,"id":"c1","min_premium":25000,"op":"sub"})");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->channel, "tape");
  EXPECT_EQ(json::write(*sub->params), R"({"min_premium":25000})");
  EXPECT_FALSE(subscription_from_message(R"({"id":"c1"})"));
  EXPECT_FALSE(subscription_from_message("[1]"));
}

}  // namespace
}  // namespace kova::live

namespace kova::live {
namespace {

TEST(ChainStats, LinesOnSubscribeFirstDataAndOncePerMinute) {
  ChainStats stats;
  LiveSubscription chain{"zqf", std::make_shared<const boost::json::object>(
                                    json::parse_strict(R"({"scope":"chain"})")->as_object())};
  LiveSubscription other{"zqf", std::make_shared<const boost::json::object>()};
  EXPECT_TRUE(stats.subscribed("s2", other, 0).empty());
  EXPECT_EQ(stats.subscribed("s1", chain, 1'000), std::vector<std::string>{"s1 subscribed (0 root(s))"});
  EXPECT_EQ(stats.data("s1", 10, 1'250),
            std::vector<std::string>{"s1 first arrival 250 ms after the subscription (10 rows)"});
  EXPECT_TRUE(stats.data("s1", 20, 60'999).empty());
  EXPECT_EQ(stats.data("s1", 30, 61'000), std::vector<std::string>{"s1 3.0 frames/min, 60.0 rows/min"});
  EXPECT_TRUE(stats.data("s1", 30, 62'000).empty());
  EXPECT_EQ(stats.unsubscribed("s1"), std::vector<std::string>{"s1 unsubscribed"});
  EXPECT_TRUE(stats.unsubscribed("s1").empty());

  EXPECT_EQ(stats.book_changed("k", 3, 0), std::vector<std::string>{"k first frame (3 expiries)"});
  EXPECT_TRUE(stats.book_changed("k", 1, 30'000).empty());
  EXPECT_EQ(stats.book_changed("k", 2, 60'000),
            std::vector<std::string>{"k 3.0 frames/min, 6.0 expiries changed/min"});
  EXPECT_TRUE(stats.book_changed("k", 2, 61'000).empty());  // never a second first-frame line
}

}  // namespace
}  // namespace kova::live
