#include "native/src/alerts/alert_state.h"

#include "core/alerts/alert_feed.h"
#include "core/alerts/alert_wording.h"

namespace kova {

std::mutex& alert_state_mutex() {
  static std::mutex mu;
  return mu;
}

AlertState& alert_state_unlocked() {
  static AlertState state;
  return state;
}

void rebuild_detectors(AlertState& s) {
  if (!s.feed) return;
  std::vector<alerts::Rule> rules = s.rules;
  std::lock_guard lock(s.feed->lock);
  // Unchanged rules keep their windows and cooldowns.
  alerts::rebuild_detectors(s.feed->state.engine, rules);
  s.feed->state.rules = std::move(rules);
  // Fired alerts are logged beside the rules file.
  if (!s.settings_dir.empty()) s.feed->state.log.folder = s.settings_dir;
  // A fresh engine: the watch set gives its detectors their watched flags.
  alerts::rebuild_alert_watch_set(s.feed->state, s.feed->state.watch_inputs, true);
}

void alerts_housekeeping(int64_t now_mono_ms) {
  with_alert_state([&](AlertState& s) {
    if (!s.feed) return;
    std::lock_guard lock(s.feed->lock);
    alerts::prune_alert_windows(s.feed->state, now_mono_ms);
  });
}

size_t alert_log_size() {
  return with_alert_state([](AlertState& s) {
    size_t n = s.ring.size();
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      n += alerts::alert_log_size(s.feed->state);
    }
    return n;
  });
}

std::pair<bool, std::size_t> alerts_any_enabled() {
  return with_alert_state([](AlertState& s) {
    for (std::size_t i = 0; i < s.rules.size(); ++i) {
      if (s.rules[i].enabled) return std::pair<bool, std::size_t>{true, i};
    }
    return std::pair<bool, std::size_t>{false, 0};
  });
}

namespace alert_state_detail {

// The engine's fired alert as the application holds it.
AlertEvent app_alert_event(const alerts::AlertEvent& e) {
  AlertEvent out;
  out.rule = e.rule_id;
  out.ticker = e.ticker;
  out.strike = e.strike;
  if (e.contract) {
    out.expiry = e.contract->expiry;
    out.right = e.put ? "P" : "C";
  }
  out.at_ms = e.at_ms;
  out.author = e.author == alerts::Author::agent ? "agent" : e.author == alerts::Author::kova ? "kova" : "me";
  out.replay_label = e.replay_label;
  out.line_en = alerts::alert_line_text(e, false);
  out.line_ar = alerts::alert_line_text(e, true);
  out.caveat_en = alerts::alert_caveat_text(e, false);
  out.caveat_ar = alerts::alert_caveat_text(e, true);
  return out;
}

}  // namespace alert_state_detail

std::vector<FiredEvent> alert_events_matching(uint64_t seq) {
  return with_alert_state([&](AlertState& s) {
    std::vector<FiredEvent> out;
    for (const auto& e : s.ring) {
      if (e.seq > seq) out.push_back(e);
    }
    // The engine's fired alerts, numbered by the engine, oldest first.
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      for (const auto& [n, e] : s.feed->state.events) {
        if (n > seq) out.push_back(FiredEvent{alert_state_detail::app_alert_event(e), n, false});
      }
    }
    return out;
  });
}

uint64_t alert_unread_count() {
  return with_alert_state([](AlertState& s) {
    uint64_t n = s.unread;
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      n += s.feed->state.unread;
    }
    return n;
  });
}

void clear_alert_unread() {
  with_alert_state([](AlertState& s) {
    s.unread = 0;
    if (s.feed) {
      std::lock_guard lock(s.feed->lock);
      s.feed->state.unread = 0;
    }
  });
}

}  // namespace kova
