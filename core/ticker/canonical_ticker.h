#pragma once
// The one spelling of a ticker that every look-up key uses.

#include <string>
#include <string_view>

namespace kova {

// The canonical form of a ticker typed or received anywhere: surrounding
// white space, leading "/" and "$" and trailing ".X" removed, ASCII letters
// upper-cased, only A-Z, 0-9 and "." kept (at most 12), then weekly and crypto
// aliases mapped to their root ("SPXW" and "SPXW*" give "SPX", "BTCUSDT" gives
// "BTC") and CFD names given their ".CFD" suffix ("SPX500" gives "US500.CFD").
// Applied to its own result it gives that result again, except after a
// lower-case ".x" ("spx.x" gives "SPX.X", which gives "SPX"). The result may
// be empty. Never fails; pure, any thread.
std::string canonical_ticker(std::string_view text);

}  // namespace kova
