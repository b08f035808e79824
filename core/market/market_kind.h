#pragma once
// Which market calendar a symbol follows and what state that market is in at
// an instant. Pure functions over the rule-based US calendar of core/time and
// the family table of core/family: no state, no locks, any thread.
//
// Two views of a symbol's market live here. `SymbolMarket` (four values) is
// the coarse kind every pane asks many times per frame; `MarketClass` (six
// values) picks the calendar whose hours `market_state_for_kind` applies.

#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

// An option root sorted by class: a fixed table compared byte for byte (callers
// pass upper-case roots; "spx" is a stock).
enum class UnderlyingClass : uint8_t { Index = 0, Etf = 1, Stock = 2 };
UnderlyingClass underlying_class(std::string_view root);

// "index", "etf" or "stock": a class text that already is one of those is
// kept; otherwise the root's class, a stock on the fixed list of leveraged,
// bond and sector funds counting as "etf".
std::string_view underlying_class_name(std::string_view class_text, std::string_view root);

// The calendar of a symbol, in this order.
enum class MarketClass : uint8_t { UsIndex, UsEquity, Futures, Cfd, Fx, Crypto };

// A market's state: `key` is "open", "overnight", "pre_market", "after_hours",
// "closed", "futures_break", "weekend" or "holiday"; `open` is set for "open"
// and "overnight", `regular` for "open" only.
struct MarketState {
  std::string_view key;
  bool open = false;
  bool regular = false;
  friend bool operator==(const MarketState&, const MarketState&) = default;
};

// Trims, upper-cases and looks the symbol up in the family table; index and
// ETF members and unknown names fall to ".CFD" (CFD), SOL/XRP (crypto), or the
// underlying class (index or equity). The empty text is US equity.
MarketClass market_kind_of_symbol(std::string_view symbol);

// The state of the market of `kind` at the UTC millisecond `t_ms`.
MarketState market_state_for_kind(MarketClass kind, int64_t t_ms);

// The New York day of the latest regular session that has begun at `t_ms`.
int64_t last_session_day(int64_t t_ms);

// The coarse kind of a symbol, decided on its canonical ticker.
enum class SymbolMarket : uint8_t { Futures = 0, Crypto = 1, UsEquity = 2, Cfd = 3 };
SymbolMarket symbol_market_kind(std::string_view symbol);

// The session of a symbol's own market at `t_ms`: crypto always open, US
// equity by its underlying class (an index with the overnight session), CFD
// by FX or futures hours, futures by futures hours.
MarketState symbol_session_state(std::string_view symbol, int64_t t_ms);

// The US stock market label for a status line, colour as RGBA in 0-1.
struct MarketStateLabel {
  std::string_view text;
  float rgba[4] = {0, 0, 0, 1};
};

// "HOLIDAY · CLOSED" on a holiday weekday... every other time "MARKET OPEN"
// (teal) during the regular session and "MARKET CLOSED" (grey) otherwise;
// `utc_s` in whole seconds.
MarketStateLabel market_state_label(int64_t utc_s, bool arabic);

// "{} s ago" / "{} min ago" / "{} h ago" (and Arabic), truncated; a negative
// age counts as 0.
std::string age_ago_text(int64_t age_ms, bool arabic);

// The New York day number and seconds of day (0-86399) of a UTC millisecond.
struct NyWallTime {
  int64_t day = 0;
  int64_t tod = 0;
};
NyWallTime ny_wall_time(int64_t utc_ms);

// The UTC millisecond of New York seconds of day `tod` on New York day `day`.
int64_t ny_wall_instant_ms(int64_t day, int64_t tod);

// 09:30 New York of the New York day number `tape_day`, in ms since 1970.
int64_t day_open_ms(int64_t tape_day);

}  // namespace kova
