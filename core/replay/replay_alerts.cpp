#include "core/replay/replay_alerts.h"

#include "core/live/alert_rows.h"
#include "core/replay/replay_driver.h"

namespace kova::replay {

void ReplayAlertSwap::enter(const std::string& day) {
  std::lock_guard lock(feed_.lock);
  alerts::AlertsState& s = feed_.state;
  if (!saved_) {
    std::vector<alerts::Rule> rules = s.rules;
    saved_ = std::move(s);
    s = alerts::AlertsState{};
    s.rules = std::move(rules);
  } else {
    s.events.clear();
    s.recent_prints.clear();
    s.event_seq = s.unread = s.skipped_total = s.prints_fed = s.rows_unusable = 0;
    s.day_seen.reset();
  }
  s.engine = alerts::build_alert_engine(s.rules);
  s.replay_label = day;
  // A replay plays the whole recorded tape.
  s.watch_inputs.whole_tape = true;
  alerts::rebuild_alert_watch_set(s, s.watch_inputs, true);
}

void ReplayAlertSwap::restart() {
  std::lock_guard lock(feed_.lock);
  alerts::AlertsState& s = feed_.state;
  if (!s.replay_label) return;
  s.engine = alerts::build_alert_engine(s.rules);
  s.events.clear();
  s.recent_prints.clear();
  alerts::rebuild_alert_watch_set(s, s.watch_inputs, true);
}

void ReplayAlertSwap::leave() {
  std::lock_guard lock(feed_.lock);
  alerts::AlertsState& s = feed_.state;
  s.replay_label.reset();
  if (!saved_) return;
  std::vector<alerts::Rule> rules = std::move(s.rules);
  s = std::move(*saved_);
  saved_.reset();
  s.rules = std::move(rules);
  // The live engine again, with the rules as they are now: unchanged rules
  // keep their windows.
  alerts::rebuild_detectors(s.engine, s.rules);
  s.watch_inputs.whole_tape = true;
  alerts::rebuild_alert_watch_set(s, s.watch_inputs, true);
}

void use_replay_alerts(ReplayDriverConfig& config, alerts::AlertFeed& feed) {
  auto swap = std::make_shared<ReplayAlertSwap>(feed);
  config.enter_alerts = [swap](const std::string& day) { swap->enter(day); };
  config.restart_alerts = [swap] { swap->restart(); };
  config.leave_alerts = [swap] { swap->leave(); };
  Clock* clock = config.clock;
  config.alert_rows = [&feed, clock](const boost::json::object& params, const boost::json::array& rows) {
    const int64_t now = (clock ? *clock : system_clock()).monotonic_ms();
    return live::alert_rows_from_feed(feed, params, rows, 0, now);
  };
}

}  // namespace kova::replay
