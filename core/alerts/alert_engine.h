#pragma once
// The alert engine as the print feed reaches it: the rules it reads, the
// per-rule detectors, the duplicate window and the fired events. This is the
// engine's least form: it keeps the duplicate window (200,000 identity keys),
// the day and newest print time, and one detector per enabled rule with its
// incompleteness marks; rule evaluation proper plugs in behind
// `evaluate_rules_on_print`.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kova::alerts {

// The fields of a rule the feed and the engine read.
struct Rule {
  std::string id;
  bool enabled = false;
  std::vector<std::string> tickers;  // scope; empty = every ticker
  double min_premium = 0;
  double threshold = 0;
  uint64_t window_secs = 0;
  std::string cmp;      // ">=", "<=" ...
  std::string measure;  // "bought_premium", "largest_print" ...
  bool operator==(const Rule&) const = default;
};

// One print as the engine tests it.
struct AlertPrint {
  int64_t time_ms = 0;
  std::string ticker;
  std::string contract;
  std::optional<int64_t> expiry_day;
  double strike = 0;
  uint8_t right = 0;  // 1 put
  uint8_t side = 2;
  int64_t size = 0;
  int64_t premium_cents = 0;
  double price = 0;
  uint64_t identity = 0;
};

struct AlertEvent {
  std::string rule;
  std::string ticker;
  double strike = 0;
  std::string expiry;
  std::string right;
  int64_t time_ms = 0;
  std::optional<std::string> replay;
  // Alerts raised by a pane (not a rule) carry their name and the notice
  // texts; empty for the engine's own alerts.
  std::string rule_name;
  std::string line_en, line_ar, why_en, why_ar;
};

// The compiled form of one enabled rule.
struct RuleDetector {
  std::string id;
  uint64_t window_secs = 0;
  uint8_t incomplete_state = 0;  // 0 complete; 1 incomplete, start unknown; 2 since incomplete_since_ms
  uint8_t incomplete_cause = 0;  // 1 a new connection; 2 the feed skipped prints; 3 just began
  int64_t incomplete_since_ms = 0;
  uint64_t skipped = 0;
  bool watched = false;  // the watch set carries the rule's prints
};

inline constexpr size_t kDuplicateWindow = 200'000;

struct AlertEngine {
  std::vector<RuleDetector> detectors;
  uint64_t duplicates = 0;
  std::optional<int64_t> day;  // New York day of the newest print
  int64_t newest_print_ms = 0;
  double floor = 0;  // dollars: the whole-market stream sends no print below it
  // The identities of the latest prints, oldest first.
  std::deque<uint64_t> seen_order;
  std::unordered_set<uint64_t> seen;
};

// One detector per enabled rule, in rule order.
AlertEngine build_alert_engine(const std::vector<Rule>& rules);

// Tests one print: a print whose identity is in the window only counts as a
// duplicate; otherwise the day, newest time and window move on, a detector in
// state 1 gets the print's time, and the fired events are given (none in this
// least form).
std::vector<AlertEvent> evaluate_rules_on_print(AlertEngine& engine, const AlertPrint& print);

// Marks a rule's detector as possibly missing prints (a new connection: cause
// 1, count 0).
void mark_rule_incomplete(AlertEngine& engine, std::string_view rule_id, uint8_t cause, uint64_t count);

}  // namespace kova::alerts
