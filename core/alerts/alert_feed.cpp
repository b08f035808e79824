#include "core/alerts/alert_feed.h"

#include <algorithm>

namespace kova::alerts {

bool alert_feed_print(AlertsState& s, AlertPrint print, bool keep_recent, int64_t now_mono_ms) {
  const uint64_t dup_before = s.engine.duplicates;
  std::vector<AlertEvent> fired = evaluate_rules_on_print(s.engine, print);
  if (s.engine.duplicates != dup_before) return false;
  s.last_print_at_ms = now_mono_ms;
  if (s.engine.day != s.day_seen) {
    if (s.day_seen) {
      s.events.clear();
      s.unread = 0;
    }
    s.day_seen = s.engine.day;
  }
  if (keep_recent) {
    if (s.recent_prints.size() >= kMaxRecentPrints) {
      s.recent_prints.pop_front();
      s.recent_prints_trimmed = true;
    }
    s.recent_prints.push_back(std::make_shared<const AlertPrint>(std::move(print)));
  }
  for (AlertEvent& e : fired) {
    e.replay = s.replay_label;
    if (!s.replay_label && s.log_event) s.log_event(e);
    s.events.emplace_back(++s.event_seq, std::move(e));
    if (s.events.size() > kMaxAlertEvents) s.events.pop_front();
    ++s.unread;
  }
  return !fired.empty();
}

namespace {

bool alert_rule_judges_single_prints(const Rule& r) {
  return r.window_secs == 0 && r.cmp == ">=" &&
         (r.measure == "bought_premium" || r.measure == "sold_premium" || r.measure == "total_premium" ||
          r.measure == "largest_print");
}

}  // namespace

void note_skipped_prints(AlertsState& s, std::span<const std::string> symbols, uint64_t skipped,
                         bool has_floor, double floor_premium) {
  if (skipped == 0) return;
  s.skipped_total += skipped;
  if (s.rules.empty()) return;
  const int64_t now = s.engine.newest_print_ms;
  for (const Rule& r : s.rules) {
    if (!r.enabled) continue;
    bool chosen;
    if (!symbols.empty()) {
      chosen = !r.tickers.empty() && std::any_of(symbols.begin(), symbols.end(), [&](const std::string& sym) {
        return std::find(r.tickers.begin(), r.tickers.end(), sym) != r.tickers.end();
      });
    } else if (!has_floor) {
      chosen = r.tickers.empty();
    } else {
      const double limit = alert_rule_judges_single_prints(r) ? std::max(r.min_premium, r.threshold) : r.min_premium;
      chosen = r.tickers.empty() && limit <= floor_premium;
    }
    if (!chosen) continue;
    auto it = std::find_if(s.engine.detectors.begin(), s.engine.detectors.end(),
                           [&](const RuleDetector& d) { return d.id == r.id; });
    if (it == s.engine.detectors.end()) continue;
    RuleDetector& d = *it;
    const int64_t window = std::max<int64_t>(60'000, static_cast<int64_t>(r.window_secs) * 1000);
    if (d.incomplete_state == 0 || (d.incomplete_state != 1 && now - d.incomplete_since_ms >= window))
      d.skipped = 0;
    d.incomplete_state = now > 0 ? 2 : 1;
    d.incomplete_cause = 2;
    d.incomplete_since_ms = now;
    d.skipped += skipped;
  }
}

bool alerts_any_enabled(const AlertsState& s) {
  return std::any_of(s.rules.begin(), s.rules.end(), [](const Rule& r) { return r.enabled; });
}

bool update_live_watch_inputs(AlertFeed& feed, const std::function<void(WatchInputs&)>& change) {
  std::lock_guard lock(feed.lock);
  AlertsState& s = feed.state;
  if (s.replay_label) return false;
  change(s.watch_inputs);
  return rebuild_alert_watch_set(s, s.watch_inputs);
}

std::vector<WatchGroup> live_watch_groups(AlertFeed& feed) {
  std::lock_guard lock(feed.lock);
  return feed.state.watch.current.groups;
}

}  // namespace kova::alerts
