#pragma once
// The one market state, as far as the start-up fills it from market.json: the
// market strip's symbols and the preference for broker prices.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/market/symbol_quote.h"

namespace kova {

// The built-in market strip.
std::vector<std::string> default_market_strip();

struct MarketStore {
  std::vector<std::string> strip = default_market_strip();
  bool prefer_broker = false;
  // Keyed by canonical ticker: the last market snapshot of each symbol, the
  // prices worked out from the tape, and what the last quote resolution of
  // each symbol was recorded under.
  std::map<std::string, QuoteSnapshot, std::less<>> records;
  std::map<std::string, TapePrice, std::less<>> tape_prices;
  std::map<std::string, PriceSourceRecord, std::less<>> price_changes;
};

std::mutex& market_store_mutex();
MarketStore& market_store_unlocked();

template <class F>
decltype(auto) with_market_store(F&& f) {
  std::lock_guard lock(market_store_mutex());
  return f(market_store_unlocked());
}

// What market.json gives: the strip (none: keep the built-in one) and the
// broker preference. Text members of "strip" go through canonical_ticker,
// empty results are dropped and at most 8 are kept; an empty result or
// exactly SPX, ES, NQ, BTC keeps the built-in strip.
struct MarketSettings {
  std::optional<std::vector<std::string>> strip;
  bool prefer_broker = false;
};
MarketSettings market_settings_from_json(std::string_view text);

}  // namespace kova
