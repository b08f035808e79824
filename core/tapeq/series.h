#pragma once
// One contract's prints of the day in buckets of 1 second to 1 day, each with
// open, high, low and close, premium and contracts by side.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

// Prices in 1/10,000 dollar and premium in cents, as the tape keeps them.
struct SeriesBucket {
  int64_t start_ms = 0;
  uint64_t open_key = 0;  // time × 256 + 8-bit code
  uint32_t open_sequence = 0;
  uint64_t close_key = 0;
  uint32_t close_sequence = 0;
  std::array<uint64_t, 3> premium{};
  std::array<uint32_t, 3> size{};
  uint32_t prints = 0;
  uint32_t open = 0;
  uint32_t high = 0;
  uint32_t low = 0;
  uint32_t close = 0;
};

// Minute buckets by sorted minute index.
struct MinuteBuckets {
  std::vector<uint16_t> minutes;
  std::vector<SeriesBucket> buckets;  // start_ms unused
};

void add_print_to_minute_bucket(MinuteBuckets& buckets, const tape::OptionPrint& row);
// Merges a bucket into another (earlier open, later-or-equal close).
void merge_series_bucket(SeriesBucket& into, const SeriesBucket& from);

struct ContractSeries {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::string contract;
  std::vector<SeriesBucket> buckets;
  uint64_t prints = 0;
  uint32_t step_secs = 60;
};

inline constexpr size_t kMaxSeriesCaches = 64;

ContractSeries tape_contract_series(const tape::TapeStore& store, std::string_view ticker,
                                    uint64_t contract_key, uint32_t step_secs, int64_t from_ms,
                                    int64_t to_ms);

}  // namespace kova::tapeq
