#pragma once
// The alert engine's process-wide state as the start-up and the message
// handler reach it: the rule list and its source, the fired-event ring and the
// unread count. The alerts subsystem owns the detectors and the rule format;
// the start-up only loads, stores and reads through the calls below.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "native/src/alerts/alert_event.h"
#include "platform/error.h"

namespace kova::alerts {
struct AlertFeed;
struct Rule;
}  // namespace kova::alerts

namespace kova {

// One alert rule: the fields the start-up reads, and the rule's whole JSON
// object as read (kept so that a later save writes it back unchanged).
struct Rule {
  std::string id;
  std::string name;
  bool enabled = false;
  std::string author;  // "kova" built in, "agent" proposed by an agent, "me" the member's own
  boost::json::value doc;
};

// The first problem found in a rule, or nothing.
std::optional<std::string> validate_rule(const Rule& rule);

// A rule from its JSON object (id, name, enabled, author read; the rest kept).
Result<Rule> rule_from_json(const boost::json::value& v);

// Reads a rules file {"v": 1, "rules": [...]}: at most 262,144 bytes, "v"
// exactly 1, at most 50 rules, each valid, ids unique. Errors (kind parse)
// carry the reader's message.
Result<std::vector<Rule>> load_alert_rules(std::string_view text);

// The five built-in rules, all switched off.
std::vector<Rule> builtin_alert_rules();

enum class RuleSource { file, backup, builtin };

struct FiredEvent {
  AlertEvent event;
  uint64_t seq = 0;
  bool quieted = false;
};

// The state behind its lock.
struct AlertState {
  std::filesystem::path settings_dir;
  std::vector<Rule> rules;
  uint64_t rules_revision = 0;
  RuleSource source = RuleSource::builtin;
  std::optional<std::string> load_error;  // why alerts.json could not be used
  std::vector<FiredEvent> ring;
  uint64_t unread = 0;
  // The print feed's engine state (the live side's, set at start); the
  // rules go to it at every rebuild. Null: no engine runs.
  alerts::AlertFeed* feed = nullptr;
};

// Runs `f` with the state under its lock.
template <class F>
decltype(auto) with_alert_state(F&& f);

std::mutex& alert_state_mutex();
AlertState& alert_state_unlocked();

template <class F>
decltype(auto) with_alert_state(F&& f) {
  std::lock_guard lock(alert_state_mutex());
  return f(alert_state_unlocked());
}

// The fields of the rules the print feed's engine reads, in rule order.
std::vector<alerts::Rule> engine_rules_of(const std::vector<Rule>& rules);

// Rebuilds the engine's detectors from the rule list (called under the lock).
void rebuild_detectors(AlertState& state);

// Whether any rule is switched on, and the index of the first such rule.
std::pair<bool, std::size_t> alerts_any_enabled();

// The housekeeping tick's alert upkeep: the engine's windows trimmed and the
// passed quiet entries dropped (takes the state's lock, then the engine's).
void alerts_housekeeping(int64_t now_mono_ms);

// The fired alerts held: the ring and the engine's list together (the memory
// log's "alerts_log").
size_t alert_log_size();

// Copies of the fired events with a sequence number above `seq`, oldest
// first: the ring's, then the engine's.
std::vector<FiredEvent> alert_events_matching(uint64_t seq);

// The fired alerts not yet seen in an alerts pane, and marking them seen.
uint64_t alert_unread_count();
void clear_alert_unread();

}  // namespace kova
