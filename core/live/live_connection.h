#pragma once
// The "live" thread: owns the gateway connection, decides when to connect,
// hands the open socket to the message loop and backs off between attempts
// (1, 2, 5, 10, 30 s by consecutive short attempts; 30 s for too many
// terminals; 300 s for other refused upgrades; no further attempt with a token
// the gateway refused). Every wait is measured on the injected clock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/live/event_sink.h"
#include "core/live/live_session.h"
#include "core/live/ws_client.h"
#include "platform/clock.h"

namespace kova::live {

// One change of the wanted subscriptions: an add (id, channel, parameters as
// they will be sent) or a remove (id).
struct SubChange {
  enum class Kind : uint8_t { add, remove };
  Kind kind = Kind::add;
  std::string id;
  std::string channel;
  std::shared_ptr<const boost::json::object> params;  // add: null = no parameters
};

// Steering of a replay: start (the session is the replay driver's), then
// speed, pause, seek and stop while it runs.
struct ReplayCommand {
  enum class Kind : uint8_t { start, speed, pause, seek, stop };
  Kind kind = Kind::start;
  std::shared_ptr<const void> session;  // start
  int64_t at_ms = 0;                    // start, seek
  double speed = 1;                     // start, speed
  bool pause = true;                    // pause: true pauses, false resumes
};

// A request of the application to the live thread.
struct LiveControl {
  enum class Kind : uint8_t {
    token,          // `token` set, or cleared when none
    want,           // `id` and the subscribe message `text` (keys in byte order)
    unwant,         // `id`
    reconnect,      // start a new connection now
    subscriptions,  // `changes`, applied in order
    replay,         // `replay`
  };
  Kind kind = Kind::reconnect;
  std::optional<std::string> token;
  std::string id;
  std::string text;
  std::vector<SubChange> changes;
  ReplayCommand replay;
};

// The thread's own state.
struct LiveThreadState {
  std::optional<std::string> token;
  std::map<std::string, std::string> wanted;  // id -> subscribe message
  std::vector<std::string> queued_requests;   // for the open connection
  bool new_connection_asked = false;
  bool token_withdrawn = false;
  // The wanted set as channel and parameters, kept in step with `wanted`.
  SubscriptionTable subscriptions;
  std::optional<ReplayCommand> replay_start;  // pending start
  std::vector<ReplayCommand> replay_queue;    // for the replay driver
  bool replay_running = false;
};

// Applies one control message; true when an attempt is to start at once.
bool handle_live_control(LiveThreadState& st, LiveControl control);

// The outcome of the last attempt, and the wait chosen after it.
struct LiveOutcome {
  uint16_t kind = 2;  // 0 closed with `code`; 1 upgrade answered `code`; 2 other; 3 new connection asked; 4 token withdrawn
  uint16_t code = 0;
  int64_t at_ms = 0;    // monotonic
  int64_t wait_ms = 0;  // the wait before the next attempt (-1: waiting for another token)
  uint64_t attempts = 0;
};

// The back-off rule: consecutive short attempts -> 1, 2, 5, 10, 30 s.
int64_t reconnect_wait_ms(uint32_t short_failures);
// The wait after an attempt by its outcome; none for a refused sign-in.
std::optional<int64_t> wait_after_outcome(const LiveOutcome& o, uint32_t short_failures);

// A message of the open connection the loop hands on (text or binary).
using LiveFrameHandler = std::function<void(const WsRead& message)>;

// The message loop of one connection: reads until the connection ends and
// gives (kind, code) as LiveOutcome does. The loop below sends the wanted
// subscriptions after the gateway's hello, hands every message to `on_message`
// and applies control messages between reads.
struct LiveLinkShared;
using LiveMessageLoop = std::function<LiveOutcome(LiveThreadState&, WsConnection&, LiveLinkShared&)>;

struct LiveConnectionConfig {
  WsUrl url;
  std::string ca_file;
  Clock* clock = nullptr;  // the system clock when null
  EventSink* events = nullptr;
  LiveFrameHandler on_message;
  LiveMessageLoop message_loop;  // live_message_loop when empty
  std::function<tl::expected<std::unique_ptr<WsConnection>, WsConnectFailure>(const WsConnectOptions&)> connect;
  // Applies one control message while the thread waits between attempts
  // (`handle_live_control` when empty); the session loop's
  // `apply_live_command` keeps its side tables current with it.
  std::function<bool(LiveThreadState&, LiveControl)> apply_control;
  // Runs a pending replay start in place of the gateway connection (no
  // connection is open meanwhile) and returns when the replay ends. Without
  // it a replay start is dropped.
  std::function<void(LiveThreadState&, LiveLinkShared&)> replay_driver;
};

// The control channel and the outcome record, shared by the thread and the
// application's handle.
struct LiveLinkShared {
  std::mutex mu;
  std::condition_variable changed;
  std::deque<LiveControl> controls;  // unbounded
  bool senders_gone = false;
  LiveOutcome outcome;  // guarded by mu
};

// Takes the pending control messages.
std::deque<LiveControl> take_live_controls(LiveLinkShared& shared);

LiveOutcome live_message_loop(LiveThreadState& st, WsConnection& ws, LiveLinkShared& shared,
                              const LiveFrameHandler& on_message);

// The application's handle of the live thread.
class LiveLink {
 public:
  static Result<LiveLink> spawn(LiveConnectionConfig config);
  LiveLink(LiveLink&&) noexcept;
  LiveLink& operator=(LiveLink&&) noexcept;
  ~LiveLink();  // the control sender goes: the thread ends and is joined

  void send(LiveControl control);
  LiveOutcome outcome() const;
  // Waits (really) until at least `count` attempts have ended; false on time-out.
  bool wait_for_attempts(uint64_t count, std::chrono::milliseconds timeout) const;

 private:
  LiveLink() = default;
  std::shared_ptr<LiveLinkShared> shared_;
  std::unique_ptr<std::thread> thread_;
};

void run_live_connection(LiveThreadState st, LiveConnectionConfig config, std::shared_ptr<LiveLinkShared> shared);

}  // namespace kova::live
