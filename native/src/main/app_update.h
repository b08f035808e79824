#pragma once
// The message handler: the only place the application state changes.
#include "native/src/main/app.h"
#include "native/src/main/task.h"

namespace kova {

// Changes `app` for one message and returns what the loop runs next. Main
// thread only; never blocks on slow work (that runs as a job and comes back
// as a message).
Task app_update(App& app, Message message);

// The window title for the state (the same for every window).
std::string app_title(const App& app);

// Logs the screen state to startup.log when it changed since the last line,
// once the first window has opened.
void log_start_state(const App& app);
// Marks the first window as opened (done by the WindowOpened handling).
void mark_first_window_opened();
// Forgets both (tests).
void reset_start_state_log();

}  // namespace kova
