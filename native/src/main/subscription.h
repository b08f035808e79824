#pragma once
// The subscription batch: which timers and streams run for the current
// state. It is rebuilt after every message; a timer is identified by its
// period and its message kind, so rebuilding never restarts a running timer.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "native/src/app/app.h"
#include "native/src/update/services.h"
#include "platform/clock.h"
#include "toolkit/canvas/animation.h"

namespace kova {

struct TimerSpec {
  int64_t period_ms = 0;
  Message message;
  // Identity: (period, message kind).
  std::pair<int64_t, std::size_t> key() const { return {period_ms, message_kind(message)}; }
};

struct SubscriptionBatch {
  bool window_events = true;  // closed, resized, moved
  bool app_events = true;     // the application event channel
  bool agent_posts = true;    // the agents' posts (AppChannels::post_agent)
  bool keys = true;           // Tab, Up, Down, Escape, Ctrl+K
  std::vector<TimerSpec> timers;
};


// The redraw deadline animating canvases raise (toolkit/canvas/animation.h):
// the live boot builds one and reads it through `SubscriptionProbes::animating`.
using AnimationDeadline = ui::AnimationDeadline;

// The batch for the state; `probes` are the services' (none: no probe fires).
SubscriptionBatch app_subscription(const App& app, const SubscriptionProbes& probes = {});

// Keeps running timers across rebuilt batches. Not thread-safe (main loop).
class TimerSet {
 public:
  // Takes the new batch's timers: timers already running keep their next
  // firing time; new ones first fire one period from `now`; others stop.
  void sync(const std::vector<TimerSpec>& timers, int64_t now_ms);
  // The messages of every timer due at `now`, each timer at most once per
  // call (a late timer does not fire in a burst); due timers move on.
  std::vector<Message> take_due(int64_t now_ms);
  // The earliest next firing time, or none when no timer runs.
  std::optional<int64_t> next_due() const;
  std::size_t size() const { return timers_.size(); }

 private:
  struct Running {
    TimerSpec spec;
    int64_t next_ms = 0;
  };
  std::map<std::pair<int64_t, std::size_t>, Running> timers_;
};

}  // namespace kova
