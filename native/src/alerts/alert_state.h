#pragma once
// The alert engine's process-wide state as the start-up and the message
// handler reach it: the rule list and its source, the fired-event ring and the
// unread count. The alert engine (core/alerts) owns the detectors, the rule
// format and its reader; the start-up loads rules with that reader and
// stores them here.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/rule.h"
#include "native/src/alerts/alert_event.h"
#include "platform/error.h"

namespace kova::alerts {
struct AlertFeed;
}  // namespace kova::alerts

namespace kova {

enum class RuleSource { file, backup, builtin };

struct FiredEvent {
  AlertEvent event;
  uint64_t seq = 0;
  bool quieted = false;
};

// The state behind its lock.
struct AlertState {
  std::filesystem::path settings_dir;
  std::vector<alerts::Rule> rules;  // as the engine's reader gives them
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
