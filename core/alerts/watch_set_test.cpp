#include "core/alerts/watch_set.h"

#include <gtest/gtest.h>

#include "core/alerts/alert_feed.h"

namespace kova::alerts {
namespace {

Rule watch_rule(std::string id, std::vector<std::string> tickers, double min_premium = 0) {
  Rule r;
  r.name = id;
  r.id = std::move(id);
  r.scope.tickers = std::move(tickers);
  r.scope.min_premium = min_premium;
  r.measure = Measure::total_premium;
  r.threshold = 1;
  r.window_secs = 60;
  return r;
}

TEST(AlertWatchSet, GroupsAndCoverage) {
  const WatchBuild b = build_watch_set(
      {watch_rule("a", {"SPY"}), watch_rule("b", {"QQQ"}), watch_rule("c", {}, 50'000)}, {});
  ASSERT_EQ(b.groups.size(), 2u);
  EXPECT_TRUE(b.groups[0].tickers.empty());
  EXPECT_EQ(b.groups[0].floor, 50'000);
  EXPECT_EQ(b.groups[1].tickers, (std::vector<std::string>{"SPY", "QQQ"}));
  EXPECT_EQ(b.coverage[0].groups, std::vector<size_t>{1});
  EXPECT_EQ(b.coverage[1].groups, std::vector<size_t>{1});
  EXPECT_EQ(b.coverage[2].groups, std::vector<size_t>{0});
  // The whole-market group sends no symbols; a group floor of 0 no minimum.
  EXPECT_EQ(alerts_watch_args(b.groups[0]), R"({"last":0,"rate":500,"min_premium":5E4})");
  EXPECT_EQ(alerts_watch_args(b.groups[1]), R"({"last":0,"rate":500,"symbols":["SPY","QQQ"]})");
}

TEST(AlertWatchSet, TwentyGroupsOfSixtyAtMost) {
  // 20 rules of 60 distinct tickers each, then one with the 1,201st.
  std::vector<Rule> rules;
  for (int g = 0; g < 20; ++g) {
    std::vector<std::string> tickers;
    for (int i = 0; i < 60; ++i) tickers.push_back("T" + std::to_string(g * 60 + i));
    rules.push_back(watch_rule("r" + std::to_string(g), tickers));
  }
  rules.push_back(watch_rule("last", {"T1200"}));
  const WatchBuild b = build_watch_set(rules, {});
  ASSERT_EQ(b.groups.size(), 20u);
  for (const WatchGroup& g : b.groups) EXPECT_EQ(g.tickers.size(), 60u);
  EXPECT_EQ(b.coverage[0].kind, RuleWatch::Kind::groups);
  EXPECT_EQ(b.coverage[19].groups, std::vector<size_t>{19});
  EXPECT_EQ(b.coverage[20].kind, RuleWatch::Kind::not_watched);
  // A rule that fails the check is in no group and has no coverage.
  Rule bad = watch_rule("BAD", {"SPY"});
  EXPECT_TRUE(build_watch_set({bad}, {}).coverage.empty());
}

TEST(AlertWatchSet, FloorOnlyAndWholeTape) {
  WatchInputs in;
  in.raw_floor = 25'000;
  WatchBuild b = build_watch_set({watch_rule("low", {}, 10'000)}, in);
  EXPECT_EQ(b.coverage[0].kind, RuleWatch::Kind::floor_only);
  EXPECT_EQ(b.coverage[0].stream_floor, 25'000);
  EXPECT_EQ(b.groups[0].floor, 25'000);
  b = build_watch_set({watch_rule("high", {}, 50'000)}, in);
  EXPECT_EQ(b.coverage[0].kind, RuleWatch::Kind::groups);
  // A single-print rule's limit is the larger of its minimum and threshold.
  Rule single = watch_rule("single", {}, 10'000);
  single.window_secs = 0;
  single.threshold = 30'000;
  EXPECT_EQ(effective_minimum(single), 30'000);
  EXPECT_EQ(build_watch_set({single}, in).coverage[0].kind, RuleWatch::Kind::groups);
  // The whole tape: one group over everything, every rule on it.
  in.whole_tape = in.tape_started = true;
  b = build_watch_set({watch_rule("a", {"SPY"}), watch_rule("low", {}, 10)}, in);
  ASSERT_EQ(b.groups.size(), 1u);
  EXPECT_EQ(b.groups[0], WatchGroup{});
  EXPECT_EQ(b.coverage[0].groups, std::vector<size_t>{0});
}

TEST(AlertWatchSet, RebuildRestartsOnlyChangedCoverage) {
  AlertsState s;
  std::vector<std::string> first(60);
  for (int i = 0; i < 60; ++i) first[i] = "A" + std::to_string(i);
  s.rules = {watch_rule("wide", first, 1'000), watch_rule("b", {"ZZZ"}, 2'000)};
  s.engine = build_alert_engine(s.rules);
  EXPECT_TRUE(rebuild_alert_watch_set(s, {}));
  EXPECT_TRUE(s.engine.detectors[0].watched);
  EXPECT_FALSE(rebuild_alert_watch_set(s, {}));  // nothing changed: no work
  s.engine.latest_ms = 1'000;
  // The rules unchanged but forced: no restart.
  s.engine.detectors[1].watch_state = WatchState::from_start;
  EXPECT_TRUE(rebuild_alert_watch_set(s, {}, true));
  EXPECT_EQ(s.engine.detectors[1].watch_state, WatchState::from_start);
  // A new rule's ticker placed before ZZZ changes the group carrying ZZZ:
  // b restarts with the just-began cause, wide does not.
  s.rules.insert(s.rules.begin() + 1, watch_rule("c", {"NEW"}, 5'000));
  rebuild_detectors(s.engine, s.rules);
  s.engine.detectors[0].watch_state = WatchState::from_start;
  s.engine.detectors[2].watch_state = WatchState::from_start;
  EXPECT_TRUE(rebuild_alert_watch_set(s, {}));
  EXPECT_EQ(s.engine.detectors[0].watch_state, WatchState::from_start);
  const RuleDetector& b = s.engine.detectors[2];
  EXPECT_EQ(b.rule.id, "b");
  EXPECT_EQ(b.watch_state, WatchState::watching);
  EXPECT_EQ(b.watch_since_ms, 1'000);
  EXPECT_EQ(b.gap_reason, static_cast<uint8_t>(GapReason::just_began));
  EXPECT_TRUE(b.watched);
  // A floor from the stream sets the engine's floor.
  EXPECT_TRUE(rebuild_alert_watch_set(s, WatchInputs{false, false, 12'500}));
  EXPECT_EQ(s.engine.floor, 12'500);
}

}  // namespace
}  // namespace kova::alerts

namespace kova::alerts {
namespace {

// The live inputs move the set; while a replay runs its state is left alone.
TEST(AlertWatchSet, LiveInputsUpdateOutsideAReplayOnly) {
  AlertFeed feed;
  feed.state.rules = {watch_rule("a", {"SPY"})};
  feed.state.engine = build_alert_engine(feed.state.rules);
  auto whole = [](WatchInputs& w) {
    w.whole_tape = true;
    w.tape_started = true;
  };
  EXPECT_TRUE(update_live_watch_inputs(feed, whole));
  ASSERT_EQ(live_watch_groups(feed).size(), 1u);
  EXPECT_TRUE(live_watch_groups(feed)[0].tickers.empty());
  EXPECT_FALSE(update_live_watch_inputs(feed, whole));  // nothing moved
  feed.state.replay_label = "2026-03-09";
  EXPECT_FALSE(update_live_watch_inputs(feed, [](WatchInputs& w) { w.whole_tape = false; }));
  EXPECT_TRUE(feed.state.watch_inputs.whole_tape);
  feed.state.replay_label.reset();
  EXPECT_TRUE(update_live_watch_inputs(feed, [](WatchInputs& w) { w.whole_tape = false; }));
  EXPECT_EQ(live_watch_groups(feed)[0].tickers, std::vector<std::string>{"SPY"});
}

}  // namespace
}  // namespace kova::alerts
