#include "core/alerts/alert_feed.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace kova::alerts {
namespace {

AlertPrint print_at(int64_t ms, uint64_t identity) {
  AlertPrint p;
  p.time_ms = ms;
  p.fingerprint = identity;
  p.ticker = "SPY";
  return p;
}

constexpr int64_t kDay1 = 1'768'577'400'000;  // 2026-01-16 10:30 New York
constexpr int64_t kDay2 = kDay1 + 86'400'000;


TEST(AlertFeed, DuplicatesChangeNothing) {
  AlertsState s;
  EXPECT_FALSE(alert_feed_print(s, print_at(kDay1, 7), true, 100));
  EXPECT_EQ(s.recent_prints.size(), 1u);
  EXPECT_EQ(s.last_print_at_ms, 100);
  EXPECT_FALSE(alert_feed_print(s, print_at(kDay1 + 5, 7), true, 200));
  EXPECT_EQ(s.recent_prints.size(), 1u);
  EXPECT_EQ(s.last_print_at_ms, 100);
  EXPECT_EQ(s.engine.duplicates, 1u);
}

TEST(AlertFeed, DayRuleAndRing) {
  AlertsState s;
  s.events.emplace_back(1, AlertEvent{.rule_id = "r"});
  s.unread = 1;
  alert_feed_print(s, print_at(kDay1, 1), false, 1);  // first print adopts the day
  EXPECT_EQ(s.events.size(), 1u);
  alert_feed_print(s, print_at(kDay2, 2), false, 2);  // the next day clears the list
  EXPECT_TRUE(s.events.empty());
  EXPECT_EQ(s.unread, 0u);
  for (uint64_t i = 0; i < kMaxRecentPrints; ++i) s.recent_prints.push_back(std::make_shared<const AlertPrint>());
  alert_feed_print(s, print_at(kDay2, 3), true, 3);
  EXPECT_EQ(s.recent_prints.size(), kMaxRecentPrints);
  EXPECT_TRUE(s.recent_prints_trimmed);
  EXPECT_EQ(s.recent_prints.back()->fingerprint, 3u);
  // The duplicate window forgets the oldest identity past 200,000.
  AlertEngine e;
  for (uint64_t i = 0; i <= kDuplicateWindow; ++i) evaluate_rules_on_print(e, print_at(kDay1, i + 10));
  evaluate_rules_on_print(e, print_at(kDay1, 10));
  EXPECT_EQ(e.duplicates, 0u);
  evaluate_rules_on_print(e, print_at(kDay1, kDuplicateWindow + 10));
  EXPECT_EQ(e.duplicates, 1u);
}

Rule feed_rule(std::string id, std::vector<std::string> tickers = {}) {
  Rule r;
  r.id = id;
  r.name = id;
  r.scope.tickers = std::move(tickers);
  r.window_secs = 60;
  r.threshold = 1;
  return r;
}

TEST(AlertFeed, SkippedPrintsRestartTheRulesTheyBelongTo) {
  AlertsState s;
  Rule big = feed_rule("big");
  big.window_secs = 0;
  big.measure = Measure::largest_print;
  big.scope.min_premium = 50'000;
  big.threshold = 1'000'000;
  Rule off = feed_rule("off");
  off.enabled = false;
  s.rules = {feed_rule("spx", {"SPX"}), feed_rule("all"), big, off};
  s.engine = build_alert_engine(s.rules);
  auto det = [&](const char* id) -> RuleDetector& {
    for (auto& d : s.engine.detectors)
      if (d.rule.id == id) return d;
    throw std::runtime_error("no detector");
  };
  note_skipped_prints(s, {}, 0, false, 0);
  EXPECT_EQ(s.skipped_total, 0u);

  const std::vector<std::string> syms = {"SPX", "QQQ"};
  note_skipped_prints(s, syms, 3, true, 0);
  EXPECT_EQ(det("spx").missed_prints, 3u);
  EXPECT_EQ(det("spx").watch_state, WatchState::armed);  // no print time yet
  EXPECT_EQ(det("spx").gap_reason, static_cast<uint8_t>(GapReason::feed_too_busy));
  EXPECT_EQ(det("all").missed_prints, 0u);

  note_skipped_prints(s, {}, 2, true, 600'000);
  EXPECT_EQ(det("all").missed_prints, 2u);
  EXPECT_EQ(det("big").missed_prints, 0u);  // its limit is 1,000,000
  note_skipped_prints(s, {}, 2, true, 1'200'000);
  EXPECT_EQ(det("big").missed_prints, 2u);
  EXPECT_EQ(det("all").missed_prints, 4u);  // an armed watch keeps its count
  EXPECT_EQ(s.skipped_total, 7u);

  // Restarted 30 s ago with a 60 s window: adds up; 90 s ago: starts again.
  s.engine.latest_ms = kDay1;
  RuleDetector& all = det("all");
  all.watch_state = WatchState::watching;
  all.watch_since_ms = kDay1 - 30'000;
  all.missed_prints = 10;
  note_skipped_prints(s, {}, 1, false, 0);
  EXPECT_EQ(all.missed_prints, 11u);
  all.watch_since_ms = kDay1 - 90'000;
  note_skipped_prints(s, {}, 1, false, 0);
  EXPECT_EQ(all.missed_prints, 1u);
  EXPECT_EQ(all.watch_since_ms, kDay1);
  restart_rule_watch(s.engine, "nope", GapReason::connection_dropped, 9);  // no such rule: nothing

  // A second hello of the stream restarts every enabled rule; not in a replay.
  AlertFeed feed;
  feed.state.rules = {feed_rule("x")};
  feed.state.engine = build_alert_engine(feed.state.rules);
  feed.state.engine.latest_ms = kDay1;
  feed.state.replay_label = "2026-01-15";
  alerts_stream_reconnected(feed);
  EXPECT_EQ(feed.state.engine.detectors[0].watch_state, WatchState::armed);
  feed.state.replay_label.reset();
  alerts_stream_reconnected(feed);
  EXPECT_EQ(feed.state.engine.detectors[0].watch_state, WatchState::watching);
  EXPECT_EQ(feed.state.engine.detectors[0].watch_since_ms, kDay1);
  EXPECT_EQ(feed.state.engine.detectors[0].gap_reason, static_cast<uint8_t>(GapReason::connection_dropped));
}

// Fired alerts are logged only outside a replay; the housekeeping trim
// leaves 30 s beyond the window and drops passed quiet entries.
TEST(AlertFeed, LogsLiveAlertsAndTrimsOnTheHousekeepingTick) {
  const auto dir = std::filesystem::temp_directory_path() / ("kova_alert_feed_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  AlertsState s;
  Rule r = feed_rule("w");
  r.threshold = 1;
  r.cooldown_secs = 300;
  s.rules = {r};
  s.engine = build_alert_engine(s.rules);
  s.log.folder = dir;
  AlertPrint p = print_at(kDay1, 1);
  p.premium_cents = 500;
  p.side = 0;
  p.contract = "SPY260116C00600000";
  EXPECT_TRUE(alert_feed_print(s, p, false, 1'000));
  EXPECT_TRUE(std::filesystem::exists(dir / "alerts-2026-01-16.log"));
  s.replay_label = "2026-01-15";
  p.fingerprint = 2;
  p.contract = "SPY260116P00600000";
  EXPECT_TRUE(alert_feed_print(s, p, false, 1'000));
  EXPECT_EQ(s.events.back().second.replay_label, "2026-01-15");
  EXPECT_EQ(s.log.count, 1u);  // the replay's alert is not logged
  s.replay_label.reset();
  EXPECT_EQ(alert_log_size(s), 2u);

  // Engine now = newest print + monotonic time since it arrived.
  EXPECT_EQ(alert_engine_now_ms(s, 61'000), kDay1 + 60'000);
  const RuleDetector& d = s.engine.detectors[0];
  prune_alert_windows(s, 1'000 + 89'000);  // 89 s on: 60 s window + 30 s grace not passed
  EXPECT_EQ(d.kept_prints, 2u);
  prune_alert_windows(s, 1'000 + 91'000);
  EXPECT_EQ(d.kept_prints, 0u);
  EXPECT_EQ(d.windows.size(), 2u);  // both fired 91 s ago with a 300 s cooldown
  prune_alert_windows(s, 1'000 + 400'000);
  EXPECT_TRUE(d.windows.empty());

  quiet_alert_rule(s, "w", 5'000);
  prune_alert_windows(s, 604'999);
  EXPECT_EQ(s.quiet.count("w"), 1u);
  prune_alert_windows(s, 605'000);
  EXPECT_TRUE(s.quiet.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kova::alerts
