#pragma once
// The start-up log's view of the screens: which screen the first window
// opened on, and every later change between sign-in, notice and desk. What
// was said is kept in `App::start_log`.
#include "native/src/app/fwd.h"

namespace kova {

// Logs "main window opened (<screen>)" once and marks the first window as
// opened (the WindowOpened handling).
void log_main_window_opened(App& app);
// Logs the screen state to startup.log when it changed since the last line,
// once the first window has opened.
void log_start_state(App& app);

}  // namespace kova
