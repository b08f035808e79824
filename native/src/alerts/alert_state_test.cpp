#include "native/src/alerts/alert_state.h"

#include <gtest/gtest.h>

#include "core/alerts/alert_feed.h"
#include "core/alerts/alert_wording.h"
#include "core/alerts/rule.h"

namespace kova {
namespace {

// The engine's fired alerts reach the application with their time, author,
// wording and replay day, and count as unread until seen.
TEST(AlertStateUpkeep, EngineAlertsReachTheApplication) {
  AlertStore store;
  const auto feed_ptr = std::make_shared<alerts::AlertFeed>();
  alerts::AlertFeed& feed = *feed_ptr;
  alerts::AlertEvent e;
  e.rule_id = "big";
  e.rule_name = "Big";
  e.ticker = "SPY";
  e.contract = alerts::AlertContract{"SPY260116P00600000", "2026-01-16"};
  e.strike = 600;
  e.put = true;
  e.value = 3'000'000;
  e.threshold = 2'000'000;
  e.at_ms = 1'768'577'400'000;
  e.author = alerts::Author::agent;
  e.replay_label = "2026-01-15";
  feed.state.events.emplace_back(4, e);
  feed.state.unread = 1;
  store.with([&](AlertState& s) { s.feed = feed_ptr; });
  EXPECT_TRUE(alert_events_matching(store, 4).empty());
  const std::vector<FiredEvent> got = alert_events_matching(store, 3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].seq, 4u);
  const AlertEvent& a = got[0].event;
  EXPECT_EQ(a.rule, "big");
  EXPECT_EQ(a.expiry, "2026-01-16");
  EXPECT_EQ(a.right, "P");
  EXPECT_EQ(a.at_ms, 1'768'577'400'000);
  EXPECT_EQ(a.author, "agent");
  EXPECT_EQ(a.replay_label, "2026-01-15");
  EXPECT_EQ(a.line_en, alerts::alert_line_text(e, false));
  EXPECT_EQ(a.line_ar, alerts::alert_line_text(e, true));
  EXPECT_FALSE(a.line_en.empty());
  EXPECT_EQ(alert_unread_count(store), 1u);
  clear_alert_unread(store);
  EXPECT_EQ(alert_unread_count(store), 0u);
  EXPECT_EQ(feed.state.unread, 0u);
}

// A feed whose live side has ended is no longer read: the ring alone answers.
TEST(AlertStateUpkeep, AnEndedFeedIsLeftAlone) {
  AlertStore store;
  auto feed = std::make_shared<alerts::AlertFeed>();
  feed->state.events.emplace_back(9, alerts::AlertEvent{});
  feed->state.unread = 2;
  store.with([&](AlertState& s) {
    s.feed = feed;
    s.ring.push_back(FiredEvent{AlertEvent{"r", "SPX"}, 1, false});
    s.unread = 1;
  });
  EXPECT_EQ(alert_events_matching(store, 0).size(), 2u);
  EXPECT_EQ(alert_unread_count(store), 3u);
  feed.reset();
  EXPECT_EQ(alert_events_matching(store, 0).size(), 1u);
  EXPECT_EQ(alert_unread_count(store), 1u);
  EXPECT_EQ(alert_log_size(store), 1u);
  alerts_housekeeping(store, 1'000);
  store.with([](AlertState& s) { rebuild_detectors(s); });
}

// A quieted rule stays quiet until its instant, and only that rule.
TEST(AlertStateUpkeep, QuietRulesEndAtTheirInstant) {
  AlertStore store;
  quiet_alert_rule(store, "sweeps", 5'000);
  EXPECT_TRUE(alert_rule_quiet(store, "sweeps", 4'999));
  EXPECT_FALSE(alert_rule_quiet(store, "sweeps", 5'000));
  EXPECT_FALSE(alert_rule_quiet(store, "big", 0));
}

// The start-up's rules reach the engine; the tick trims its windows.
TEST(AlertStateUpkeep, RulesReachTheEngineAndTheTickTrimsIt) {
  AlertStore store;
  const auto feed_ptr = std::make_shared<alerts::AlertFeed>();
  alerts::AlertFeed& feed = *feed_ptr;
  alerts::Rule r = alerts::builtin_alert_rules()[1];  // $2M bought in 60 s
  r.enabled = true;
  store.with([&](AlertState& s) {
    s.settings_dir = "/nonexistent-kova-settings";
    s.rules = {r};
    s.feed = feed_ptr;
    rebuild_detectors(s);
    s.ring.push_back(FiredEvent{});
  });
  {
    std::lock_guard lock(feed.lock);
    ASSERT_EQ(feed.state.engine.detectors.size(), 1u);
    EXPECT_EQ(feed.state.engine.detectors[0].rule, r);
    EXPECT_EQ(feed.state.log.folder, std::filesystem::path("/nonexistent-kova-settings"));
    alerts::AlertPrint p;
    p.time_ms = 1'768'577'400'000;
    p.contract = "SPY260116C00600000";
    p.premium_cents = 100;
    p.side = 0;
    alerts::alert_feed_print(feed.state, p, false, 1'000);
    EXPECT_EQ(feed.state.engine.detectors[0].kept_prints, 1u);
  }
  alerts_housekeeping(store, 1'000 + 89'000);
  EXPECT_EQ(feed.state.engine.detectors[0].kept_prints, 1u);
  alerts_housekeeping(store, 1'000 + 91'000);
  EXPECT_EQ(feed.state.engine.detectors[0].kept_prints, 0u);
  EXPECT_EQ(alert_log_size(store), 1u);
  // The same rules again: the detector keeps its state.
  feed.state.engine.detectors[0].fired_today = 7;
  store.with([](AlertState& s) { rebuild_detectors(s); });
  EXPECT_EQ(feed.state.engine.detectors[0].fired_today, 7u);
}

}  // namespace
}  // namespace kova
