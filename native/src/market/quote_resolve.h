#pragma once
// The one resolved price of an underlying, read from the market store under
// its lock and composed outside it. The market store, the live stream, the
// replay and the data links reach it through `QuoteContext`, so any thread
// may call it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/market/symbol_quote.h"
#include "platform/clock.h"

namespace kova {

class MarketStore;

struct QuoteContext {
  // The market records, tape prices and broker preference (none: nothing
  // recorded, nothing kept).
  std::shared_ptr<MarketStore> market;
  const Clock* wall = nullptr;                 // the system clock for broker ages
  std::function<int64_t()> now_ms;             // the pane clock
  std::function<bool()> replay_set;
  std::function<bool()> live_stream_recent;
  std::function<bool()> stream_running;        // a stream feeds the tape
  // The first broker quote of a canonical ticker and the status line of the
  // link that gave it; none without a data link quote.
  std::function<std::optional<std::pair<BrokerQuote, std::optional<std::string>>>(
      std::string_view ticker)>
      broker;
};

std::optional<SymbolQuote> resolve_symbol_quote(std::string_view symbol, const QuoteContext& ctx);

// Resolves and records the result as the symbol's price-source record, as the
// quotes worker does after each resolution.
std::optional<SymbolQuote> resolve_and_record_quote(std::string_view symbol,
                                                    const QuoteContext& ctx);

}  // namespace kova
