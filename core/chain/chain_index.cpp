#include "core/chain/chain_index.h"

#include "core/chain/chain_answer.h"
#include "core/greeks/greeks_board.h"

namespace kova {

std::unordered_map<uint64_t, const GreeksRow*> index_chain_by_contract(const GreeksBoard& board) {
  std::unordered_map<uint64_t, const GreeksRow*> out;
  if (!board.figures) return out;
  out.reserve(board.figures->rows.size());
  for (const GreeksRow& row : board.figures->rows) {
    if (const auto key = chain_contract_key(row.expiry_day, row.right, row.strike)) out[*key] = &row;
  }
  return out;
}

}  // namespace kova
