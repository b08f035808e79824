#pragma once
// The tape threads: one thread named "tape" per tape (live and replay) is the
// only writer of its store. Other threads hand it `TapeMessage`s through its
// `TapeHandle`; a send never blocks.
//
// One FIFO in arrival order carries every message, so a control message
// (reset, server run, ...) never overtakes frames sent before it. Frames
// (`core_text`, `bin1_frame`) are bounded by 4,096 queued messages and 64 MiB
// of payload outstanding (a single frame is accepted when nothing is
// outstanding); a frame that does not fit is dropped, counted in `lost_count`
// and its stream id lands in `lost_ids`, which the thread records as a gap.
// Control messages are never dropped while the thread runs, up to 65,536
// queued (far beyond any sender's pace; beyond it they are counted and lost).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/feed/tape_frame.h"
#include "core/tape/store.h"
#include "platform/clock.h"

namespace kova::alerts {
struct AlertFeed;
}
namespace kova::live {
class EventSink;
}

namespace kova::tape {

enum class TapeMessageKind : uint8_t {
  core_text,            // `id`, JSON text of a tape message in `payload`
  bin1_frame,           // `id`, frame bytes in `payload`
  stream_completeness,  // `stream`
  stream_dropped,       // `id`
  server_run,           // `id` holds the run text
  connection_ended,
  feed_lost,            // `row`
  held_streams,         // `first`, `second`
  memory_budget,        // `budget`
  held_symbols,         // `first`: the quote hub's held symbols
  reset,
  task,                 // `task`
  stop,
};

using TapeTask = std::function<void(TapeContext&)>;

struct TapeMessage {
  TapeMessageKind kind = TapeMessageKind::task;
  std::string id;
  std::string payload;
  StreamSubscription stream;
  std::optional<uint64_t> row;
  std::vector<std::string> first;
  std::vector<std::string> second;
  uint64_t budget = 0;
  TapeTask task;

  static TapeMessage core_text(std::string id, std::string text);
  static TapeMessage bin1_frame(std::string id, std::string bytes);
  static TapeMessage of(TapeMessageKind kind);
  bool is_frame() const { return kind == TapeMessageKind::core_text || kind == TapeMessageKind::bin1_frame; }
};

inline constexpr size_t kTapeQueueMessages = 4'096;
inline constexpr uint64_t kTapeBacklogBytes = 67'108'864;
inline constexpr size_t kTapeControlCap = 65'536;

// The shared parts of a tape handle.
struct TapeQueue {
  std::mutex mu;
  std::condition_variable ready;
  std::deque<TapeMessage> fifo;  // guarded by mu
  size_t frames_queued = 0;      // guarded by mu
  bool receiver = false;         // guarded by mu: a thread takes messages
  std::atomic<uint64_t> backlog_bytes{0};
  std::mutex lost_mu;
  std::vector<std::string> lost_ids;  // guarded by lost_mu
  std::atomic<uint64_t> lost_count{0};
  std::atomic<uint64_t> lost_controls{0};
  std::atomic<bool> resync_wanted{false};
  std::atomic<bool> discard{false};
};

enum class TapeRole : uint8_t { live, replay };

// The handle of one tape thread. `started` is false when the thread could not
// be started: every send is then dropped and readers answer
// `kTapeNotReadText`.
struct TapeHandle {
  std::shared_ptr<TapeQueue> queue;
  std::shared_ptr<TapeStore> store;
  TapeRole role = TapeRole::live;
  bool started = false;
};

inline constexpr const char* kTapeNotReadText = "The tape is not being read yet.";

// The refusal a reader of the tape gives for this handle, or none.
std::optional<std::string> tape_read_refusal(const TapeHandle& handle);

// What the tape thread reaches outside the store. Every member may be empty.
struct TapeThreadHooks {
  Clock* clock = nullptr;  // the system clock when null
  live::EventSink* events = nullptr;
  alerts::AlertFeed* alerts = nullptr;
  // The shortest refresh period (ms) of the panes' local tape reads; 0 = none.
  std::function<int64_t()> shortest_refresh_ms;
  // The symbol list of a stream's subscription (copied under the live loop's
  // subscription lock).
  std::function<std::vector<std::string>(std::string_view key)> stream_symbols;
};

// Creates the store, the queue and the thread. When the thread cannot start,
// the handle comes back with `started` false.
TapeHandle spawn_tape_thread(uint64_t budget, TapeRole role, TapeThreadHooks hooks);

// Never blocks. Frames follow the backlog rule above (a `bin1_frame` only to
// the live tape, and only once it has started); other kinds are queued in
// arrival order. Gives whether the message was queued.
bool tape_send(const TapeHandle& handle, TapeMessage message);

// The tape thread's working state.
struct TapeThreadState {
  feed::TapeDictionary dictionary;
  feed::DecodedTapeFrame scratch;  // the batch buffer reused frame after frame
  bool needs_generation = false;
  std::shared_ptr<TapeQueue> queue;
  TapeThreadHooks hooks;
  int64_t last_notify_ms = 0;  // monotonic
  int64_t flush_ms = 0;        // monotonic instant of the last tape-changed flush
  std::vector<std::string> held_symbols;  // the quote hub's held symbols, as last sent
};

// Applies one message; false only for `stop`.
bool apply_tape_message(TapeThreadState& st, TapeContext& ctx, TapeMessage msg);

// Without a batch: the throttled tape-changed event. With one: feeds the
// prints to the alert engine; the caller has asked whether a rule reads
// them (an enabled rule, a batch that is not a plain snapshot).
void notify_tape_batch(TapeThreadState& st, std::string_view key, std::span<const FeedPrint> prints,
                       const BatchInfo& info);
// Gives false when the notification period held it back (the caller keeps
// the changes and tries again), true when told or when no pane reads the tape.
bool notify_tape_changed(TapeThreadState& st);

// The thread body: runs until `stop` or until the handle's queue is released
// by every sender. Exposed for tests that drive a tape on their own thread.
void run_tape_thread(TapeThreadState st, TapeContext ctx);

}  // namespace kova::tape
