#pragma once
// The alert watch set as the quote hub asks the live stream for it: the
// groups with tickers go with the tape requests (while the gateway does not
// send the whole tape), and one "local:alerts" feed per group is asked while
// the tape thread has not started. Each pass first writes the stream's
// whole-tape flag, its floor and the tape thread's start into the watch
// inputs, so the set is rebuilt when one of them moved.

#include <memory>
#include <vector>

#include "core/alerts/watch_set.h"
#include "native/src/tool/tool.h"
#include "native/src/update/feed_requests.h"

namespace kova {

class LiveRuntime;
struct QuoteHubHooks;

// The groups that list tickers, as the tape requests take them.
std::vector<AlertWatch> alert_watches_of(const std::vector<alerts::WatchGroup>& groups);

// One live-feed request per group: "local:alerts", 5 s, channel "tape".
std::vector<LiveFeedRequest> alert_feeds_of(const std::vector<alerts::WatchGroup>& groups);

// Fills the hub's `alert_watches` and `alert_feeds` from the runtime's alert
// state (nothing once the runtime is gone).
void install_alert_watch_hooks(QuoteHubHooks& hooks, std::weak_ptr<LiveRuntime> live);

}  // namespace kova
