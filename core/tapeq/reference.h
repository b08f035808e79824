#pragma once
// A model level of an underlying from its option prints (put-call parity of
// the freshest call and put mids near the money), now and as a step series.
// The fold of sealed chunks is cached per ticker and step width, so repeated
// asks fold only what was sealed since.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tape/refs.h"
#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

// 0 index, 1 fund, 2 single stock; the root is compared byte for byte.
uint8_t underlying_class(std::string_view root);

// One step of the series.
struct ReferenceSample {
  uint32_t start_s = 0;     // bucket start, seconds from the tape epoch
  uint32_t level_cents = 0;
  uint32_t computed_s = 0;  // when that level was computed
  uint8_t kind = 2;         // 0 computed at the boundary, 1 carried over, 2 none
};

struct ReferenceState {
  bool has_bucket = false;
  uint64_t bucket = 0;
  tape::RefSamples refs;  // quotes by expiry and strike, the held level, day and class
  std::vector<ReferenceSample> samples;
  uint32_t bucket_secs = 60;
};

inline constexpr size_t kMaxRefExpiries = 3;
inline constexpr size_t kMaxReferenceStates = 256;

// A fresh state for `ticker` on the tape day `day`.
ReferenceState make_reference_state(std::string_view ticker, int64_t day, uint32_t bucket_secs);

// Folds every row of `chunk`, in row order.
void fold_reference_chunk(ReferenceState& state, const tape::TapeChunk& chunk,
                          const tape::ContractKeys& keys);

// The row's quote mid in 1/10,000 dollar; none when the quote is unusable.
std::optional<uint32_t> row_quote_mid(const tape::TapeChunk& chunk, size_t row);

struct ReferenceStep {
  bool has_level = false;
  double level_usd = 0;
  int64_t start_ms = 0;
  int64_t computed_ms = 0;
  uint8_t kind = 2;
};

struct ReferenceAnswer {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  tape::RefLevel level;
  std::vector<ReferenceStep> series;
  std::optional<std::string> expiry;
  uint32_t bucket_secs = 60;
};

ReferenceAnswer tape_reference_level(const tape::TapeStore& store, std::string_view ticker,
                                     int64_t from_ms, int64_t to_ms);

// Recomputes the store's cache byte figure; caller holds the cache lock.
void recount_cache_bytes(const tape::TapeStore& store);

}  // namespace kova::tapeq
