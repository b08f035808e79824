#pragma once
// How much of an asked window the tape really holds, and the read views the
// tape queries walk a ticker's rows through without holding its lock.
//
// Times inside the tape are offsets: µs since the tape day's epoch, valid
// below 2^37. Answers give epoch milliseconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tape/store.h"

namespace kova::tape {

inline constexpr uint64_t kOffsetCap = uint64_t{1} << 37;

// floor((epoch µs + min(offset, 2^37)) / 1000).
int64_t tape_ms_from_offset(int64_t epoch_us, uint64_t offset);
// ms × 1000 − epoch µs, both saturating; ≤ 0 gives 0; capped at 2^37.
uint64_t tape_offset_from_ms(int64_t epoch_us, int64_t ms);

// What a query knows of the ticker (or of the whole tape) it reads.
struct HeldSpan {
  uint64_t newest = 0;     // offset of the newest print
  uint64_t held_from = 0;  // rows before it are not held; 0 = none
  uint8_t state = 2;       // 0 no print yet, 1 printed, 2 unknown
};
using TickerFacts = HeldSpan;

// The facts of one ticker, copied under its lock.
HeldSpan ticker_facts(const TickerTape& ticker);
// The same from its data; caller holds its lock.
HeldSpan held_span_of(const TickerData& data);

struct CoverageGap {
  uint32_t kind = 0;  // 0 not recorded, 1 not received, 2 dropped, 3 lost,
                      // 4 rows before held_from, 5 before single prints began
  uint64_t a = 0;
  uint64_t b = 0;     // kind 2: the bits of a double
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  bool operator==(const CoverageGap&) const = default;
};

struct DaySummaryCover {
  bool floor_positive = false;
  double floor_usd = 0;
  int64_t from_ms = 0;
  int64_t to_ms = 0;
  uint8_t kind = 0;  // 1: the summary said it was complete
};

inline constexpr size_t kMaxListedGaps = 64;

struct TapeCoverage {
  std::optional<int64_t> since;
  std::optional<double> floor_usd;
  std::optional<int64_t> newest_print;
  std::optional<int64_t> held_from;
  std::optional<DaySummaryCover> day_summary;
  std::vector<CoverageGap> gaps;  // at most 64, by start then end
  uint64_t gap_total = 0;
  uint64_t skipped = 0;
  uint64_t missed = 0;
  bool complete = false;
  bool filling = false;
};

// The coverage of a ticker (empty: the all-tickers view) over [from_us,
// to_us] (µs since 1970) from the store's status book. Caller holds the
// status lock.
TapeCoverage coverage_from_log(const StatusBook& log, std::string_view ticker, int64_t from_us,
                               int64_t to_us, int64_t newest_us);

// The note every tape answer carries. `from` and `to` are offsets; `to` is
// exclusive by the callers' convention.
TapeCoverage tape_window_coverage(const TapeStore& store, std::string_view ticker, uint64_t from,
                                  uint64_t to, std::optional<HeldSpan> span,
                                  bool add_leading_gaps);

// The "coverage" metric: from and to in epoch ms.
TapeCoverage tape_ticker_coverage(const TapeStore& store, std::string_view ticker, int64_t from_ms,
                                  int64_t to_ms);

// Every ticker holding rows at or after `since` (offset), with a view of
// those rows taken under its lock, one ticker at a time.
struct TickerRowsView {
  std::shared_ptr<const std::string> name;
  ChunkRange rows;
};
std::vector<TickerRowsView> tickers_with_rows_since(const std::vector<SharedTicker>& tickers,
                                                    uint64_t since);

// A view of the ticker's whole tape; caller holds its lock.
inline ChunkRange ticker_snapshot(const TickerData& ticker) { return ticker_all_chunks(ticker); }

}  // namespace kova::tape
