#include "native/src/alerts/alert_state.h"

#include "core/alerts/alert_feed.h"
#include "core/alerts/alert_wording.h"

namespace kova {

std::shared_ptr<AlertStore> make_alert_store() { return std::make_shared<AlertStore>(); }

void rebuild_detectors(AlertState& s) {
  const std::shared_ptr<alerts::AlertFeed> feed = s.feed.lock();
  if (!feed) return;
  std::vector<alerts::Rule> rules = s.rules;
  std::lock_guard lock(feed->lock);
  // Unchanged rules keep their windows and cooldowns.
  alerts::rebuild_detectors(feed->state.engine, rules);
  feed->state.rules = std::move(rules);
  // Fired alerts are logged beside the rules file.
  if (!s.settings_dir.empty()) feed->state.log.folder = s.settings_dir;
  // A fresh engine: the watch set gives its detectors their watched flags.
  alerts::rebuild_alert_watch_set(feed->state, feed->state.watch_inputs, true);
}

void alerts_housekeeping(AlertStore& store, int64_t now_mono_ms) {
  store.with([&](AlertState& s) {
    const std::shared_ptr<alerts::AlertFeed> feed = s.feed.lock();
    if (!feed) return;
    std::lock_guard lock(feed->lock);
    alerts::prune_alert_windows(feed->state, now_mono_ms);
  });
}

size_t alert_log_size(AlertStore& store) {
  return store.with([](AlertState& s) {
    size_t n = s.ring.size();
    if (const std::shared_ptr<alerts::AlertFeed> feed = s.feed.lock()) {
      std::lock_guard lock(feed->lock);
      n += alerts::alert_log_size(feed->state);
    }
    return n;
  });
}

std::pair<bool, std::size_t> alerts_any_enabled(AlertStore& store) {
  return store.with([](AlertState& s) {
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

std::vector<FiredEvent> alert_events_matching(AlertStore& store, uint64_t seq) {
  return store.with([&](AlertState& s) {
    std::vector<FiredEvent> out;
    for (const auto& e : s.ring) {
      if (e.seq > seq) out.push_back(e);
    }
    // The engine's fired alerts, numbered by the engine, oldest first.
    if (const std::shared_ptr<alerts::AlertFeed> feed = s.feed.lock()) {
      std::lock_guard lock(feed->lock);
      for (const auto& [n, e] : feed->state.events) {
        if (n > seq) out.push_back(FiredEvent{alert_state_detail::app_alert_event(e), n, false});
      }
    }
    return out;
  });
}

uint64_t alert_unread_count(AlertStore& store) {
  return store.with([](AlertState& s) {
    uint64_t n = s.unread;
    if (const std::shared_ptr<alerts::AlertFeed> feed = s.feed.lock()) {
      std::lock_guard lock(feed->lock);
      n += feed->state.unread;
    }
    return n;
  });
}

void clear_alert_unread(AlertStore& store) {
  store.with([](AlertState& s) {
    s.unread = 0;
    if (const std::shared_ptr<alerts::AlertFeed> feed = s.feed.lock()) {
      std::lock_guard lock(feed->lock);
      feed->state.unread = 0;
    }
  });
}

void quiet_alert_rule(AlertStore& store, std::string_view rule, int64_t until) {
  store.with([&](AlertState& s) { s.quiet_until[std::string(rule)] = until; });
}

bool alert_rule_quiet(AlertStore& store, std::string_view rule, int64_t now) {
  return store.with([&](AlertState& s) {
    const auto it = s.quiet_until.find(rule);
    return it != s.quiet_until.end() && now < it->second;
  });
}

}  // namespace kova
