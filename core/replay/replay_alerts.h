#pragma once
// The alert engine's swap while a recorded day plays: the live alert state
// is set aside at the first replay start and a fresh engine over the current
// rules runs on the replay's prints; back to live, the live state returns
// with an engine built from the rules as they are then, so rule edits made
// during the replay are in force.
#include <memory>
#include <optional>
#include <string>

#include "core/alerts/alert_feed.h"

namespace kova::replay {

struct ReplayDriverConfig;

class ReplayAlertSwap {
 public:
  explicit ReplayAlertSwap(alerts::AlertFeed& feed) : feed_(feed) {}
  // Installs a fresh engine for `day` (the live state saved the first time).
  void enter(const std::string& day);
  // A fresh engine and empty lists after a restore (while a replay day is in).
  void restart();
  // The live state back, its engine rebuilt from the current rules.
  void leave();

 private:
  alerts::AlertFeed& feed_;
  std::optional<alerts::AlertsState> saved_;  // guarded by feed_.lock
};

// Fills the driver's alert hooks over `feed` (which must outlive the driver).
void use_replay_alerts(ReplayDriverConfig& config, alerts::AlertFeed& feed);

}  // namespace kova::replay
