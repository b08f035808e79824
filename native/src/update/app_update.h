#pragma once
// The message handler: the only place the application state changes.
#include "native/src/app/app.h"
#include "native/src/app/task.h"
#include "native/src/start/start_state_log.h"
#include "native/src/update/services.h"

namespace kova {

// Changes `app` for one message and returns what the loop runs next. Main
// thread only; never blocks on slow work (that runs as a job and comes back
// as a message). Every message kind has its branch here or is named among
// the kinds not handled yet; a new kind without either does not compile.
Task app_update(App& app, const Services& services, Message message);
// The same with services whose every function is empty (tests and tools that
// drive the model alone).
Task app_update(App& app, Message message);

// The window title for the state (the same for every window).
std::string app_title(const App& app);

}  // namespace kova
