#pragma once
// Pane answers and frame applications as the message handler files them:
// the order in which an answer is stored, offered to agents and followed by
// the quote and live resync (throttled to one per 400 ms for device
// answers), and the session renewal a refused token starts.

#include <functional>

#include "native/src/app/app.h"
#include "native/src/app/task.h"

namespace kova {

// What other parts do with an answer; installed by their owners.
struct PaneAnswerHooks {
  // The quote hub recomputes its holds and the live subscriptions follow.
  std::function<void(App&)> quote_and_live_resync;
  std::function<void(const ReadKey&, const PaneModel&)> store_answer_for_agents;
  // The read's live backlog is trimmed and its pending frames refilled.
  std::function<void(App&, const ReadKey&)> refill_backlog;
  // Starts applying buffered live frames to the read's new model.
  std::function<Task(App&, const ReadKey&)> start_frame_apply;
};

// The 400 ms quote resync throttle. `quote_resync_now` answers yes when no
// resync happened yet or the last is 400 ms old (and records now), else marks
// one pending; `deferred_resync_due` answers yes only for a pending resync
// whose wait is over (and records now).
bool quote_resync_now(ResyncThrottle& throttle, Instant now);
bool deferred_resync_due(ResyncThrottle& throttle, Instant now);

// A read's answer filed in the cache, and a live-frame merge; `hooks` are the
// services' answer part.
Task handle_pane_answer(App& app, msg::PaneAnswer answer, const PaneAnswerHooks& hooks);
Task handle_frames_applied(App& app, msg::FramesApplied applied, const PaneAnswerHooks& hooks);

}  // namespace kova
