#pragma once
// The greeks board's view of the real tape store: newest time, change
// counters and the prints of a ticker read from its shared chunks. The
// reference level and the per-contract day totals come from the tape metric
// queries, handed in as functions (none: no level, no totals).

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/greeks/greeks_board.h"

namespace kova {

namespace tape {
struct TapeStore;
}

struct BoardTapeQueries {
  std::function<BoardTape::Reference(const tape::TapeStore&, std::string_view ticker, int64_t from_ms,
                                     int64_t to_ms)>
      reference_level;
  std::function<std::vector<BoardTape::ContractVolume>(const tape::TapeStore&, std::string_view ticker)>
      contract_volumes;
};

// The tape metric queries: the reference level and its step series from
// `tape_reference_level`, and each contract's day volume from
// `tape_by_contract` (up to 5,000 contracts, by contracts traded).
BoardTapeQueries tapeq_board_queries();

// Holds the store for as long as the view lives.
std::shared_ptr<const BoardTape> board_tape_over(std::shared_ptr<const tape::TapeStore> store,
                                                 BoardTapeQueries queries);

}  // namespace kova
