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
    if (s.replay_label) {
      e.replay_label = s.replay_label;
    } else {
      alert_event_json(s.log, e);
      if (s.log_event) s.log_event(e);
    }
    s.events.emplace_back(++s.event_seq, std::move(e));
    if (s.events.size() > kMaxAlertEvents) s.events.pop_front();
    ++s.unread;
  }
  return !fired.empty();
}

void note_skipped_prints(AlertsState& s, std::span<const std::string> symbols, uint64_t skipped,
                         bool has_floor, double floor_premium) {
  if (skipped == 0) return;
  s.skipped_total += skipped;
  if (s.rules.empty()) return;
  for (const Rule& r : s.rules) {
    if (!r.enabled) continue;
    bool chosen;
    if (!symbols.empty()) {
      const auto& tickers = r.scope.tickers;
      chosen = !tickers.empty() && std::any_of(symbols.begin(), symbols.end(), [&](const std::string& sym) {
        return std::find(tickers.begin(), tickers.end(), sym) != tickers.end();
      });
    } else if (!has_floor) {
      chosen = r.scope.tickers.empty();
    } else {
      chosen = r.scope.tickers.empty() && effective_minimum(r) <= floor_premium;
    }
    if (chosen) restart_rule_watch(s.engine, r.id, GapReason::feed_too_busy, skipped);
  }
}

bool alerts_any_enabled(const AlertsState& s) {
  return std::any_of(s.rules.begin(), s.rules.end(), [](const Rule& r) { return r.enabled; });
}

void quiet_alert_rule(AlertsState& s, const std::string& rule_id, int64_t now_mono_ms) {
  s.quiet[rule_id] = now_mono_ms + kQuietMs;
}

int64_t alert_engine_now_ms(const AlertsState& s, int64_t now_mono_ms) {
  const int64_t base = s.engine.latest_ms;
  if (s.replay_label || base <= 0 || s.last_print_at_ms <= 0) return base;
  return base + std::max<int64_t>(0, now_mono_ms - s.last_print_at_ms);
}

void prune_alert_windows(AlertsState& s, int64_t now_mono_ms) {
  const int64_t cut = alert_engine_now_ms(s, now_mono_ms) - kPruneGraceMs;
  for (RuleDetector& d : s.engine.detectors) expire_detector_windows(d, cut);
  std::erase_if(s.quiet, [&](const auto& entry) { return entry.second <= now_mono_ms; });
}

size_t alert_log_size(const AlertsState& s) { return s.events.size(); }

bool update_live_watch_inputs(AlertFeed& feed, const std::function<void(WatchInputs&)>& change) {
  std::lock_guard lock(feed.lock);
  AlertsState& s = feed.state;
  if (s.replay_label) return false;
  change(s.watch_inputs);
  return rebuild_alert_watch_set(s, s.watch_inputs);
}

void alerts_stream_reconnected(AlertFeed& feed) {
  std::lock_guard lock(feed.lock);
  AlertsState& s = feed.state;
  if (s.replay_label) return;
  for (const Rule& r : s.rules)
    if (r.enabled) restart_rule_watch(s.engine, r.id, GapReason::connection_dropped, 0);
}

std::vector<WatchGroup> live_watch_groups(AlertFeed& feed) {
  std::lock_guard lock(feed.lock);
  return feed.state.watch.current.groups;
}

}  // namespace kova::alerts
