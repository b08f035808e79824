#pragma once
// What the application keeps of the live stream: the gateway subscriptions
// it holds for panes and its own parts, each holder's buffered frames, and
// what the connection last reported (state, limits, status).
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/src/live/live_event.h"

namespace kova {

// Monotonic instants, in milliseconds from an arbitrary origin.
using Instant = int64_t;

// One party holding a subscription: a pane's tool id (or a part's name such
// as "market#strip"), the read path its frames update and its interval.
struct LiveSubHolder {
  std::string holder;
  std::string topic;
  uint64_t secs = 0;
  friend bool operator==(const LiveSubHolder&, const LiveSubHolder&) = default;
};

// One gateway subscription: the id the gateway knows it by (a letter for the
// kind of holder and a counter that never repeats), who holds it this pass,
// and what was asked (channel, parameters as compact sorted JSON, or none).
struct LiveSub {
  std::string id;
  std::vector<LiveSubHolder> holders;
  std::string ch;
  std::optional<std::string> params;
  uint64_t holder_count = 0;
};

struct TimedFrame {
  Instant at = 0;
  std::shared_ptr<const LiveFrame> frame;
};

// The frames of one (holder, topic): the last 90 s (at most 300) for a fresh
// answer to catch up on, and those not yet applied to the pane's model.
struct FrameBacklog {
  std::deque<TimedFrame> recent_frames;
  std::deque<std::shared_ptr<const LiveFrame>> pending_frames;
  uint64_t pending_cap = 20'000;  // 0 on the "tape" channel (meaning 300)
  bool busy = false;              // a frame-apply job runs for this key
};

// The gateway's hello: how many subscriptions it allows and its wildcard
// minimum premium for tape streams.
struct LiveLimits {
  uint32_t subs = 40;
  double wildcard_min_premium = 0;
};

// The gateway's last status: its feed is up, and the age of its last print.
struct LiveStatus {
  bool feed_up = false;
  std::optional<uint64_t> last_print_age_ms;
};

}  // namespace kova
