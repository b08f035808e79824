#pragma once
// A greeks board's contracts by the tape's contract key, so that a print
// finds its contract row with one hash lookup.

#include <cstdint>
#include <unordered_map>

namespace kova {

struct GreeksBoard;
struct GreeksRow;

// Empty for a board without figures. Rows whose day or strike makes no key
// are left out; a later row of the same key replaces an earlier one.
std::unordered_map<uint64_t, const GreeksRow*> index_chain_by_contract(const GreeksBoard& board);

}  // namespace kova
