#pragma once
// Alerts that a pane raises into the shared ring of fired alerts (the GEX
// workspace's big flow, level, news and IV alerts), beside the rule engine's.

#include <cstdint>
#include <memory>
#include <string>

namespace kova::alerts {

struct AlertFeed;

struct WorkspaceAlert {
  std::string rule_id;    // "gexws-flow", "gexws-level", ...
  std::string rule_name;  // "Big flow", "Level touch", ...
  std::string ticker;
  int64_t at_ms = 0;
  std::string line_en, line_ar, why_en, why_ar;
};

// Appends the alert to the feed's ring under the feed's lock: numbered,
// counted unread, written to the alert log, the ring kept to its latest 500.
// While a recorded day is replayed the alert is dropped.
void push_workspace_alert(AlertFeed& feed, WorkspaceAlert alert);

}  // namespace kova::alerts
