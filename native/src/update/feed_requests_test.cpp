#include "native/src/update/feed_requests.h"

#include <gtest/gtest.h>

#include "core/live/live_command.h"

namespace kova {
namespace {

class FeedRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_.stream = &stream_;
    src_.tape_feed_ready = true;
    src_.diag = [this](std::string_view topic, std::string_view text) {
      lines_.push_back(std::string(topic) + ": " + std::string(text));
    };
  }
  // A hello was received with these limits on this connection.
  void hello(bool full_tape, double floor = 0, std::string run = "run-1") {
    stream_.state.limits_held = true;
    stream_.state.hello_seen = true;
    stream_.state.limits.full_tape = full_tape;
    stream_.state.limits.wildcard_min_premium = floor;
    stream_.state.run = std::move(run);
  }
  std::vector<std::string> texts(const std::vector<std::string>& held, int64_t now = 1'000'000) {
    std::vector<std::string> out;
    for (const WantedFeed& f : quote_feed_requests(held, state_, src_, now))
      out.push_back(f.holder + " " + f.request.topic + " " + f.request.channel + " " + f.request.args_json);
    return out;
  }
  live::StreamStateRecord stream_;
  FeedRequestSources src_;
  FeedRequestState state_;
  std::vector<std::string> lines_;
};

TEST_F(FeedRequestsTest, NothingUntilTheVaultIsReady) {
  src_.tape_feed_ready = false;
  EXPECT_TRUE(texts({"SPXW"}).empty());
  EXPECT_TRUE(state_.held.empty());
}

TEST_F(FeedRequestsTest, HeldSymbolsGoInGroupsOfSixtyBesideTheWildcardAndTheWatches) {
  hello(false, 250'000);
  std::vector<std::string> held;
  for (int i = 0; i < 63; ++i) held.push_back("T" + std::to_string(100 + i));
  src_.alert_watches = {AlertWatch{{"T100", "T101"}, 0, 250}, AlertWatch{{"T102"}, 50'000, 500},
                        AlertWatch{{}, 0, 500}};
  std::vector<size_t> changes;
  src_.held_symbols_changed = [&](const std::vector<std::string>& h) { changes.push_back(h.size()); };
  const std::vector<std::string> got = texts(held);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], R"(feed#core core:status tape {"last":0,"min_premium":250000.0,"rate":500})");
  EXPECT_EQ(got[1], R"(feed#core local:alerts tape {"last":0,"rate":250,"symbols":["T100","T101"]})");
  EXPECT_EQ(got[2],
            R"(feed#core local:alerts tape {"last":0,"min_premium":50000.0,"rate":500,"symbols":["T102"]})");
  // T100 and T101 are covered by the floorless watch; T102 (with a floor) is
  // not: 61 symbols in two requests.
  EXPECT_NE(got[3].find(R"("symbols":["T102","T103")"), std::string::npos) << got[3];
  EXPECT_NE(got[3].find(R"("T161"])"), std::string::npos) << got[3];
  EXPECT_EQ(got[4], R"(feed#core core:status tape {"last":0,"rate":500,"symbols":["T162"]})");
  texts(held);  // the same list: the workers are not told again
  EXPECT_EQ(changes, (std::vector<size_t>{63}));

  EXPECT_EQ(texts({}), (std::vector<std::string>{
                           R"(feed#core core:status tape {"last":0,"min_premium":250000.0,"rate":500})",
                           R"(feed#core local:alerts tape {"last":0,"rate":250,"symbols":["T100","T101"]})",
                           R"(feed#core local:alerts tape {"last":0,"min_premium":50000.0,"rate":500,"symbols":["T102"]})"}));
}

TEST_F(FeedRequestsTest, AFullTapeGatewayTakesThePlainStreamAndTheDayRequestsOnly) {
  hello(true, 250'000);
  stream_.state.today = live::DayCatchup{live::DayCatchup::Kind::want, "run-1"};
  EXPECT_EQ(texts({"SPXW", "QQQ"}), (std::vector<std::string>{R"(feed#core core:status tape {"last":0,"rate":500})",
                                                               R"(feed#day core:day day {})"}));
  stream_.state.today.kind = live::DayCatchup::Kind::asked;
  EXPECT_EQ(texts({}).size(), 2u);
  stream_.state.today.kind = live::DayCatchup::Kind::retry;
  EXPECT_EQ(texts({}).size(), 1u);
  // Before any hello: the plain stream.
  stream_.state = {};
  EXPECT_EQ(texts({"SPXW"}), (std::vector<std::string>{R"(feed#core core:status tape {"last":0,"rate":500})"}));
}

TEST_F(FeedRequestsTest, ThePreviousDayIsAskedWhenTodaysSummaryBeganAtTheRollAfterTheOpen) {
  // The tape's day opens at 13:30 UTC on 2026-03-10; the next UTC midnight is after it.
  const int64_t open = 1'773'149'400'000;
  const int64_t next_midnight = 1'773'187'200'000;
  src_.tape_day_open_ms = open;
  EXPECT_TRUE(previous_day_wanted(next_midnight, open));
  EXPECT_FALSE(previous_day_wanted(next_midnight + 1, open));   // not a whole day
  EXPECT_FALSE(previous_day_wanted(next_midnight - 86'400'000, open));  // before the open
  EXPECT_FALSE(previous_day_wanted(next_midnight, std::nullopt));  // no tape day

  hello(true);
  live::DayCatchup applied{live::DayCatchup::Kind::applied, "run-1"};
  applied.start_ms = next_midnight;
  stream_.state.today = applied;
  std::vector<std::string> got = texts({});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], R"(feed#day core:day-previous day {"which":"previous"})");
  EXPECT_EQ(stream_.state.previous.kind, live::PrevDayCatchup::Kind::wanted);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0],
            "day summary: previous day: wanted (today's summary began at the gateway's roll, after the session)");

  // Asked 45 s ago: still asked; 45.001 s: no answer, not needed.
  stream_.state.previous = live::PrevDayCatchup{live::PrevDayCatchup::Kind::asked, "run-1", "d9", 1'000'000};
  EXPECT_EQ(texts({}, 1'045'000).size(), 2u);
  EXPECT_EQ(texts({}, 1'045'001).size(), 1u);
  EXPECT_EQ(stream_.state.previous.kind, live::PrevDayCatchup::Kind::not_needed);
  EXPECT_EQ(lines_.back(), "day summary: previous day: no answer");

  // A new run's applied summary decides again: a from time that is no whole day.
  stream_.state.run = "run-2";
  stream_.state.today.run = "run-2";
  stream_.state.today.start_ms = next_midnight + 5;
  EXPECT_EQ(texts({}).size(), 1u);
  EXPECT_EQ(lines_.back(), "day summary: previous day: not needed");
}

}  // namespace
}  // namespace kova
