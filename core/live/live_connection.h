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
#include "core/live/ws_client.h"
#include "platform/clock.h"

namespace kova::live {

// A request of the application to the live thread.
struct LiveControl {
  enum class Kind : uint8_t {
    token,      // `token` set, or cleared when none
    want,       // `id` and the subscribe message `text` (keys in byte order)
    unwant,     // `id`
    reconnect,  // start a new connection now
  };
  Kind kind = Kind::reconnect;
  std::optional<std::string> token;
  std::string id;
  std::string text;
};

// The thread's own state.
struct LiveThreadState {
  std::optional<std::string> token;
  std::map<std::string, std::string> wanted;  // id -> subscribe message
  std::vector<std::string> queued_requests;   // for the open connection
  bool new_connection_asked = false;
  bool token_withdrawn = false;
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
