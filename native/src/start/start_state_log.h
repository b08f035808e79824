#pragma once
// The start-up log's view of the screens: which screen the first window
// opened on, and every later change between sign-in, notice and desk.
#include "native/src/app/fwd.h"

namespace kova {

// Logs "main window opened (<screen>)" once per process and marks the first
// window as opened (the WindowOpened handling).
void log_main_window_opened(const App& app);
// Logs the screen state to startup.log when it changed since the last line,
// once the first window has opened.
void log_start_state(const App& app);
// Marks the first window as opened.
void mark_first_window_opened();
// Forgets both (tests).
void reset_start_state_log();

}  // namespace kova
