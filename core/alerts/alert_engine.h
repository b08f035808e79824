#pragma once
// The alert detector engine: every option print is judged against the enabled
// rules the moment it arrives. Each rule keeps sliding windows of recent
// prints, one per group (contract, ticker or the whole scope), measures the
// window that ends at the newest print, compares it with the threshold,
// applies the per-group cooldown and marks alerts whose input was incomplete.
// Silence fires nothing: a rule is judged only when a print of its scope
// arrives.
//
// The live engine is touched only under the alert lock; rule test detectors
// belong to the caller that made them. Premiums are whole cents inside the
// engine and dollars in everything it hands out.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/fingerprint_set.h"
#include "core/alerts/window_table.h"
#include "core/alerts/rule.h"

namespace kova::alerts {

// Why the current watch of a rule began (and why an alert may be a lower bound).
enum class GapReason : uint8_t { just_began, connection_dropped, feed_too_busy, over_keep_limit };
inline constexpr uint8_t kNoCaveat = 255;
inline constexpr uint8_t kNoSide = 255;

// "start", "reconnect", "skipped", "memory".
std::string_view gap_reason_word(uint8_t reason);

// One print as the engine takes it.
struct AlertPrint {
  std::optional<int64_t> expiry;  // day number
  std::string ticker;
  std::string contract;  // OCC symbol
  std::optional<int32_t> dte;
  int64_t time_ms = 0;
  double strike = 0;
  int64_t size = 0;
  int64_t premium_cents = 0;
  double price = 0;
  uint64_t fingerprint = 0;  // equal for the same print delivered twice
  bool put = false;
  uint8_t side = 2;  // 0 at the ask (bought), 1 at the bid (sold), 2 between
};

enum class WatchState : uint8_t { from_start, armed, watching };

// What the detector's sweeps read of a window without touching it, in one
// dense array: the oldest kept print, the last firing and the last-seen time,
// with the slots linked from least to most recently seen.
struct WindowSlot {
  int64_t front_ms = INT64_MAX;  // INT64_MAX: no prints kept
  int64_t fired_ms = INT64_MIN;  // INT64_MIN: never fired
  int64_t seen_ms = 0;
  WindowTable::Entry* entry = nullptr;  // null: a free slot
  uint32_t older = kNoWindowSlot;
  uint32_t newer = kNoWindowSlot;
};

struct RuleDetector {
  Rule rule;
  WatchState watch_state = WatchState::armed;
  uint8_t gap_reason = static_cast<uint8_t>(GapReason::just_began);
  int64_t watch_since_ms = 0;
  int64_t last_held_ms = 0;
  uint8_t last_held_reason = kNoCaveat;
  WindowTable windows;
  // Every window the engine made has a slot; the sweeps take the fast path
  // while all of them have one and the last-seen order has always held (the
  // engine clock never goes back; false sends every sweep through a walk of
  // the table).
  std::vector<WindowSlot> slots;
  std::vector<uint32_t> free_slots;
  uint32_t least_seen = kNoWindowSlot;
  uint32_t most_seen = kNoWindowSlot;
  size_t slotted = 0;
  // No slotted window's oldest print is older than this, and this many
  // slotted windows keep no prints: while the first is after the expiry cut
  // and the second is 0, a sweep's expiry has nothing to do.
  int64_t front_floor = INT64_MAX;
  size_t empty_slots = 0;
  bool seen_ordered = true;
  uint64_t kept_prints = 0;
  uint64_t missed_prints = 0;
  uint32_t fired_today = 0;
  uint32_t held_today = 0;
  bool watched = true;
};

struct AlertFacts {
  int64_t contracts = 0;
  double bought = 0;
  double sold = 0;
  double total = 0;
  int64_t largest_size = 0;
  double largest_price = 0;
  int64_t span_ms = 0;
  uint32_t prints = 0;
  uint8_t largest_side = kNoSide;
  bool operator==(const AlertFacts&) const = default;
};

struct AlertContract {
  std::string occ;
  std::string expiry;  // "YYYY-MM-DD", empty when the print had none
  bool operator==(const AlertContract&) const = default;
};

// The wording an alert raised outside the engine brings along.
struct AlertNotice {
  std::string line_en, line_ar, why_en, why_ar;
  bool operator==(const AlertNotice&) const = default;
};

struct AlertEvent {
  std::optional<double> floor_note;
  std::string rule_id;
  std::string rule_name;
  std::string ticker;
  std::optional<AlertContract> contract;  // group "contract" only
  double strike = 0;
  bool put = false;
  std::optional<std::string> replay_label;
  std::optional<AlertNotice> notice;
  AlertFacts facts;
  double value = 0;
  double threshold = 0;
  int64_t at_ms = 0;
  uint32_t window_secs = 0;
  Cmp cmp = Cmp::ge;
  Author author = Author::me;
  Group group = Group::contract;
  uint8_t caveat = kNoCaveat;
  Measure measure = Measure::bought_premium;
};

inline constexpr size_t kDuplicateWindow = 200'000;
inline constexpr size_t kMaxRuleWindows = 2'000;
inline constexpr uint64_t kMaxKeptPrints = 50'000;
inline constexpr uint32_t kSweepEvery = 8'192;

struct AlertEngine {
  std::vector<RuleDetector> detectors;  // in rule order
  std::deque<uint64_t> recent_order;    // fingerprints, oldest first
  FingerprintSet recent_fingerprints;
  int64_t latest_ms = 0;  // the engine clock: the newest print time seen
  std::optional<int64_t> day;
  // New York's day of the last whole minute looked up (days change only on
  // whole minutes).
  int64_t day_minute = INT64_MIN;
  int64_t day_of_minute = 0;
  double floor = 0;  // dollars: the whole-market stream's floor
  uint64_t prints = 0;
  uint64_t duplicates = 0;
  uint64_t late = 0;
  uint64_t fired = 0;
  uint64_t held = 0;
  uint32_t sweep_counter = 0;
  bool test_mode = false;
};

// Days to expiry of a print: the expiry day less the New York day of the
// print, kept within 0..100,000; none without an expiry.
std::optional<int32_t> alert_print_dte(std::optional<int64_t> expiry_day, int64_t time_ms);

// The smallest premium a print may have and still matter to the rule:
// max(min_premium, threshold) for a single-print ">=" rule on bought, sold or
// total premium or the largest print (min_premium when the threshold is not a
// number), else min_premium.
double effective_minimum(const Rule& rule);

// Whether the print lies in the rule's scope (tickers, type, side, days to
// expiry, smallest premium with the floor for a rule over every ticker).
bool scope_matches(const Rule& rule, const AlertPrint& print, double floor);

// Steps one print through every detector; the fired alerts in rule order.
std::vector<AlertEvent> evaluate_rules_on_print(AlertEngine& engine, const AlertPrint& print);

// Replaces the detectors after the rule list changed; unchanged enabled rules
// keep their windows and cooldowns. Only the first 50 rules, valid ones.
void rebuild_detectors(AlertEngine& engine, const std::vector<Rule>& rules);

// A live engine over `rules`.
AlertEngine build_alert_engine(const std::vector<Rule>& rules);

// Marks the rule's input as incomplete from the engine's now on; restarts
// within a minute (or the window) add up their missed prints.
void restart_rule_watch(AlertEngine& engine, std::string_view rule_id, GapReason reason, uint64_t missed);

// Drops expired prints and empty windows out of cooldown at `now_ms`, then
// keeps the rule within 2,000 windows and 50,000 prints. True when windows
// were evicted or prints trimmed by those limits.
bool prune_detector(RuleDetector& detector, int64_t now_ms);

// Drops the prints at or before `cut_ms − window` and the windows left empty
// whose rule last fired at least a cooldown before `cut_ms`; gives the number
// of prints dropped.
uint64_t expire_detector_windows(RuleDetector& detector, int64_t cut_ms);

// The measure of a window; none for a ratio whose divisor is not above 0.
std::optional<double> measure_value(GroupWindow& window, Measure measure);
AlertFacts window_facts(const GroupWindow& window, Measure measure);

// A value in the measure's unit: money, a grouped count or a ratio "2.00×".
std::string format_measure_value(Measure measure, double value);

// One rule run over held prints: a test-mode engine, complete from its first
// print.
struct RuleTestDetector {
  AlertEngine engine;
  Rule rule;
  double floor = 0;
  std::vector<AlertEvent> events;
  uint64_t prints_considered = 0;
  uint64_t in_scope = 0;
};

struct DetectorSummary {
  std::vector<AlertEvent> events;
  uint64_t prints_considered = 0;
  uint64_t in_scope = 0;
};

RuleTestDetector new_rule_detector(const Rule& rule, double floor);
void detector_feed_print(RuleTestDetector& detector, const AlertPrint& print);
// The same for each print in order, with the same result, faster over many
// prints: their table look-ups are started a few prints ahead.
void detector_feed_prints(RuleTestDetector& detector, std::span<const AlertPrint> prints);
// Readies the detector for about `prints` prints to come (no effect on the
// results; saves the duplicate check growing step by step).
void detector_reserve(RuleTestDetector& detector, uint64_t prints);
DetectorSummary take_detector_summary(RuleTestDetector&& detector);

}  // namespace kova::alerts
