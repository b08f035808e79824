#pragma once
// The one market state: the member's market strip with its editor and its
// file market.json, and the preference for broker prices. One record, built
// by the boot and held by `Services::market`; tests build their own.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/locked.h"
#include "core/market/market_snapshot.h"
#include "core/market/symbol_quote.h"
#include "platform/error.h"

namespace kova {

// The built-in market strip.
std::vector<std::string> default_market_strip();
// The built-in strip of earlier versions: a file holding exactly it, written
// before the strip record existed, is read as the built-in strip.
std::vector<std::string> old_default_market_strip();

struct MarketStoreState {
  std::vector<std::string> strip = default_market_strip();
  bool prefer_broker = false;
  // Keyed by canonical ticker: the last market snapshot of each symbol, the
  // prices worked out from the tape, and what the last quote resolution of
  // each symbol was recorded under.
  std::map<std::string, QuoteSnapshot, std::less<>> records;
  // The minute bars of each symbol as the last market snapshot gave them.
  std::map<std::string, std::vector<Bar>, std::less<>> bars;
  std::map<std::string, TapePrice, std::less<>> tape_prices;
  std::map<std::string, PriceSourceRecord, std::less<>> price_changes;
  // The symbols whose market prices are held (at most 40, byte order).
  std::vector<std::string> hold;
  // The settings folder (set by the boot); none: nothing is written.
  std::optional<std::filesystem::path> settings_dir;
  // Symbol -> the monotonic instant (ms) its price was last asked for; kept
  // in the hold list for 600 s.
  std::map<std::string, int64_t> watch;
};

// The state behind its lock: `store.with([](MarketStoreState& s) {...})`.
class MarketStore : public Locked<MarketStoreState> {};
std::shared_ptr<MarketStore> make_market_store();

// The file beside market.json that records that its strip is the member's
// own choice (written with every market.json).
inline constexpr std::string_view kMarketStripRecord = "market.member";

// What market.json gives: the strip (none: keep the built-in one) and the
// broker preference. Text members of "strip" go through canonical_ticker,
// empty results are dropped and at most 8 are kept; an empty result keeps
// the built-in strip, and so does exactly SPX, ES, NQ, BTC unless
// `member_record` says the file's strip is the member's.
struct MarketSettings {
  std::optional<std::vector<std::string>> strip;
  bool prefer_broker = false;
};
MarketSettings market_settings_from_json(std::string_view text, bool member_record = false);

// market.json's text: {"prefer_broker":…,"strip":[…]}, compact.
std::string market_file_text(const MarketStoreState& state);

// Writes market.json (replacing it whole, never half-written) and then the
// strip record beside it, when the settings folder is known. The caller
// holds the store's lock; the caller may ignore a failure.
Result<void> market_json_write(const MarketStoreState& state);

// The strip editor's text as kept: at most 80 characters.
std::string strip_edit_text(std::string_view text);

// The strip of an editor text: words parted by white space or commas, each
// canonicalised, empty ones and repeats dropped, at most 8. Empty: nothing
// usable.
std::vector<std::string> strip_from_text(std::string_view text);

// Commits the editor's text: when it gives a strip, the strip becomes it and
// market.json is written; gives whether the strip was set.
bool strip_commit(MarketStore& store, std::string_view text);

}  // namespace kova
