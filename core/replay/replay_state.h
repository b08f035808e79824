#pragma once
// The published replay record and the replay clock. While a recorded day
// plays, the program runs on replay time: the clock, the tape readers, the
// charts and every agent answer ask the live side's `ReplayShared` (its
// snapshot or the cheap flags beside it) whether a replay is under way and
// where its clock stands.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace kova::replay {

struct DayManifest;
class CheckpointList;
// An empty checkpoint list (core/replay/checkpoints.h).
std::shared_ptr<CheckpointList> make_checkpoint_list();

struct PhaseFilling {
  double fraction = 0;  // 0 … 1
  int64_t target_ms = 0;
  bool operator==(const PhaseFilling&) const = default;
};
struct PhasePlaying {
  bool operator==(const PhasePlaying&) const = default;
};
struct PhaseWaiting {
  bool operator==(const PhaseWaiting&) const = default;
};
struct PhaseEnded {
  bool operator==(const PhaseEnded&) const = default;
};
struct PhaseFailed {
  std::string error;
  bool operator==(const PhaseFailed&) const = default;
};
using ReplayPhase = std::variant<PhaseFilling, PhasePlaying, PhaseWaiting, PhaseEnded, PhaseFailed>;

struct ReplayState {
  std::string day;
  ReplayPhase phase;
  double speed = 1;
  int64_t position_ms = 0;  // the target while filling
  int64_t first_ms = 0;     // the day's first bound, or the position when unknown
  int64_t last_ms = 0;
  int32_t missing_minutes = 0;
  bool paused = false;  // paused, or the recording ended
  bool operator==(const ReplayState&) const = default;
};

inline constexpr int64_t kNoReplayClock = std::numeric_limits<int64_t>::min();

// What one live side's replay driver publishes and its readers (the tape
// readers, the quotes, the boards, the screens) read. One per live side,
// held by shared pointer: the driver's thread and every reader's closure keep
// it alive. Thread-safe.
class ReplayShared {
 public:
  // Published as a whole; readers copy it. `active()` follows at once.
  void publish(std::optional<ReplayState> state);
  std::optional<ReplayState> snapshot() const;
  // True while a state is published (read without the lock).
  bool active() const { return active_.load(); }

  // Seconds since 1970 on replay time while a replay is published (rounded
  // toward minus infinity), else on the system's clock (0 before 1970).
  int64_t tape_now_secs() const;

  // While true, tape readers read the replay tape.
  std::atomic<bool> tape_selected{false};
  // The replay tape's reference time, µs since 1970; kNoReplayClock when none.
  std::atomic<int64_t> tape_clock_us{kNoReplayClock};
  // The replay tape's saved states: the driver's tape tasks save into and
  // restore from it (copying the pointer), and empty it when a replay ends.
  const std::shared_ptr<CheckpointList> checkpoints = make_checkpoint_list();

 private:
  std::atomic<bool> active_{false};
  mutable std::mutex mu_;
  std::optional<ReplayState> state_;  // guarded by mu_
};

// ms × 1000 saturating at the limits of a signed 64-bit number.
int64_t saturating_us(int64_t ms);

// A speed that is not finite becomes 1; others are held to 0.25 … 60.
double clamp_replay_speed(double speed);

// The replay clock. Instants are monotonic ms of the injected clock.
struct ReplayClockState {
  int64_t anchor_ms = 0;
  double position_ms = 0;
  double speed = 1;
  bool paused = false;

  // The position at `t` (a `t` before the anchor adds nothing); NaN gives 0,
  // values beyond the range give the nearest limit, others are truncated.
  int64_t current(int64_t t) const;
  void reanchor(int64_t t);
  void set_position(int64_t position_ms, int64_t t);
  void pause(bool paused, int64_t t);
  void set_speed(double speed, int64_t t);
};

// Holds the clock at most `lead_ms` ahead of `fed_up_to` (nothing while
// filling or before anything was fed).
void limit_clock_lead(ReplayClockState& clock, bool filling, std::optional<int64_t> fed_up_to,
                      int64_t t, int64_t lead_ms);

// The initial state a start publishes: filling toward `start_ms` at 0, the
// day's bounds (both the start when unknown).
ReplayState initial_replay_state(const DayManifest& manifest, int64_t start_ms, double speed);

}  // namespace kova::replay

#include "core/live/live_connection.h"

namespace kova::replay {

// Sends a replay command to the live thread through `send`; a start (whose
// `session` is a `DayManifest`) first publishes its initial state into
// `shared`, so the program is on replay time before the driver's first cycle.
void start_replay(ReplayShared& shared, const std::function<void(live::LiveControl)>& send,
                  live::ReplayCommand command);

// The start command for a recorded day.
live::ReplayCommand replay_start_command(std::shared_ptr<const DayManifest> manifest, int64_t start_ms,
                                         double speed);

}  // namespace kova::replay
