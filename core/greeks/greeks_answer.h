#pragma once
// The device's "greeks" answer: the live greeks board of one underlying, or,
// with a "seed", a pane's own model rebuilt against the board by its
// registered chain derivation and kept in the answer cache until the board
// changes.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/local/core_path.h"
#include "core/local/local_answer.h"

namespace kova {

struct GreeksBoardContext;
class ChainStatusTable;
namespace local {
class LocalAnswerCache;
}

inline constexpr const char* kNoSymbol = "Internal error: no symbol.";
inline constexpr const char* kPaneChainMissing = "the pane's chain has not arrived yet";
inline constexpr const char* kChainMissesPane = "the live chain does not cover this pane";

// An optional "+", then hexadecimal digits whose value fits 64 bits.
std::optional<uint64_t> parse_greeks_seed(std::string_view text);

local::LocalAnswer answer_greeks(GreeksBoardContext& ctx, local::LocalAnswerCache& cache,
                                 const local::LocalRequest& request);

}  // namespace kova
