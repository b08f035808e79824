#pragma once
// Contracts, the per-ticker tape record and its running figures.
//
// Each ticker of the day has one shared `TickerTape`. Its mutex guards the
// tape data (`TickerData`); the tape thread holds it for one ticker's share of
// a batch, readers hold it only to copy figures or take a `ChunkRange`. Lock
// order everywhere: the store's ticker map first (released before), then one
// ticker at a time.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tape/chunk.h"

namespace kova::tape {

// expiry day << 33 | right << 32 (1 = put) | strike in thousandths.
constexpr uint64_t make_contract_key(uint32_t expiry_day, bool put, uint32_t strike_thousandths) {
  return uint64_t{expiry_day} << 33 | uint64_t{put ? 1u : 0u} << 32 | strike_thousandths;
}
constexpr uint32_t contract_expiry(uint64_t key) { return static_cast<uint32_t>(key >> 33); }
constexpr bool contract_is_put(uint64_t key) { return (key >> 32) & 1; }
constexpr uint32_t contract_strike(uint64_t key) { return static_cast<uint32_t>(key); }

// Premium and size by right × 3 + side, with a print count.
struct FlowSlot {
  std::array<int64_t, 6> premium{};  // cents, wrapping
  std::array<uint32_t, 6> size{};    // saturating
  uint32_t prints = 0;               // saturating
};
static_assert(sizeof(FlowSlot) == 80);

struct ContractStats {
  std::array<int64_t, 3> premium_by_side{};
  int64_t largest_premium = 0;
  uint64_t largest_time_key = 0;
  uint64_t last_time_key = 0;
  uint64_t first_us = UINT64_MAX;
  uint64_t last_us = 0;
  std::array<uint32_t, 3> size_by_side{};
  uint32_t size_at_ask = 0;
  uint32_t size_at_bid = 0;
  uint32_t size_between = 0;
  uint32_t prints = 0;
  uint32_t largest_sequence = 0;
  uint32_t largest_size = 0;
  uint32_t largest_price = 0;
  uint32_t last_price = 0;
  uint32_t last_sequence = 0;
  uint32_t largest_oi = 0;
  uint8_t largest_side = 0;
};
static_assert(sizeof(ContractStats) == 120);

struct ExpiryTotals {
  std::array<uint64_t, 6> size{};
  std::array<uint64_t, 6> premium{};
  uint64_t prints = 0;
};

// Flow figures over fixed-width time buckets; bucket b lives in slot b mod n.
struct AggregateRing {
  std::vector<FlowSlot> slots;
  int64_t newest_bucket = -1;
  uint32_t bucket_width_s = 1;
};

// The two rings of a watched ticker: 900 × 1 s and 720 × 5 s.
struct TickerRings {
  AggregateRing seconds;
  AggregateRing five_seconds;
};

// What a day summary added to one contract.
struct ContractDelta {
  uint32_t contract_index = 0;
  std::array<uint64_t, 3> premium{};
  std::array<uint32_t, 3> size{};
  uint32_t prints = 0;
};
static_assert(sizeof(ContractDelta) == 48);

struct SummaryPart {
  std::vector<ContractDelta> deltas;
  uint64_t from_us = 0;
  uint64_t to_us = 0;
};

// Memory figures of a ticker: chunk, index and ring bytes.
struct TickerMemory {
  uint64_t chunk_bytes = 0;
  uint64_t index_bytes = 0;
  uint64_t ring_bytes = 0;
  uint64_t total() const { return chunk_bytes + index_bytes + ring_bytes; }
};

// Contract key → index, open addressing. Key 0 marks a free slot and is kept
// aside (prints never carry it: every strike is at least one thousandth).
class ContractKeyMap {
 public:
  std::optional<uint32_t> find(uint64_t key) const {
    if (key == 0) return zero_;
    if (slots_.empty()) return std::nullopt;
    for (size_t i = slot_of(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return slots_[i].value;
      if (slots_[i].key == 0) return std::nullopt;
    }
  }
  void insert(uint64_t key, uint32_t value);
  // Starts loading the key's first slot (a later `find` of it then waits less).
  void prefetch(uint64_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[slot_of(key)]);
  }
  size_t size() const { return count_ + (zero_ ? 1 : 0); }
  size_t slots() const { return slots_.size(); }

 private:
  // Key and value side by side: a lookup touches one cache line.
  struct Slot {
    uint64_t key = 0;
    uint32_t value = 0;
  };
  size_t slot_of(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
  int shift_ = 64;
  std::optional<uint32_t> zero_;
};

// A closed chunk as the ticker holds it. Once lent to a reader (through
// `chunk_rows_between` or `ticker_all_chunks`) it is never changed in place
// again: a late print goes into a copy.
struct ClosedChunk {
  std::shared_ptr<TapeChunk> chunk;
  mutable bool lent = false;  // guarded by the ticker's lock
  TapeChunk* operator->() const { return chunk.get(); }
  TapeChunk& operator*() const { return *chunk; }
};

// The tape data of a ticker, guarded by `TickerTape::lock`.
struct TickerData {
  std::vector<ContractStats> contract_stats;
  // Closed chunks are only ever handed out as shared_ptr<const>; the writer
  // keeps the mutable handle so that it can change a chunk nobody else holds.
  std::vector<ClosedChunk> closed_chunks;
  TapeChunk tail;
  // Counts the times rows already in the tail moved (a print placed before
  // its end, the front split off): unchanged, the tail only grew at its end.
  uint64_t tail_reshapes = 0;
  std::vector<uint16_t> minute_keys;
  std::vector<FlowSlot> minute_slots;
  std::vector<OptionPrint> top_prints;  // at most 32, best first
  ContractKeyMap contract_map;
  std::shared_ptr<ContractKeys> contract_keys = std::make_shared<ContractKeys>();
  mutable bool contract_keys_lent = false;  // a reader holds (or held) this table
  uint64_t trimmed_before_us = 0;
  uint64_t unstored_prints = 0;
  std::array<uint64_t, 6> size_by_right_side{};
  std::array<uint64_t, 6> premium_by_right_side{};  // cents, wrapping
  uint64_t print_count = 0;
  std::map<uint32_t, ExpiryTotals> expiries;
  // The last few expiries met, straight to their totals (map nodes never move
  // and entries are never erased): most prints skip the map's walk.
  struct ExpiryHint {
    uint32_t day = 0;
    ExpiryTotals* totals = nullptr;
  };
  std::array<ExpiryHint, 4> expiry_hints{};
  std::unique_ptr<TickerRings> rings;
  uint64_t stored_prints = 0;
  uint64_t first_us = 0;
  uint64_t newest_us = 0;
  uint64_t closed_chunk_bytes = 0;
  TickerMemory reported_bytes;
  std::optional<SummaryPart> summary_part;
};

struct TickerTape {
  explicit TickerTape(std::shared_ptr<const std::string> n) : name(std::move(n)) {}

  const std::shared_ptr<const std::string> name;
  std::atomic<uint64_t> revision{0};
  std::atomic<uint64_t> memory_bytes{0};
  std::atomic<uint64_t> summary_to_us{0};
  // The writer's: the round of its changed-ticker set that holds this ticker.
  mutable std::atomic<uint64_t> changed_round{0};
  mutable std::mutex lock;
  TickerData data;  // guarded by `lock`
};

using SharedTicker = std::shared_ptr<TickerTape>;

// Rows of a time range: shared closed chunks (whole), then a private copy of
// the tail rows in the range.
struct ChunkRange {
  std::vector<SharedChunk> chunks;
  size_t closed_count = 0;
  SharedContractKeys contract_keys;
  uint64_t trimmed_before_us = 0;
  uint64_t newest_us = 0;
};

// Takes the ticker's lock.
std::unique_lock<std::mutex> lock_ticker(const TickerTape& ticker);

// The key's position in the contract key table, appended (copy-on-write when
// a reader holds the table) when new. Caller holds the ticker's lock and adds
// a `ContractStats` when the index equals the length of `contract_stats`.
uint32_t intern_contract(TickerData& ticker, uint64_t key);

// The slot of minute m, inserted zeroed when absent.
FlowSlot& minute_slot(TickerData& ticker, uint16_t minute);

// Brings every figure up to date for one print (caller holds the lock).
void record_print_stats(TickerData& ticker, const OptionPrint& print, uint32_t open_interest,
                        bool stored);
// The same with the print's contract key at hand (`(*contract_keys)[print.contract_index]`).
void record_print_stats(TickerData& ticker, const OptionPrint& print, uint64_t contract_key,
                        uint32_t open_interest, bool stored);

// Starts loading every cache line of a contract's figures (a record spans
// two or three lines), ahead of `record_print_stats`. Always inlined, so the
// fetches sit in the caller's loop.
[[gnu::always_inline]] inline void prefetch_contract_stats(const TickerData& ticker, uint32_t contract_index) {
  const char* p = reinterpret_cast<const char*>(ticker.contract_stats.data() + contract_index);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
  __builtin_prefetch(p + sizeof(ContractStats) - 1);
}

TickerMemory ticker_memory_estimate(const TickerData& ticker);

// Caller holds the ticker's lock. Readers keep only rows with
// from_us ≤ time_us < to_us, since closed chunks come whole.
ChunkRange chunk_rows_between(const TickerData& ticker, uint64_t from_us, uint64_t to_us);

// Every closed chunk shared, then a copy of the tail when it holds rows.
ChunkRange ticker_all_chunks(const TickerData& ticker);

// Saturating add of unsigned 32-bit counters.
constexpr uint32_t add_saturating(uint32_t a, uint64_t b) {
  const uint64_t s = uint64_t{a} + b;
  return s > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(s);
}
constexpr int64_t add_wrapping(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace kova::tape
