#pragma once
// The one clock every pane reads: the replay's position while a recorded day
// plays, else the newest print of the active tape while the live stream's
// last status mark is recent, else the system time. The owners of the replay
// state, the live mark and the tapes hand their readings in through
// `PaneClockSources`; nothing here keeps state but the live mark slot.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace kova {

// What the live stream stored with its last status mark.
struct LiveMark {
  int64_t server_ms = 0;      // the status message's own time, when it had one
  int64_t newest_print_ms = 0;
};

// The live stream's last status mark with the monotonic time it arrived.
// Set and cleared by the stream's message loop; read from any thread. The
// lock is held only for the copy.
class LiveMarkSlot {
 public:
  explicit LiveMarkSlot(const Clock& clock) : clock_(clock) {}
  void set(const LiveMark& mark);
  void clear();
  // The mark while recent: whole seconds elapsed since it arrived at most 5
  // (so up to 5.999 s), or the mark lies in the future.
  std::optional<LiveMark> recent() const;

 private:
  const Clock& clock_;
  mutable std::mutex mu_;
  std::optional<LiveMark> mark_;
  int64_t arrived_ns_ = 0;
};

// True while a mark that arrived at `arrived_ns` still counts at `now_ns`.
bool live_mark_is_recent(int64_t arrived_ns, int64_t now_ns);

// Readings of the owners, each taken under its owner's lock.
struct PaneClockSources {
  std::function<std::optional<int64_t>()> replay_position_ms;  // present while a replay is set
  std::function<bool()> live_stream_recent;
  // The active tape's New York day (absent without a tape or a day) and its
  // newest print time in microseconds.
  std::function<std::optional<int64_t>()> tape_day;
  std::function<int64_t()> tape_newest_print_us;
};

// The terminal's current time in ms since 1970 (0 for a clock before 1970).
int64_t pane_now_ms(const PaneClockSources& sources, const Clock& clock);

// 09:30 New York of the active tape's day, none without a tape day.
std::optional<int64_t> tape_day_open_ms(const PaneClockSources& sources);

// The day-summary catch-up is filling today's figures: true while today's
// catch-up is asked, on its way or waiting to retry; when today's is idle,
// applied or given up, whether the previous day's is in progress. False
// before the live tape exists.
enum class CatchupPhase : uint8_t { idle, asked, on_its_way, waiting_retry, applied, given_up };
bool catchup_in_progress(CatchupPhase phase);
bool day_catchup_running(bool live_tape_exists, CatchupPhase today, CatchupPhase previous_day);

}  // namespace kova
