#include "core/alerts/alert_feed.h"

#include <gtest/gtest.h>

namespace kova::alerts {
namespace {

AlertPrint print_at(int64_t ms, uint64_t identity) {
  AlertPrint p;
  p.time_ms = ms;
  p.identity = identity;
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
  s.events.emplace_back(1, AlertEvent{"r"});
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
  EXPECT_EQ(s.recent_prints.back()->identity, 3u);
  // The duplicate window forgets the oldest identity past 200,000.
  AlertEngine e;
  for (uint64_t i = 0; i <= kDuplicateWindow; ++i) evaluate_rules_on_print(e, print_at(kDay1, i + 10));
  evaluate_rules_on_print(e, print_at(kDay1, 10));
  EXPECT_EQ(e.duplicates, 0u);
  evaluate_rules_on_print(e, print_at(kDay1, kDuplicateWindow + 10));
  EXPECT_EQ(e.duplicates, 1u);
}

TEST(AlertFeed, SkippedMarks) {
  AlertsState s;
  s.rules = {Rule{.id = "spx", .enabled = true, .tickers = {"SPX"}},
             Rule{.id = "all", .enabled = true},
             Rule{.id = "big", .enabled = true, .min_premium = 50'000, .threshold = 1'000'000,
                  .cmp = ">=", .measure = "largest_print"},
             Rule{.id = "off", .enabled = false}};
  s.engine = build_alert_engine(s.rules);
  auto det = [&](const char* id) -> RuleDetector& {
    for (auto& d : s.engine.detectors)
      if (d.id == id) return d;
    throw std::runtime_error("no detector");
  };
  note_skipped_prints(s, {}, 0, false, 0);
  EXPECT_EQ(s.skipped_total, 0u);

  const std::vector<std::string> syms = {"SPX", "QQQ"};
  note_skipped_prints(s, syms, 3, true, 0);
  EXPECT_EQ(det("spx").skipped, 3u);
  EXPECT_EQ(det("spx").incomplete_state, 1);  // no print time yet
  EXPECT_EQ(det("all").skipped, 0u);

  note_skipped_prints(s, {}, 2, true, 600'000);
  EXPECT_EQ(det("all").skipped, 2u);
  EXPECT_EQ(det("big").skipped, 0u);  // its limit is 1,000,000
  note_skipped_prints(s, {}, 2, true, 1'200'000);
  EXPECT_EQ(det("big").skipped, 2u);
  EXPECT_EQ(det("all").skipped, 4u);  // state 1 keeps its count
  EXPECT_EQ(s.skipped_total, 7u);

  // Marked 30 s ago with a 60 s window: adds; 90 s ago: starts again.
  s.engine.newest_print_ms = kDay1;
  RuleDetector& all = det("all");
  all.incomplete_state = 2;
  all.incomplete_since_ms = kDay1 - 30'000;
  all.skipped = 10;
  note_skipped_prints(s, {}, 1, false, 0);
  EXPECT_EQ(all.skipped, 11u);
  EXPECT_EQ(all.incomplete_cause, 2);
  all.incomplete_since_ms = kDay1 - 90'000;
  note_skipped_prints(s, {}, 1, false, 0);
  EXPECT_EQ(all.skipped, 1u);
}

TEST(AlertFeed, MarkRuleIncomplete) {
  AlertEngine e = build_alert_engine({Rule{.id = "w", .enabled = true, .window_secs = 300}});
  e.newest_print_ms = kDay1;
  RuleDetector& d = e.detectors[0];
  d.incomplete_state = 2;
  d.incomplete_since_ms = kDay1 - 30'000;
  d.skipped = 5;
  mark_rule_incomplete(e, "w", 1, 0);
  EXPECT_EQ(d.skipped, 5u);
  d.incomplete_state = 0;
  mark_rule_incomplete(e, "w", 1, 2);
  EXPECT_EQ(d.skipped, 2u);
  EXPECT_EQ(d.incomplete_state, 2);
  EXPECT_EQ(d.incomplete_cause, 1);
  mark_rule_incomplete(e, "nope", 1, 9);  // no such detector: nothing
}

}  // namespace
}  // namespace kova::alerts
