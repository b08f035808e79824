#pragma once
// What a pane's tool sends about its own pane (`msg::Pane`): parameters,
// writes, the pane's UI state, opening another tool and tool commands.
#include "native/src/app/app.h"
#include "native/src/app/task.h"

namespace kova {

// The pane of `window` with id `pane`, or null.
PaneState* find_pane(App& app, WindowId window, PaneId pane);

// Handles one pane message (nothing when the pane is gone).
Task handle_pane_message(App& app, const msg::Pane& m);

}  // namespace kova
