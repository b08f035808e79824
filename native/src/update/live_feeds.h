#pragma once
// The live stream as the application holds it: every wanted feed (the
// panes' and the program's own parts') becomes one gateway subscription per
// distinct request, the live thread is told only what changed, and frames
// are buffered per (holder, topic) and applied to pane models in the
// background, one job per key at a time. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "native/src/app/app.h"
#include "native/src/app/task.h"
#include "native/src/live/live_services.h"
#include "native/src/tool/tool.h"

namespace kova {

struct Services;

// One wanted live feed: who holds it and what it asks.
struct WantedFeed {
  std::string holder;
  LiveFeedRequest request;
};

using LiveCommandSend = std::function<void(const LiveCommand&)>;

// The subscription key of a wanted feed: channel, "|", the parameters as
// compact JSON with sorted keys ("{}" when none), behind a prefix for the
// program's own holders; `letter` takes the id letter of the holder's kind.
std::string live_sub_key(const WantedFeed& feed, char& letter);

// The feeds of every open pane's tool, in window and pane order, the tools
// reading the chart sources and device levels given (null: a quiet device).
std::vector<WantedFeed> pane_live_feeds(const App& app, const ChartSources* chart_sources = nullptr,
                                        DeviceLevels* device_levels = nullptr);

// Brings `app.live_subs` to `wanted`: new requests get fresh ids, requests no
// longer wanted are closed, backlogs no holder keeps are dropped, and at most
// one command goes out (closings in key order, then openings in wanted
// order); none when nothing changed.
void sync_live_subscriptions(App& app, const std::vector<WantedFeed>& wanted, const LiveCommandSend& send);

// The connection's state, hello, status and frames as the application keeps
// them; gives the holders that received frames (empty for other events).
std::vector<LiveSubHolder> apply_live_event(App& app, const LiveEvent& event, Instant now);

// Keeps a backlog within its caps: recent frames at most 300 and 90 s old,
// pending frames the newest `pending_cap` (300 when 0).
void trim_frame_backlog(FrameBacklog& backlog, Instant now);

// A fresh answer for `key` was stored: its backlog (if any) is trimmed and
// its pending frames become the recent ones.
void refill_frame_backlog(App& app, const ReadKey& key, Instant now);

// The job applying `key`'s pending frames to its cached model, or nothing
// when the tool, the model or the backlog is missing, the key is busy or no
// frames wait.
Task start_frame_apply(App& app, const ReadKey& key);

// Installs the live feeds in the services: each planner run syncs the
// subscriptions to the quote hub's feeds and `extra_feeds` (further holders), sending through `services.session.live_command` as it is now;
// live events, stored answers and applied frames reach the backlogs.
void install_live_feeds(Services& services,
                        std::function<std::vector<WantedFeed>(const App&)> extra_feeds = {});

}  // namespace kova
