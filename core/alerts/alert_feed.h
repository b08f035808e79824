#pragma once
// The per-print alert feed: every print that reaches the terminal is handed to
// the engine, and the shared alert state keeps the fired events (at most 500,
// one New York day), the ring of recent prints (at most 50,000) and the
// incompleteness marks of rules that may have missed prints.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/alerts/alert_engine.h"
#include "core/alerts/alert_log.h"
#include "core/alerts/watch_set.h"

namespace kova::alerts {

inline constexpr size_t kMaxAlertEvents = 500;
inline constexpr size_t kMaxRecentPrints = 50'000;

struct AlertsState {
  std::vector<Rule> rules;
  AlertEngine engine;
  std::deque<std::pair<uint64_t, AlertEvent>> events;
  uint64_t event_seq = 0;
  uint64_t unread = 0;
  std::optional<int64_t> day_seen;
  int64_t last_print_at_ms = 0;  // monotonic
  std::deque<std::shared_ptr<const AlertPrint>> recent_prints;
  bool recent_prints_trimmed = false;
  std::optional<std::string> replay_label;
  uint64_t skipped_total = 0;
  uint64_t prints_fed = 0;
  uint64_t rows_unusable = 0;
  // The subscriptions the rules need (see core/alerts/watch_set.h).
  AlertWatchSet watch;
  WatchInputs watch_inputs;
  // The daily alert log (live events only; nothing without a folder).
  AlertLog log;
  // Sees every event that goes to the log; may be empty.
  std::function<void(const AlertEvent&)> log_event;
  // Rules quieted by the member: rule id to the monotonic instant until
  // which its alerts raise no toast.
  std::unordered_map<std::string, int64_t> quiet;
};

inline constexpr int64_t kQuietMs = 600'000;
// The grace beyond a rule's window that the housekeeping trim leaves.
inline constexpr int64_t kPruneGraceMs = 30'000;

// The process-wide alert state behind its lock (the alert lock), with the
// replay driver's alert start time (µs since 1970 UTC; none = no filter).
struct AlertFeed {
  std::mutex lock;
  AlertsState state;
  std::optional<int64_t> start_us;  // guarded by lock
};

// Evaluates one print (caller holds the alert lock); true when an event was
// recorded. `now_mono_ms` stamps `last_print_at_ms`.
bool alert_feed_print(AlertsState& s, AlertPrint print, bool keep_recent, int64_t now_mono_ms);

// Records, once per message, that the gateway left `skipped` prints out of a
// subscription to `symbols` (empty: all tickers). Caller holds the alert lock.
void note_skipped_prints(AlertsState& s, std::span<const std::string> symbols, uint64_t skipped,
                         bool has_floor, double floor_premium);

bool alerts_any_enabled(const AlertsState& s);

// Mutes a rule's toasts for 600 s from `now_mono_ms`.
void quiet_alert_rule(AlertsState& s, const std::string& rule_id, int64_t now_mono_ms);

// The engine clock for housekeeping: the newest print time, moved on by the
// monotonic time since that print arrived (the print time alone while a
// replay runs, whose clock may stand still).
int64_t alert_engine_now_ms(const AlertsState& s, int64_t now_mono_ms);

// Housekeeping trim (caller holds the alert lock): every rule's prints older
// than 30 s beyond its window are dropped, windows left empty go unless their
// rule fired within its cooldown, and quiet entries that have passed go.
void prune_alert_windows(AlertsState& s, int64_t now_mono_ms);

// The fired alerts held (the memory log's "alerts_log" figure).
size_t alert_log_size(const AlertsState& s);

// Changes the live watch inputs (the stream's whole-tape flag and floor, the
// tape thread's start) and brings the watch set up to date; gives whether it
// was rebuilt. While a replay runs the state is the replay's: nothing changes
// (the live inputs are written again on the next pass after it).
bool update_live_watch_inputs(AlertFeed& feed, const std::function<void(WatchInputs&)>& change);

// The stream greeted again after an earlier connection: every enabled rule
// may have missed prints meanwhile (takes the alert lock; nothing while a
// replay runs).
void alerts_stream_reconnected(AlertFeed& feed);

// The watch set's groups as last built (takes the alert lock).
std::vector<WatchGroup> live_watch_groups(AlertFeed& feed);

}  // namespace kova::alerts
