#pragma once
// The tape's numbered history of what happened apart from ordinary prints.

#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace kova::tape {

struct DayStartedEvent {
  std::string day;
};
struct RunSetEvent {
  bool replaced = false;
};
struct StreamsInterruptedEvent {};
struct SequenceGapsEvent {
  uint64_t missing = 0;
};
struct StreamResumedEvent {
  uint64_t added = 0;
};
struct StreamRestartedEvent {
  bool gap = false;
  uint64_t missed = 0;
};
struct PrintsSkippedEvent {
  uint64_t count = 0;
};
struct MemoryTrimmedEvent {
  uint64_t rows = 0;
};
struct StreamGapEvent {};
struct VaultReopenedEvent {
  bool refused = false;
  uint64_t prints_replayed = 0;
};
struct SummaryAppliedEvent {
  bool complete = false;
  uint64_t contracts = 0;
  uint64_t prints = 0;
  int64_t cover_from_ms = 0;
  int64_t built_ms = 0;
  double floor = 0;
};
struct SummaryRefusedEvent {
  std::string reason;
};
struct CaptureAbandonedEvent {
  std::string reason;
};

// The variant's index is the event kind's number.
using TapeEventData =
    std::variant<DayStartedEvent, RunSetEvent, StreamsInterruptedEvent, SequenceGapsEvent,
                 StreamResumedEvent, StreamRestartedEvent, PrintsSkippedEvent, MemoryTrimmedEvent,
                 StreamGapEvent, VaultReopenedEvent, SummaryAppliedEvent, SummaryRefusedEvent,
                 CaptureAbandonedEvent>;

struct TapeEvent {
  TapeEventData data;
  uint64_t seq = 0;
  int64_t at_ms = 0;
  uint32_t kind() const { return static_cast<uint32_t>(data.index()); }
};

inline constexpr size_t kMaxTapeEvents = 4096;

struct TapeStore;

// Appends an event stamped with the store clock; never fails.
void log_tape_event(TapeStore& store, TapeEventData data);

// Copies of the events with seq > after, oldest first.
std::vector<TapeEvent> tape_events_since(const TapeStore& store, uint64_t after);

}  // namespace kova::tape
