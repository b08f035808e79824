#pragma once
// Levels over flat option rows: the chart level engine's computation with
// the contract size as a parameter, a per-strike profile and the volume
// levels, giving one level group of the levels answer. The row of every
// level computation on this device (futures chains, family books,
// consolidations). Pure.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/levels/levels_answer.h"

namespace kova {

struct ChainOptionRow {
  std::string right;  // "C" or "P"; a call when its first letter is C or c, else a put
  double strike = 0;  // in the chain's own price units
  int64_t expiry = 0; // days since 1970-01-01
  double gamma = 0;   // per one unit of the underlying; 0 without a volatility
  double open_interest = 0;
  double volume = 0;

  friend bool operator==(const ChainOptionRow&, const ChainOptionRow&) = default;
};

inline bool is_call_row(const ChainOptionRow& row) {
  return !row.right.empty() && (row.right[0] == 'C' || row.right[0] == 'c');
}

// One level group (its `dte` and `expiry` left for the caller); none when
// the spot is not above 0, there are no rows or no row has a finite strike
// above 0.
std::optional<LevelGroup> levels_from_gamma_rows(std::span<const ChainOptionRow> rows, double spot,
                                                 double contract_size);

}  // namespace kova
