#pragma once
// Futures-levels groups: the markets that have both options on a futures
// contract and US-listed index or ETF options, and which of the two a pane
// symbol is served from. Independent of the family table; its own aliases.

#include <optional>
#include <span>
#include <string_view>

namespace kova {

struct FuturesGroup {
  std::string_view index_root;
  std::string_view session;  // "rth" or "futures"
  std::string_view symbol;   // the matching alias for "rth", the futures root for "futures"
  std::span<const std::string_view> aliases;  // regular-session option tickers, in order
  std::string_view futures_root;
};

// The group of a pane symbol (trimmed, upper-cased, leading "/" removed; no
// other normalisation), or none: BTC, ETH, PALL and PPLT are known keys
// without a group.
std::optional<FuturesGroup> futures_group_for_symbol(std::string_view symbol);

}  // namespace kova
