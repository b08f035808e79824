#pragma once
// Single prints of the held tape: the largest prints by premium, and the
// prints between two times under a filter.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/local/core_path.h"
#include "core/tape/tape_coverage.h"
#include "core/tapeq/print_record.h"

namespace kova::tapeq {

struct TopPrints {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<TapePrintRecord> prints;  // rank order
  uint64_t matched = 0;
};

inline constexpr uint64_t kMaxTopPrints = 500;

// `ticker` empty: every ticker. Ranked by premium descending, then time ×
// 256 + 8-bit code, trade sequence, contract index and ticker position.
TopPrints tape_top_prints(const tape::TapeStore& store, std::string_view ticker,
                          double min_premium_dollars, std::optional<int64_t> since_ms,
                          uint64_t limit);

struct PrintsAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<TapePrintRecord> prints;  // oldest first
  uint64_t matched = 0;
};

// Prints of [from_ms, to_ms) passing `filter`; keeps the newest (or oldest)
// `filter.n` matches.
PrintsAnswer tape_prints_between(const tape::TapeStore& store, std::string_view ticker,
                                 int64_t from_ms, int64_t to_ms, const local::PrintsFilter& filter);

}  // namespace kova::tapeq
