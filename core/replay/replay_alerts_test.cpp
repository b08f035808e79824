#include "core/replay/replay_alerts.h"

#include <gtest/gtest.h>

namespace kova::replay {
namespace {

alerts::Rule enabled_rule(std::string id) {
  alerts::Rule r;
  r.id = std::move(id);
  r.name = r.id;
  r.threshold = 1;
  r.window_secs = 60;
  return r;
}

TEST(ReplayAlerts, TheLiveStateComesBackWithRulesEditedDuringTheReplay) {
  alerts::AlertFeed feed;
  feed.state.rules = {enabled_rule("a")};
  feed.state.engine = alerts::build_alert_engine(feed.state.rules);
  feed.state.events.push_back({1, alerts::AlertEvent{}});
  feed.state.unread = 1;
  ReplayAlertSwap swap(feed);

  swap.enter("2026-01-16");
  EXPECT_TRUE(feed.state.events.empty());
  EXPECT_EQ(feed.state.unread, 0u);
  EXPECT_EQ(feed.state.replay_label, "2026-01-16");
  EXPECT_EQ(feed.state.engine.detectors.size(), 1u);
  // A second day within the replay keeps the first saved state.
  feed.state.events.push_back({1, alerts::AlertEvent{}});
  swap.enter("2026-01-15");
  EXPECT_TRUE(feed.state.events.empty());
  EXPECT_EQ(feed.state.replay_label, "2026-01-15");

  feed.state.rules.push_back(enabled_rule("b"));  // edited during the replay
  swap.restart();
  EXPECT_EQ(feed.state.engine.detectors.size(), 2u);
  swap.leave();
  EXPECT_FALSE(feed.state.replay_label);
  EXPECT_EQ(feed.state.events.size(), 1u);
  EXPECT_EQ(feed.state.unread, 1u);
  EXPECT_EQ(feed.state.rules.size(), 2u);
  EXPECT_EQ(feed.state.engine.detectors.size(), 2u);
  swap.leave();  // nothing saved: unchanged
  EXPECT_EQ(feed.state.events.size(), 1u);
}

}  // namespace
}  // namespace kova::replay
