#pragma once
// The market prices kept fresh in the background: prices of US-session
// underlyings worked out from the option prints on the tape, the price holds
// of agents and panes that show symbols no pane holds, and the loop of the
// thread "market-px" that four times a second resolves each held symbol's
// quote, records which quotes changed and a tick history of live prices, and
// wakes the application when something changed.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/market/symbol_quote.h"
#include "native/src/market/quote_resolve.h"

namespace kova::tape {
struct TapeStore;
}

namespace kova {

// A price of a US-session underlying from the tape's reference level.
struct TapeIndexPrice {
  std::string symbol;  // as asked
  bool found = false;
  double price = 0;
  int64_t time_ms = 0;
};

// The tape's prices for the symbols that qualify (US equity session, not
// VIX), in order; SPX, NDX and RUT look at their weekly roots first. `now_ms`
// is the pane clock; the level's time counts back from the newest print
// (now when the tape holds none). Empty while the tape has not started.
std::vector<TapeIndexPrice> tape_index_prices(const tape::TapeStore* store, const std::vector<std::string>& symbols,
                                              int64_t now_ms);

// A resolved quote with its state as three flags, "broker" shown as
// "broker:linked".
struct UnderlyingQuote {
  SymbolQuote quote;
  bool live = false, stale = false, closed = false;
};

// What the price side reads.
struct MarketPxSources {
  std::function<std::shared_ptr<const tape::TapeStore>()> tape;  // null: not started
  std::shared_ptr<const QuoteContext> quotes;
  const Clock* clock = nullptr;  // monotonic time (null: the system clock)
  std::function<void()> wake;    // posts the wake event to the application
  bool px_log = false;           // KOVA_TERMINAL_PX_LOG
  std::function<void(std::string_view)> log_line;  // standard error when empty
};

// Holds the symbols' market prices for 600 s, fills in tape prices for those
// without one and gives the quotes there are, in order.
std::vector<UnderlyingQuote> ensure_underlying_prices(const std::vector<std::string>& symbols,
                                                      const MarketPxSources& sources);

// The change record of a symbol's quote.
struct PriceChange {
  int64_t at_ms = 0;      // monotonic
  std::string source;     // "reference" or "feed"
  double price = 0;
  uint8_t state = 0;      // 0 live, 1 stale, 2 closed
  int8_t direction = 0;   // +1 rose, -1 fell, 0 otherwise
};

inline constexpr size_t kTickRing = 20'000;

// The loop's records, behind their own lock: price changes, tick rings and
// the time of the last price-log line.
struct MarketPxState {
  std::map<std::string, PriceChange, std::less<>> changes;
  std::map<std::string, std::deque<std::pair<int64_t, double>>, std::less<>> ticks;
  std::optional<int64_t> last_log_ms;
};

// The price loop of one application (`Services::market_px`): its records
// behind their lock and the thread "market-px", stopped and joined when the
// record goes.
class MarketPx {
 public:
  MarketPx();
  ~MarketPx();
  MarketPx(const MarketPx&) = delete;
  MarketPx& operator=(const MarketPx&) = delete;

  void with(const std::function<void(MarketPxState&)>& fn);
  // Starts "market-px" once (later calls do nothing).
  void start(MarketPxSources sources);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One pass over the market hold list; gives the pause before the next one:
// 250 ms less the pass's time, at least 50 ms, and 50 ms after a pass of 1 s
// or more.
int64_t market_px_pass(MarketPx& px, const MarketPxSources& sources);
int64_t market_px_pause_ms(int64_t elapsed_ms);

// The price-log line's text for the kept quotes ("px: " alone for none).
std::string px_log_line(const std::vector<SymbolQuote>& quotes, int64_t now_ms);

// Whether some strip symbol's price changed less than 700 ms ago.
bool strip_price_moving(MarketPx& px, MarketStore& market, int64_t now_mono_ms);

// A symbol's recent price points (its tick ring, oldest first).
std::vector<std::pair<int64_t, double>> market_price_get(MarketPx& px, std::string_view symbol);

}  // namespace kova
