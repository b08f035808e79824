#pragma once
// The process-wide lab state behind its one lock: the host, the history
// chunks held in memory, the history store slot, the decision frames already
// built and the working copy of the answer budget.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lab/data/page_table.h"
#include "core/lab/decision_frame.h"
#include "core/lab/lab_host.h"

namespace kova::lab {

// The daily answer budget of a member's notebook.
struct Budget {
  int64_t day = 0;        // New York day number the counters belong to
  uint64_t numbers = 0;   // answer numbers charged that day
  uint64_t calls = 0;     // lab tool calls that day
  uint64_t refused = 0;   // refusals that day
  std::map<std::string, uint32_t> narrow;  // narrow-window requests per key that day
  uint64_t seq = 0;       // running answer sequence; never reset
};

// The member's sealed record store as the history download uses it. The
// sealed store fills this slot when it is open; without it chunks stay in
// memory.
class LabRecordStore {
 public:
  virtual ~LabRecordStore() = default;
  // The record's bytes, or nothing when it is absent or does not open.
  virtual std::optional<std::string> read_lab_record(std::string_view key) = 0;
  // False when the write failed; the record is then as it was.
  virtual bool write_lab_record(std::string_view key, std::string_view bytes) = 0;
};

// A built frame as the lab keeps it: read-only, with a cache of evaluated
// rule series under its own lock.
struct LoadedFrame {
  std::shared_ptr<const DecisionFrame> frame;
  std::mutex series_mu;
  std::map<std::string, std::shared_ptr<const std::vector<double>>, std::less<>> series;
};

struct LoadedFrameEntry {
  std::string key;
  std::shared_ptr<LoadedFrame> frame;
  std::string fingerprint;
};

inline constexpr std::size_t kMaxLoadedFrames = 3;
inline constexpr std::size_t kMaxMemoryChunks = 151;

class LabState {
 public:
  explicit LabState(LabHost& host) : host_(host) {}
  LabState(const LabState&) = delete;
  LabState& operator=(const LabState&) = delete;

  LabHost& host() const { return host_; }

  // Guarded by the lock that lock_lab_book hands out.
  std::optional<uint64_t> member;
  uint64_t member_value = 0;
  std::unique_ptr<LabRecordStore> history_store;
  std::unordered_map<std::string, std::shared_ptr<const HistoryChunk>> chunks;
  std::vector<LoadedFrameEntry> loaded_frames;  // newest last
  Budget budget;
  std::vector<int64_t> recent_call_ms;

 private:
  friend class LabBook;
  LabHost& host_;
  std::mutex mu_;
};

// Exclusive access to the lab state while it lives. Released on destruction,
// also when the holder throws, so the state stays usable.
class LabBook {
 public:
  explicit LabBook(LabState& s) : state_(&s), lock_(s.mu_) {}
  LabState* operator->() const { return state_; }
  LabState& operator*() const { return *state_; }

 private:
  LabState* state_;
  std::unique_lock<std::mutex> lock_;
};

// Takes the lab state's lock. Never held across a platform request.
inline LabBook lock_lab_book(LabState& s) { return LabBook(s); }

}  // namespace kova::lab
