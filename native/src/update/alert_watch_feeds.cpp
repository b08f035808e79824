#include "native/src/update/alert_watch_feeds.h"

#include <cmath>
#include <limits>

#include "core/alerts/alert_feed.h"
#include "core/live/live_loop.h"
#include "native/src/live/live_runtime.h"
#include "native/src/update/services.h"

namespace kova {

std::vector<AlertWatch> alert_watches_of(const std::vector<alerts::WatchGroup>& groups) {
  std::vector<AlertWatch> out;
  for (const alerts::WatchGroup& g : groups)
    if (!g.tickers.empty()) out.push_back(AlertWatch{g.tickers, g.floor, g.rate});
  return out;
}

std::vector<LiveFeedRequest> alert_feeds_of(const std::vector<alerts::WatchGroup>& groups) {
  std::vector<LiveFeedRequest> out;
  out.reserve(groups.size());
  for (const alerts::WatchGroup& g : groups)
    out.push_back(LiveFeedRequest{"local:alerts", 5, "tape", alerts::alerts_watch_args(g)});
  return out;
}

namespace {

// The watch set's groups after this pass's inputs were written.
std::vector<alerts::WatchGroup> synced_watch_groups(LiveRuntime& live) {
  bool whole_tape = false;
  double raw_floor = std::numeric_limits<double>::quiet_NaN();
  {
    live::StreamStateRecord& record = live.loop().stream;
    std::lock_guard lock(record.mu);
    if (record.state.limits_held) {
      whole_tape = record.state.limits.full_tape;
      raw_floor = record.state.limits.wildcard_min_premium;
    }
  }
  const bool started = live.live_tape().started;
  alerts::update_live_watch_inputs(live.alerts(), [&](alerts::WatchInputs& w) {
    w.whole_tape = whole_tape;
    w.raw_floor = raw_floor;
    w.tape_started = started;
  });
  return alerts::live_watch_groups(live.alerts());
}

}  // namespace

void install_alert_watch_hooks(QuoteHubHooks& hooks, std::weak_ptr<LiveRuntime> live) {
  hooks.alert_watches = [live]() -> std::vector<AlertWatch> {
    auto rt = live.lock();
    return rt ? alert_watches_of(synced_watch_groups(*rt)) : std::vector<AlertWatch>{};
  };
  hooks.alert_feeds = [live]() -> std::vector<LiveFeedRequest> {
    auto rt = live.lock();
    return rt ? alert_feeds_of(synced_watch_groups(*rt)) : std::vector<LiveFeedRequest>{};
  };
}

}  // namespace kova
