#pragma once
// Facts about this program's own process and the other running copies of it,
// and ending a copy safely.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace kova {

// The full path of the running program file (from /proc/self/exe; a binary
// replaced on disk while running keeps its old path, without the kernel's
// " (deleted)" mark). "kova-terminal" when the path cannot be had.
std::string own_exe_path();

// The system version for the start-up log: "Linux {release} ({machine})" from
// uname, e.g. "Linux 6.1.0-18-amd64 (x86_64)"; "Linux (version unknown)" when
// uname fails.
std::string windows_version_text();

// Reads the text of main.pid: surrounding white space trimmed, then an
// unsigned 32-bit decimal number with an optional leading "+". Anything else
// (empty, a sign "-", letters, overflow) names no process.
std::optional<uint32_t> parse_main_pid(std::string_view text);

// main.pid of the local program folder, parsed as above; nothing when the
// folder or the file is missing or unreadable.
std::optional<uint32_t> read_main_pid();

// Records `pid` (decimal, no line end) as main.pid of the local program
// folder: a new file of mode 0600 written beside it and renamed over it, so a
// reader never sees half a number and a link at the name is replaced, never
// followed. Errors: the folder cannot be had or the file cannot be written
// (ErrorKind::io, "cannot write {path}: {reason}").
Result<void> write_main_pid(uint32_t pid);

// Another running process of this program, owned by the current user.
struct RunningCopy {
  std::string image_path;   // full program path
  int64_t started_ms = 0;   // start time, ms since 1970 UTC; 0 when unknown
  uint32_t pid = 0;
  // True for a copy that is not the main copy: it neither holds the
  // single-instance lock (the only copy that opens windows does) nor is the
  // process recorded in main.pid. Such copies are bridge processes that
  // assistant apps start; they are never ended on the member's behalf.
  bool background = false;
  // The kernel's start time in clock ticks since boot: with the pid it names
  // exactly one process, which end_copy checks before it signals.
  uint64_t start_ticks = 0;
};

// What marks a copy as the main copy (see RunningCopy::background).
struct MainCopyMarks {
  std::optional<uint32_t> main_pid;     // from main.pid
  std::optional<uint32_t> lock_holder;  // the process holding the single-instance lock
};

// Every other process of the current user whose program file has the same
// name as this one's (the current process is never listed), in ascending pid
// order. Processes that end or cannot be read while the list is taken are left
// out; nothing here reports an error.
std::vector<RunningCopy> running_copies(const MainCopyMarks& marks);

// running_copies with the marks read from main.pid and the instance lock.
std::vector<RunningCopy> running_copy_pid();

enum class EndOutcome {
  ended,          // the copy ended within the wait
  still_running,  // asked to end, but still running when the wait ran out
  already_gone,   // the copy had ended (its pid may now name another process)
};

// Asks the copy to end (SIGTERM through a pidfd, so a reused pid is never
// signalled) and waits at most `timeout_ms` for it to end. Errors: the pidfd
// cannot be opened or polled, or the signal is refused (another user's
// process). Blocks the calling thread for up to `timeout_ms`.
Result<EndOutcome> end_copy(const RunningCopy& copy, int timeout_ms = 5000);

}  // namespace kova
