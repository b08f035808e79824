#pragma once
// Small services of the feed the application calls on its housekeeping tick
// or while drawing: how often a "core:" read is asked again, the
// once-a-minute memory trim and memory log, and the note that today's
// figures are still being filled from the server's day summary.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace kova::live {
struct DayCatchup;
struct StreamStateRecord;
}  // namespace kova::live

namespace kova::local {

// The refresh period (ms) of a local read path.
int64_t local_request_refresh_ms(std::string_view path);

// A once-a-minute gate on the monotonic clock: the first call only arms it
// (false); later calls pass (true) once 60 s went by since the last pass or
// arming. `pass_first` lets the first call through too.
class MinuteGate {
 public:
  explicit MinuteGate(bool pass_first) : pass_first_(pass_first) {}
  bool pass(int64_t now_mono_ms);

 private:
  std::mutex mu_;
  std::optional<int64_t> next_ms_;
  bool pass_first_;
};

// On the housekeeping tick: at most once a minute (never on the first tick)
// a short-lived thread "trim" gives the allocator's unused memory back.
// Gives whether a thread was started.
bool schedule_memory_trim(Clock& clock);

// The tape's memory figures for the memory line (all 0 without a tape).
struct MemoryTapeFigures {
  uint64_t heap_main_bytes = 0, core_bytes = 0, raw_bytes = 0, totals_bytes = 0, rings_bytes = 0,
           caches_bytes = 0;
  uint64_t prints_held = 0, contracts = 0, summarised = 0;
};
using MemoryPairs = std::vector<std::pair<std::string, uint64_t>>;

// The memory line (ending in a line feed), reading "<proc_root>/self/statm"
// and "<proc_root>/self/status".
std::string memory_line(int64_t now_ms, const std::string& proc_root, const MemoryTapeFigures& tape,
                        const MemoryPairs& pairs);

// Appends one line to `file` in one write: opened append-only, never through
// a symbolic link, created 0600. Failures are dropped (false).
bool append_memory_line(const std::string& file, std::string_view line);

// The housekeeping tick's memory log: when KOVA_TERMINAL_MEM_LOG names a
// file (read once per process), the first call and then at most one call a
// minute append the memory line. Gives whether a line was written.
struct MemoryLogSource {
  std::string proc_root = "/proc";
  std::function<MemoryTapeFigures()> tape;  // the active tape's figures; empty: all 0
};
bool log_memory_stats(const MemoryPairs& pairs, Clock& clock, const MemoryLogSource& source = {});

// The note on today's figures while they are filled from the day summary,
// by the catch-up state; none when idle. `coverage_note` words an applied
// summary (its floor, from and to) in the note's language.
using DaySummaryNote = std::function<std::string(const live::DayCatchup& applied, bool arabic)>;
std::optional<std::string> filling_today_note(const live::DayCatchup& today, bool arabic, int64_t wall_ms,
                                              const DaySummaryNote& coverage_note);
// The same, read under the stream-state lock.
std::optional<std::string> filling_today_note(live::StreamStateRecord& stream, bool arabic, int64_t wall_ms,
                                              const DaySummaryNote& coverage_note);

}  // namespace kova::local
