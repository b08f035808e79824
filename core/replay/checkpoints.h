#pragma once
// Checkpoints of the replay tape: a save copies the tape's whole state (its
// closed chunks and contract tables shared, everything else copied) into a
// `CheckpointList` (one per live side, held by its `ReplayShared`); a
// restore puts the newest checkpoint of the day at or before a target time
// back. The list keeps at most 24 checkpoints and at most 512 MiB beyond
// what the tape itself holds, always keeping anchors 150 s and 330 s behind
// the newest. Both jobs run on the replay tape's thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/tape/store.h"
#include "platform/clock.h"

namespace kova::replay {

inline constexpr size_t kMaxCheckpoints = 24;
inline constexpr uint64_t kCheckpointBytes = 536'870'912;

struct TickerCopy {
  std::string name;
  tape::TickerData data;
};

struct ReplayCheckpoint {
  ReplayCheckpoint() = default;
  ReplayCheckpoint(ReplayCheckpoint&&) noexcept = default;
  ReplayCheckpoint& operator=(ReplayCheckpoint&&) noexcept = default;
  ReplayCheckpoint(const ReplayCheckpoint&) = delete;
  ReplayCheckpoint& operator=(const ReplayCheckpoint&) = delete;

  std::string day;
  uint64_t minute = 0;
  int64_t time_ms = 0;
  uint64_t own_bytes = 0;
  std::vector<TickerCopy> tickers;
  tape::StatusBook statuses;
  int64_t tape_day = tape::kNoDay;
  int64_t epoch_us = 0;
  int64_t newest_us = 0;
  std::vector<uint64_t> counters;  // every store counter but the summary prints
  std::vector<uint32_t> minute_counts;
  std::vector<uint32_t> rate_ring;
  int64_t rate_last_second = -1;
  std::deque<tape::TapeEvent> events;
  uint64_t event_seq = 0;
  std::string run_text;
  std::map<std::string, uint64_t, std::less<>> last_rows;
  std::map<std::string, tape::StreamState, std::less<>> streams;
  std::optional<uint64_t> status_row_mark;
  tape::SeenRows seen_rows;
  bool rings_dropped = false;
};

// A copy of a ticker's data: closed chunks and the contract table shared
// (and marked lent on both sides, so neither is changed in place again), the
// tail chunk, rings and every table copied. Caller holds the ticker's lock.
tape::TickerData copy_ticker_data(const tape::TickerData& data);

// The checkpoint's own bytes plus the column bytes of each of its closed
// chunks not yet in `seen` (which then holds them).
uint64_t estimate_checkpoint_bytes(const ReplayCheckpoint& checkpoint,
                                   std::set<const tape::TapeChunk*>& seen);

// Thins a list sorted by time: while it holds more than 24 checkpoints, or
// its estimate is above 512 MiB, the oldest checkpoint that is neither the
// newest nor an anchor (the newest at least 150 s, and at least 330 s, older
// than the newest) goes; when all are anchors, the oldest. The estimate is
// asked only once the list holds 24 or fewer.
using CheckpointEstimate = std::function<uint64_t(const std::vector<ReplayCheckpoint>&)>;
void thin_checkpoints(std::vector<ReplayCheckpoint>& list, const CheckpointEstimate& estimate);

class CheckpointList;

void save_replay_checkpoint(CheckpointList& list, tape::TapeContext& ctx, const std::string& day,
                            uint64_t minute, int64_t time_ms, Clock& clock);

// Gives (and sends through `answer`, when set) the restored checkpoint's
// minute, or none when no checkpoint of `day` lies at or before `target_ms`
// (the tape is then left as it was).
std::optional<uint64_t> restore_replay_checkpoint(
    CheckpointList& list, tape::TapeContext& ctx, const std::string& day, int64_t target_ms, Clock& clock,
    const std::function<void(std::optional<uint64_t>)>& answer = {});

// The saved checkpoints of one replay tape, sorted by time. Thread-safe.
class CheckpointList {
 public:
  // The (day, time) pairs in order.
  std::vector<std::pair<std::string, int64_t>> times() const;
  // Empties the list (the replay driver does when it stops replaying).
  void clear();

 private:
  friend void save_replay_checkpoint(CheckpointList&, tape::TapeContext&, const std::string&, uint64_t,
                                     int64_t, Clock&);
  friend std::optional<uint64_t> restore_replay_checkpoint(CheckpointList&, tape::TapeContext&,
                                                           const std::string&, int64_t, Clock&,
                                                           const std::function<void(std::optional<uint64_t>)>&);
  mutable std::mutex mu_;
  std::vector<ReplayCheckpoint> list_;  // guarded by mu_
};

// The New York time of day of `ms`, "HH:MM:SS".
std::string ny_clock_text(int64_t ms);

}  // namespace kova::replay
