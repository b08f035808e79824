#pragma once
// The tape store: one per tape (live and replay), written by exactly one
// thread (the tape thread, through a `TapeContext`) and read by many.
//
// Locks, never nested except as stated: the ticker map's read lock, then one
// ticker's lock at a time; the status, run, event, cache and watched-set locks
// are each taken alone and never while a ticker lock is held.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/tape/cover.h"
#include "core/tape/tape_event.h"
#include "core/tape/ticker_tape.h"

namespace kova::tape {

inline constexpr uint64_t kLiveTapeBudget = 671'088'640;
inline constexpr uint64_t kReplayTapeBudget = 335'544'320;
inline constexpr uint64_t kMinTapeBudget = 16'777'216;
inline constexpr size_t kMaxTickers = 65'535;
inline constexpr int64_t kNoDay = INT64_MIN;
inline constexpr size_t kMinuteCounts = 1'500;  // a New York day has at most 1,500 minutes
inline constexpr size_t kRateSlots = 128;

// One incoming print, as the row converter gives it (time in µs since 1970 UTC,
// prices in dollars, premium in cents).
struct FeedPrint {
  std::string ticker;
  std::string contract;
  int64_t time_us = 0;
  std::optional<int64_t> expiry_day;
  std::optional<int32_t> dte;
  uint8_t right = 0;  // 0 call, 1 put
  uint8_t side = 2;   // 0 at the ask, 1 at the bid, 2 other
  int64_t size = 0;
  int64_t premium_cents = 0;
  double price = 0;
  double strike = 0;
  double bid = 0;
  double ask = 0;
  uint64_t oi = 0;
  int32_t trade_condition = -1;
  int64_t trade_sequence = -1;
  int64_t trade_exchange = -1;
  std::optional<uint64_t> n;
  uint64_t identity = 0;
};
using IncomingPrint = FeedPrint;

// The facts of one tape frame.
struct BatchInfo {
  std::optional<uint64_t> head_n;
  std::optional<double> min_premium;
  uint64_t skipped = 0;
  bool snapshot = false;
  std::optional<bool> resumed;
};

struct StreamSubscription {
  std::string key;
  std::vector<std::string> tickers;
  double min_premium = 0;
  bool gap_tracking = false;
  bool operator==(const StreamSubscription&) const = default;
};

// A stretch of missing row numbers. `status_id` and `span_id` are the stable
// ids of the status and coverage span that took it (0 = none).
struct GapRecord {
  uint64_t first = 0;
  uint64_t last = 0;
  bool taken = false;
  uint64_t status_id = 0;
  uint64_t span_id = 0;
};

inline constexpr size_t kMaxGapRecords = 256;

struct StreamState {
  StreamSubscription subscription;
  std::deque<GapRecord> gaps;  // at most 256, oldest dropped
  uint64_t last_row = 0;       // 0 = none
  int64_t newest_us = 0;
};

struct CaptureRow {
  uint64_t n = 0;
  uint64_t time_us = 0;
  int64_t premium = 0;
  uint32_t contract_index = 0;
  uint32_t size = 0;
  uint16_t ticker_index = 0;
  uint8_t side = 0;
  uint8_t right = 0;
};
static_assert(sizeof(CaptureRow) == 40);

inline constexpr size_t kMaxCaptureRows = 1'048'576;

struct Capture {
  std::string run;
  std::vector<CaptureRow> rows;
  uint64_t held_n = 0;
  bool overflowed = false;
};

struct ResumeMark {
  std::string run;
  uint64_t n = 0;
};

// Row numbers already applied: bit i of word w stands for base + 64 w + i.
struct SeenRows {
  uint64_t base = 0;
  std::vector<uint64_t> words;
};

// Far more than a day's prints: 4,194,304 words (32 MiB) cover 268,435,456
// row numbers. Numbers the window cannot reach are not marked.
inline constexpr size_t kMaxSeenWords = 4'194'304;

struct IngestResult {
  uint64_t missing_rows = 0;
  uint32_t applied = 0;
  uint32_t duplicates = 0;
  uint32_t dropped = 0;
};

struct PendingSubscription {
  std::vector<std::string> tickers;
  double min_premium = 0;
  uint64_t last_row = 0;
};

struct RunState {
  std::string run_id;
  std::vector<PendingSubscription> pending;
  std::map<std::string, uint64_t, std::less<>> last_rows;
};

struct SummaryCover {
  int64_t from_us = 0;
  int64_t to_us = 0;
  int64_t floor_cents = 0;
  uint8_t state = 2;  // 0 without `complete`, 1 with, 2 none applied yet
  bool waiting = false;
};

struct StatusBook {
  std::vector<StreamStatus> statuses;
  CoverageList lost_rows;  // the store's own list of skipped rows
  SummaryCover summary_cover;
  uint64_t next_status_id = 1;
};

// One cached answer of the tape queries.
struct CachedAnswer {
  std::string key;
  std::shared_ptr<const void> answer;
  uint64_t bytes = 0;
};

struct TapeAnswerCaches {
  std::array<std::deque<CachedAnswer>, 3> queues;
};

struct TapeCounters {
  std::atomic<uint64_t> rows_received{0};
  std::atomic<uint64_t> refused_rows{0};
  std::atomic<uint64_t> batches{0};
  std::atomic<uint64_t> batches_to_tell{0};
  std::atomic<uint64_t> prints_applied{0};
  std::atomic<uint64_t> prints_stored{0};
  std::atomic<uint64_t> prints_counted_only{0};
  std::atomic<uint64_t> duplicates{0};
  std::atomic<uint64_t> dropped{0};
  std::atomic<uint64_t> earlier_day{0};
  std::atomic<uint64_t> too_old{0};
  std::atomic<uint64_t> new_contracts{0};
  std::atomic<uint64_t> gaps{0};
  std::atomic<uint64_t> missing_rows{0};
  std::atomic<uint64_t> skipped_rows{0};
  std::atomic<uint64_t> summary_prints{0};
  std::atomic<uint64_t> stream_gaps{0};
  std::atomic<uint64_t> lost_rows{0};
  std::atomic<uint64_t> unplaced_rows{0};  // row numbers beyond the seen-rows window
  std::atomic<uint64_t> repeated_rows{0};  // of `duplicates`: row numbers seen before
  std::atomic<uint64_t> batches_dropped{0};  // batches the tape could not keep up with
};

// Name-keyed lookups without building a std::string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct TapeStore {
  explicit TapeStore(uint64_t budget) : memory_budget(budget) {
    for (auto& m : minute_counts) m.store(0, std::memory_order_relaxed);
    for (auto& r : rate_ring) r.store(0, std::memory_order_relaxed);
  }
  TapeStore(const TapeStore&) = delete;
  TapeStore& operator=(const TapeStore&) = delete;

  // The ticker map.
  mutable std::shared_mutex map_lock;
  std::vector<SharedTicker> tickers;  // creation order
  std::unordered_map<std::string, uint16_t, TextHash, std::equal_to<>> ticker_positions;

  // Read without locks.
  std::array<std::atomic<uint32_t>, kMinuteCounts> minute_counts;
  std::array<std::atomic<uint32_t>, kRateSlots> rate_ring;
  std::atomic<int64_t> rate_last_second{-1};
  std::atomic<uint64_t> memory_budget;
  std::atomic<int64_t> day{kNoDay};
  std::atomic<int64_t> epoch_us{0};
  std::atomic<int64_t> newest_us{0};
  std::atomic<uint64_t> revision{0};
  std::atomic<bool> over_budget{false};
  TapeCounters counters;

  // Column memory of the tape chunks (see core/tape/arena.h).
  const std::shared_ptr<TapeArena> arena = std::make_shared<TapeArena>();

  // Memory totals: chunk, index and ring bytes of all tickers, and the caches.
  std::atomic<uint64_t> chunk_bytes{0};
  std::atomic<uint64_t> index_bytes{0};
  std::atomic<uint64_t> ring_bytes{0};
  std::atomic<uint64_t> cache_bytes{0};

  mutable std::mutex status_lock;
  StatusBook status;  // guarded by status_lock

  mutable std::mutex run_lock;
  RunState run;  // guarded by run_lock

  mutable std::shared_mutex watched_lock;
  std::set<std::string, std::less<>> watched_tickers;  // at most 200
  mutable std::shared_mutex focus_lock;
  std::set<std::string, std::less<>> focus_tickers;

  mutable std::mutex event_lock;
  std::deque<TapeEvent> tape_events;  // guarded by event_lock
  uint64_t tape_event_seq = 0;

  mutable std::mutex cache_lock;
  TapeAnswerCaches tape_answer_caches;  // guarded by cache_lock

  // Chunks count at least what the arena has handed out (pieces are rounded
  // up and closed chunks keep room after late prints), else their row bytes.
  uint64_t memory_total() const {
    return std::max(chunk_bytes.load(), arena->used_bytes()) + index_bytes.load() +
           ring_bytes.load() + cache_bytes.load();
  }
};

class TapeJournal;

// Ticker names by their text (a name marked twice, even through two ticker
// records of different days, is held once).
struct SharedNameHash {
  size_t operator()(const std::shared_ptr<const std::string>& a) const {
    return std::hash<std::string_view>{}(*a);
  }
};
struct SharedNameEqual {
  bool operator()(const std::shared_ptr<const std::string>& a,
                  const std::shared_ptr<const std::string>& b) const {
    return *a == *b;
  }
};

// The tickers changed since the application was last told. Each emptying
// starts a new round; a ticker stamped with the current round is already
// held, so marking it again costs neither a hash nor a reference count.
class ChangedTickers {
 public:
  void mark(const TickerTape& ticker) {
    if (ticker.changed_round.load(std::memory_order_relaxed) == round_) return;
    ticker.changed_round.store(round_, std::memory_order_relaxed);
    if (names_.find(ticker.name) == names_.end()) names_.insert(ticker.name);
  }
  bool empty() const { return names_.empty(); }
  size_t size() const { return names_.size(); }
  void clear() {
    names_.clear();
    round_ = next_round();
  }

 private:
  static uint64_t next_round() {
    static std::atomic<uint64_t> rounds{0};
    return rounds.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  std::unordered_set<std::shared_ptr<const std::string>, SharedNameHash, SharedNameEqual> names_;
  uint64_t round_ = next_round();
};

// A row number noted in the first pass as filling an earlier gap.
struct LateFill {
  size_t print_position = 0;
  std::string stream;
  uint64_t status_id = 0;
  uint64_t span_id = 0;
};

// The tape thread's own state; only that thread touches it.
struct TapeContext {
  explicit TapeContext(std::shared_ptr<TapeStore> s) : store(std::move(s)) {}

  std::shared_ptr<TapeStore> store;
  std::shared_ptr<TapeJournal> vault;  // none: nothing is journalled
  ChangedTickers changed_tickers;
  std::map<std::string, StreamState, std::less<>> streams;
  SeenRows seen_rows;
  std::optional<ResumeMark> resume_mark;
  std::optional<uint64_t> first_snapshot_head;
  uint64_t largest_snapshot_head = 0;
  std::optional<Capture> capture;
  std::optional<uint64_t> status_row_mark;
  std::optional<std::string> previous_applied;
  bool rings_dropped = false;
  uint64_t trim_mark = 0;
};

struct DayCarryover {
  std::string run_id;
  std::vector<StreamSubscription> streams;  // sorted by key
  std::vector<std::string> watched;         // sorted
  std::vector<std::string> focus;           // sorted
};

// ---- ingest ----

// The one entry for a batch: applies it, rolls the journal to a new day when
// the tape's day changed, and journals the batch.
IngestResult start_tape_day(TapeContext& ctx, std::string_view key,
                            std::span<const FeedPrint> prints, const BatchInfo& info,
                            uint64_t refused);

// Applies a batch to the store (called by start_tape_day).
void ingest_print_batch(IngestResult& result, TapeContext& ctx, std::string_view key,
                        std::span<const FeedPrint> prints, const BatchInfo& info);

void close_tape_stream(TapeContext& ctx, std::string_view key);
void close_replayed_streams(TapeContext& ctx);
DayCarryover collect_day_carryover(TapeContext& ctx);

// Marks n; gives whether its bit was clear. `placed` tells whether the window
// could hold it (a number it cannot hold is not marked).
bool mark_seen_row(SeenRows& seen, uint64_t n, bool* placed = nullptr);

// ---- registry and day reset ----

// The ticker's position, created (with rings when watched) on first use; none
// once the store holds 65,535 tickers.
std::optional<uint16_t> tape_ticker_index(TapeContext& ctx, std::string_view name);
void mark_ticker_changed(ChangedTickers& changed, const TickerTape& ticker);
void reset_tape_day(TapeStore& store, int64_t day);
void clear_tape_tickers(TapeStore& store);
void reset_stream_statuses(StatusBook& book, int64_t epoch_us);

// New York midnight of a day number, in µs since 1970 UTC.
int64_t tape_day_epoch_us(int64_t day);

// ---- readers ----

SharedTicker tape_ticker_entry(const TapeStore& store, std::string_view name);
std::vector<SharedTicker> tape_all_tickers(const TapeStore& store);
std::set<const TapeChunk*> live_chunk_set(const TapeStore& store);

// The bytes of a tape: its own counters (figures, rings, cached answers and
// the tails' room) plus the column bytes of every closed chunk not yet in
// `seen`, which takes it; one set passed over several tapes counts a shared
// chunk once.
uint64_t estimate_tape_bytes(const TapeStore& store, std::set<const TapeChunk*>& seen);

// ---- memory ----

void refresh_ticker_memory(TapeStore& store, TickerTape& ticker);
void refresh_tape_aggregates(TapeContext& ctx);

// Raises the store's newest time to at least `t` (never lowers it).
void raise_newest(TapeStore& store, int64_t t);

}  // namespace kova::tape
