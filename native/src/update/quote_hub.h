#pragma once
// The quote hub: on every planning pass, the whole list of live feeds the
// terminal needs besides the prints tape (the panes' own feeds and the
// market prices of the strip, the panes' symbols and the watched symbols),
// rebuilt from scratch; it also stores the market hold list the price
// threads read. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/update/live_feeds.h"

namespace kova {

// At most this many symbols have their market prices held.
inline constexpr size_t kMarketHoldMax = 40;
// A watched symbol stays held this long after its price was last asked for.
inline constexpr int64_t kMarketWatchMs = 600'000;

// The option-chain root of an underlying: SPX gives SPXW, NDX gives NDXP,
// RUT gives RUTW; every other text is kept.
std::string_view index_option_root(std::string_view underlying);

// The 21-character OCC symbol of a contract key (expiry day number in bits
// 33 and up, put in bit 32, strike times 1000 in the low 32 bits) under
// `root`: the root padded to 6, yymmdd, "P" or "C", 8 strike digits.
std::string occ_option_symbol(uint64_t contract_key, std::string_view root);

// The market hold list of this pass: the strip, then the candidates (the
// symbols of panes whose tool takes one, their families' futures roots, the
// watched symbols) not yet held, while fewer than 40; byte order. Drops
// watch entries 600 s old (at the monotonic instant `now_ms`) and stores
// the list in the market store.
std::vector<std::string> market_hold_sync(const App& app, int64_t now_ms);

// The feeds of one pass, in order: the panes' feeds, then "market#strip"
// over the market hold list (when not empty).
std::vector<WantedFeed> quotes_hold_sync(const App& app, int64_t now_ms);

}  // namespace kova
