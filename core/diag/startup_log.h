#pragma once
// The start-up log, logs/startup.log: the few lines each start writes, which
// support reads and the diagnose report parses.

#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

// Above this size startup.log is moved over startup.old.log before a line.
inline constexpr uint64_t kStartupLogLimit = 262'144;

// One line of the log: "{utc time} pid {pid} v0.12.6 {message}\n", the time as
// `format_utc_ms` gives it, every CR and LF of the message turned into a blank.
std::string startup_log_text(int64_t utc_ms, int64_t pid, std::string_view message);

// Appends one line to startup.log in the logs folder, creating the folder and
// rotating the file as needed. Does not redact: callers pass texts that may
// hold secrets through `redact_secrets` first. Never fails towards the caller.
// Safe from any thread and process (each call opens, appends and closes).
void startup_log_line(std::string_view message);

}  // namespace kova
