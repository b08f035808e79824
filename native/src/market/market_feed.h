#pragma once
// The live stream's market channel into the market store: each row that
// names a symbol becomes that symbol's record, and a snapshot message's bars
// its minute bars, both under the symbol's canonical ticker.

#include <boost/json/fwd.hpp>

#include "core/market/market_snapshot.h"
#include "core/market/symbol_quote.h"

namespace kova {

class MarketStore;

// The store's record of one market row.
QuoteSnapshot quote_snapshot_of(const Snapshot& row);

// Applies one market message (its rows and the message itself); true when a
// record was stored. Takes the store's lock.
bool market_rows_into_store(MarketStore& store, const boost::json::array& rows, const boost::json::object& message);

}  // namespace kova
