#include "core/alerts/workspace_alert.h"

#include <mutex>

#include "core/alerts/alert_feed.h"

namespace kova::alerts {

void push_workspace_alert(AlertFeed& feed, WorkspaceAlert alert) {
  std::lock_guard lock(feed.lock);
  AlertsState& s = feed.state;
  if (s.replay_label) return;
  AlertEvent e;
  e.rule_id = std::move(alert.rule_id);
  e.rule_name = std::move(alert.rule_name);
  e.ticker = std::move(alert.ticker);
  e.at_ms = alert.at_ms;
  e.group = Group::ticker;
  e.notice = AlertNotice{std::move(alert.line_en), std::move(alert.line_ar), std::move(alert.why_en),
                         std::move(alert.why_ar)};
  alert_event_json(s.log, e);
  if (s.log_event) s.log_event(e);
  s.events.emplace_back(++s.event_seq, std::move(e));
  if (s.events.size() > kMaxAlertEvents) s.events.pop_front();
  ++s.unread;
}

}  // namespace kova::alerts
