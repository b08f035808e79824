#pragma once
// Flow by expiry and strike over a window: one row per (expiry, strike) with
// a call and a put value of a chosen measure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/local/core_path.h"
#include "core/tape/tape_coverage.h"

namespace kova::tapeq {

using GridMeasure = local::StrikeGridMetric;

struct ContractFlowTotals {
  std::array<uint64_t, 3> premium{};  // cents: bought, sold, mid
  std::array<uint32_t, 3> size{};     // saturating
  uint32_t prints = 0;                // saturating
};

struct StrikeGridRow {
  std::string expiry;
  int64_t expiry_day = 0;
  double strike = 0;
  double call = 0;
  double put = 0;
};

struct StrikeGrid {
  std::optional<int64_t> as_of;
  tape::TapeCoverage coverage;
  std::vector<StrikeGridRow> rows;  // by expiry, then strike
  int64_t start_ms = 0;
  int64_t end_ms = 0;
  bool available = true;  // false: the window needs rows let go for memory
  GridMeasure measure = GridMeasure::net_premium;
};

double grid_cell_value(GridMeasure measure, const ContractFlowTotals& t);

std::vector<StrikeGridRow> strike_grid_rows(GridMeasure measure, const tape::ContractKeys& keys,
                                            const std::vector<ContractFlowTotals>& totals);

// [start, end) offsets of a window; end = newest + 1.
std::pair<uint64_t, uint64_t> tape_window_offsets(const tape::TapeStore& store,
                                                  const local::TapeWindow& window);

StrikeGrid tape_strike_grid(const tape::TapeStore& store, std::string_view ticker,
                            const local::TapeWindow& window, GridMeasure measure);

// ---- strike grid at a time ----

inline constexpr size_t kCheckpointChunks = 32;
inline constexpr size_t kMaxGridCheckpointTickers = 16;

// Adds the chunk's first n rows, by contract index (the list grows as needed).
void fold_chunk_into_contract_totals(std::vector<ContractFlowTotals>& totals,
                                     const tape::TapeChunk& chunk, size_t n);

// Everything printed up to the end of the minute holding `at_ms` (none: the
// whole day). Folds from cached checkpoints every 32 sealed chunks; a ticker
// whose rows were partly let go is answered backwards from its day totals.
StrikeGrid tape_strike_grid_at(const tape::TapeStore& store, std::string_view ticker,
                               GridMeasure measure, std::optional<int64_t> at_ms);

}  // namespace kova::tapeq
