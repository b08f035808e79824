#pragma once
// How a start settles or fails: the start instant, marking the start record
// settled once the window has run for more than 10 s, and the fallback that
// starts the program again with software drawing when its window cannot open.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace kova {

class StartUi;

// The program title "Kova Terminal 0.12.6".
std::string program_title();

// The process-wide start instant (monotonic ms), taken once after start.json
// is written.
void take_start_instant(int64_t monotonic_ms);
std::optional<int64_t> start_instant();

// Does its work only the first time in a process: writes start.json settled
// (with whether software drawing is in force) and logs "running fine (...)".
void note_start_succeeded();

// Calls note_start_succeeded once more than 10 s have passed since the start
// instant. Called by the 5 s housekeeping tick.
void check_start_settled(int64_t now_monotonic_ms);

// The arguments of the software restart: those after the program path, in
// order, less every "--gpu", then "--software".
std::vector<std::string> software_restart_args(const std::vector<std::string>& args);

// Starts `program` (which must be an absolute path: never looked up in PATH)
// with `args`, inheriting standard input, output and error, without waiting.
Result<void> start_detached(const std::string& program, const std::vector<std::string>& args);

// The window could not open: logs it; with graphics-card drawing, records the
// software choice, settles start.json, releases the single-instance lock and
// starts the program again with software drawing (status 0). With software
// drawing already in force, or when the restart fails, shows the error box
// and returns 1.
int start_failure_fallback(const std::string& error, const std::vector<std::string>& args, StartUi& ui);

}  // namespace kova
