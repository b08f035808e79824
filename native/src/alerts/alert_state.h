#pragma once
// The alert engine's state as the start-up and the message handler reach it:
// the rule list and its source, the fired-event ring, the unread count and
// the rules quieted for a while. The alert engine (core/alerts) owns the
// detectors, the rule format and its reader; the start-up loads rules with
// that reader and stores them here. One record, built by the boot and held
// by `Services::alerts`; tests build their own.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/rule.h"
#include "core/base/locked.h"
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
  // rules go to it at every rebuild. Empty or ended: no engine runs.
  std::weak_ptr<alerts::AlertFeed> feed;
  // Rule id -> the instant (app clock, ms) its banners stay quiet until.
  std::map<std::string, int64_t, std::less<>> quiet_until;
};

// The state behind its lock: `store.with([](AlertState& s) {...})`.
class AlertStore : public Locked<AlertState> {};
std::shared_ptr<AlertStore> make_alert_store();

// Rebuilds the engine's detectors from the rule list (called under the lock).
void rebuild_detectors(AlertState& state);

// Whether any rule is switched on, and the index of the first such rule.
std::pair<bool, std::size_t> alerts_any_enabled(AlertStore& store);

// The housekeeping tick's alert upkeep: the engine's windows trimmed and the
// passed quiet entries dropped (takes the state's lock, then the engine's).
void alerts_housekeeping(AlertStore& store, int64_t now_mono_ms);

// The fired alerts held: the ring and the engine's list together (the memory
// log's "alerts_log").
size_t alert_log_size(AlertStore& store);

// Copies of the fired events with a sequence number above `seq`, oldest
// first: the ring's, then the engine's.
std::vector<FiredEvent> alert_events_matching(AlertStore& store, uint64_t seq);

// The fired alerts not yet seen in an alerts pane, and marking them seen.
uint64_t alert_unread_count(AlertStore& store);
void clear_alert_unread(AlertStore& store);

// Keeps `rule`'s banners quiet until `until`; whether they are quiet at `now`.
void quiet_alert_rule(AlertStore& store, std::string_view rule, int64_t until);
bool alert_rule_quiet(AlertStore& store, std::string_view rule, int64_t now);

}  // namespace kova
