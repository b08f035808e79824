#pragma once
// Coverage: where a stream of the tape had gaps, where the gateway left rows
// out of a batch, and where it reported rows skipped.
//
// Every span and every stream status carries a stable id. Gap records of the
// ingest refer to them by id, never by position: positions shift when the
// oldest spans fold or the day resets, ids do not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova::tape {

enum class CoverageKind : uint32_t { gap = 1, left_out = 2, skipped = 3 };

// Gap reason codes.
inline constexpr uint64_t kGapUnknown = 0;
inline constexpr uint64_t kGapMissingRows = 1;

struct CoverageSpan {
  int64_t start = 0;  // µs since 1970 UTC
  int64_t end = 0;    // µs since 1970 UTC, ≥ start
  CoverageKind kind = CoverageKind::gap;
  // gap: reason code, value; left out: row count, premium floor (double bits);
  // skipped: row count, unused.
  uint64_t word0 = 0;
  uint64_t word1 = 0;
  uint64_t id = 0;  // stable within its list
};

struct CoverageList {
  std::vector<CoverageSpan> spans;  // oldest first, at most 2,000
  uint64_t next_id = 1;
};

inline constexpr size_t kMaxCoverageSpans = 2000;

CoverageSpan gap_span(uint64_t code, uint64_t value);
CoverageSpan left_out_span(uint64_t rows, double floor_dollars);
CoverageSpan skipped_span(uint64_t rows);
double left_out_floor(const CoverageSpan& span);

// Adds a span over min(a, b) … max(a, b); gives the id of the span that now
// holds the information (a merged left-out span keeps its id).
uint64_t add_coverage(CoverageList& list, int64_t a, int64_t b, CoverageSpan span);

// Finds a span by id, or nullptr when it folded away or the list was reset.
CoverageSpan* find_coverage(CoverageList& list, uint64_t id);

enum class StatusState : uint8_t {
  snapshot_complete = 0,
  snapshot_missing = 1,
  opened = 2,
  live = 3,
  interrupted = 4,
  other = 5,
  closed = 6,
};

struct StreamStatus {
  uint64_t id = 0;  // stable for the program's life
  StatusState state = StatusState::opened;
  int64_t value1 = 0;  // live: since (µs since 1970 UTC)
  int64_t value2 = 0;
  std::string stream;
  std::vector<std::pair<int64_t, int64_t>> live_spans;
  CoverageList coverage;
  std::optional<std::vector<std::string>> tickers;
  int64_t premium_floor_cents = 0;
};

// Closes the newest not-closed status of `stream` (now = the store's newest
// print time).
void close_stream_status(std::vector<StreamStatus>& statuses, std::string_view stream, int64_t now);

// The newest status of the stream that is not closed, or nullptr.
StreamStatus* newest_open_status(std::vector<StreamStatus>& statuses, std::string_view stream);
StreamStatus* find_status(std::vector<StreamStatus>& statuses, uint64_t id);

}  // namespace kova::tape
