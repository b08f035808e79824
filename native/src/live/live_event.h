#pragma once
// The events worker threads post to the application, and the sink the core's
// threads post them through.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::live {
class EventSink;
struct CoreEvent;
}

namespace kova {

// One row of a subscription's batch as the live stream shares it between the
// panes that want it; `rest` is the batch's newest message without its rows.
struct LiveFrame {
  std::shared_ptr<const boost::json::value> row;
  std::shared_ptr<const boost::json::object> rest;
};

struct LiveEvent {
  enum class Kind : uint8_t {
    connection,    // `state` (2 = connected)
    hello,         // `subs` (1-1000, 40 when absent), `wildcard_min_premium`
    status,        // `feed_up`, `last_print_age_ms`
    frames,        // `sub_id`, `frames`
    tape_changed,
    alerts_fired,
    wake,
    reads_due,
    pane_frame_notice,
    day_summary_changed,  // handled like tape_changed
    market_changed,       // handled like tape_changed
    push_changed,         // handled like tape_changed
  };
  Kind kind = Kind::wake;
  uint8_t state = 0;
  uint32_t subs = 40;
  double wildcard_min_premium = 0;
  bool feed_up = false;
  std::optional<uint64_t> last_print_age_ms;
  std::string sub_id;
  std::vector<std::shared_ptr<const LiveFrame>> frames;
};

// Sends one event to the application from any thread (the application
// channel's sender, `AppChannels::post_event`).
using AppPost = std::function<void(LiveEvent)>;

// The application's form of one core event.
LiveEvent live_event_of(const live::CoreEvent& event);

// The sink the core's worker threads (tape threads, the live thread) post
// through: each event becomes a LiveEvent handed to `post`.
std::shared_ptr<live::EventSink> app_event_sink(AppPost post);

}  // namespace kova
