#pragma once
// Time and worker events as the message handler takes them: the 5 s
// housekeeping tick, the status tick, the live stream's events and the
// session-day check that notices a feed gone quiet in market hours.

#include <cstdint>
#include <functional>
#include <optional>

#include "native/src/live/live_event.h"
#include "native/src/app/app.h"
#include "native/src/app/task.h"

namespace kova {

struct Services;

// Parts other subsystems supply, held in the services; a missing function
// does nothing.
struct UpkeepHooks {
  // Alert engine window pruning and the agents' upkeep (tick step 4).
  std::function<void(App&)> prune_and_agents_upkeep;
  // The memory log and the scheduling of the memory trim (tick step 5).
  std::function<void(const App&)> memory_log;
  // The reopened connect wizard's agent tool is shown in this window.
  std::function<void(App&)> resume_wizard;
  // The live stream's own reaction to an event (status, connection, frames).
  std::function<void(App&, const LiveEvent&)> apply_live_event;
  // Starts applying frames for every read that received some.
  std::function<Task(App&, const LiveEvent&)> start_frame_applies;
  // One sample of the tape's total print count for the status bar.
  std::function<void(App&)> sample_tape_rate;
  // The quote hub and live subscriptions recomputed.
  std::function<void(App&)> quote_and_live_resync;
  // For the session-day check:
  std::function<bool(int64_t now_ms)> market_open;
  std::function<std::optional<int64_t>()> tape_last_print_ms;  // none: no print or no tape
  std::function<bool()> replay_playing;
  std::function<bool()> live_stream_recent;                    // a frame within 5 s
  std::function<std::optional<int64_t>()> live_last_event_ms;  // wall ms of the last live event
};

// The 5 s tick: layout save, start checks, wizard resume, upkeep, memory log,
// session renewal (which ends the tick), alert banners, the Stable chain's
// automatic refresh and the read planner.
Task handle_housekeeping_tick(App& app, const Services& services);
Task handle_status_tick(App& app, const Services& services);
Task handle_live_event(App& app, const LiveEvent& event, const Services& services);
// On SessionDayTick: re-plans reads and asks a quiet live stream to start
// over (at most once per 10 s) while the market is open.
Task session_day_check(App& app, const Services& services);

}  // namespace kova
