#pragma once
// The one spelling of a ticker that every look-up key uses.

#include <string>
#include <string_view>

namespace kova {

// The canonical form of a ticker typed or received anywhere: surrounding
// white space, leading "/" and "$" and trailing ".X" removed, ASCII letters
// upper-cased, weekly and crypto aliases mapped to their root ("SPXW" gives
// "SPX", "BTCUSDT" gives "BTC"), CFD names given their ".CFD" suffix ("SPX500"
// gives "US500.CFD"), and otherwise only A-Z, 0-9 and "." kept, at most 12.
// The result may be empty. Never fails; pure, any thread.
std::string canonical_ticker(std::string_view text);

}  // namespace kova
