#include "native/src/alerts/alert_state.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/alerts/alert_feed.h"
#include "core/alerts/rule.h"

namespace kova {
namespace {

// The start-up's rules reach the engine whole; the tick trims its windows.
TEST(AlertStateUpkeep, RulesReachTheEngineAndTheTickTrimsIt) {
  alerts::AlertFeed feed;
  alerts::Rule r = alerts::builtin_alert_rules()[1];  // $2M bought in 60 s
  r.enabled = true;
  Rule held;
  held.id = r.id;
  held.name = r.name;
  held.enabled = true;
  held.doc = boost::json::parse(alerts::rule_to_json(r));
  Rule partial;  // not a whole rule: kept, never run
  partial.id = "partial";
  partial.enabled = true;
  partial.doc = boost::json::parse(R"({"id":"partial"})");
  with_alert_state([&](AlertState& s) {
    s.settings_dir = "/nonexistent-kova-settings";
    s.rules = {partial, held};
    s.feed = &feed;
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
  alerts_housekeeping(1'000 + 89'000);
  EXPECT_EQ(feed.state.engine.detectors[0].kept_prints, 1u);
  alerts_housekeeping(1'000 + 91'000);
  EXPECT_EQ(feed.state.engine.detectors[0].kept_prints, 0u);
  EXPECT_EQ(alert_log_size(), 1u);
  // The same rules again: the detector keeps its state.
  feed.state.engine.detectors[0].fired_today = 7;
  with_alert_state([](AlertState& s) { rebuild_detectors(s); });
  EXPECT_EQ(feed.state.engine.detectors[0].fired_today, 7u);
  with_alert_state([](AlertState& s) {
    s.feed = nullptr;
    s.rules.clear();
    s.ring.clear();
    s.settings_dir.clear();
  });
}

}  // namespace
}  // namespace kova
