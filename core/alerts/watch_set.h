#pragma once
// The alert watch set: the live stream delivers only what the terminal
// subscribes to, so the enabled rules are turned into at most 20 live-feed
// groups (at most 60 tickers each, or the whole market), each rule's
// coverage is recorded, and the engine's floor and the detectors' watched
// flags are kept current. A rule whose coverage changes restarts its watch.
//
// Rules that fail validation are in no group and have no coverage. Called
// with the alert lock held.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/alerts/alert_engine.h"

namespace kova::alerts {

struct AlertsState;

inline constexpr size_t kWatchGroupTickers = 60;
inline constexpr size_t kWatchGroups = 20;
inline constexpr uint32_t kWatchRate = 500;

struct WatchGroup {
  std::vector<std::string> tickers;  // empty: every ticker
  double floor = 0;                  // dollars; 0 asks for every print
  uint32_t rate = kWatchRate;
  bool operator==(const WatchGroup&) const = default;
};

struct RuleWatch {
  enum class Kind : uint8_t { groups, floor_only, not_watched };
  std::string rule_id;
  Kind kind = Kind::not_watched;
  std::vector<size_t> groups;  // floor_only: {0}
  double stream_floor = 0;     // floor_only: the stream's floor
  bool operator==(const RuleWatch&) const = default;
};

// What the mode and the floor come from: the live stream's whole-tape flag,
// whether the current tape thread has started, and the whole-market floor
// the stream announced (NaN before any).
struct WatchInputs {
  bool whole_tape = false;
  bool tape_started = false;
  double raw_floor = std::numeric_limits<double>::quiet_NaN();
};

struct WatchBuild {
  std::vector<WatchGroup> groups;
  std::vector<RuleWatch> coverage;  // one per enabled rule, in rule order
};

struct AlertWatchSet {
  WatchBuild current;
  bool built = false;
  bool mode = false;
  std::vector<Rule> rules;  // the rules of the last build
  uint64_t floor_bits = 0;
};

WatchBuild build_watch_set(const std::vector<Rule>& rules, const WatchInputs& inputs);

// The subscription's parameters as compact JSON: "last" 0, "rate", the
// tickers as "symbols" (none for the whole market) and "min_premium" when
// above 0. The topic is "local:alerts", 5 s, channel "tape".
std::string alerts_watch_args(const WatchGroup& group);

// Brings the watch set, the engine floor and the watched flags up to date;
// nothing when mode, rules and floor are those of the last build and not
// forced. Gives whether it rebuilt.
bool rebuild_alert_watch_set(AlertsState& state, const WatchInputs& inputs, bool force = false);

}  // namespace kova::alerts
