#pragma once
// One resolved price per underlying: where it comes from and how far it can
// be trusted. `compose_quote` chooses among the platform's market snapshot,
// this device's tape reference price and the fallbacks; `resolve_from_sources`
// adds the memory of the last resolution (the price-source record) so a
// symbol does not flap between two sources. Pure functions over copies: the
// caller reads the stores under their locks and passes what it copied.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

// The fields of a symbol's market snapshot that the resolution reads.
struct QuoteSnapshot {
  std::optional<double> price;
  std::optional<double> bid;
  std::optional<double> ask;
  std::optional<int64_t> t;           // the price's time, ms since 1970
  std::optional<int64_t> checked_ms;  // last check of a CFD price
  std::optional<double> prev_close;
  std::string source;                 // "options feed", "futures", "crypto", "close", "tape", ...
  std::string change_basis;
  std::optional<std::string> contract;
  std::optional<std::string> close_date;
  int64_t feed_every_ms = 0;          // the source's update interval
  bool live = false;
  bool delayed = false;
  bool market_closed = false;         // its market_state is "closed"
};

// A price worked out from the live tape, with its time.
struct TapePrice {
  double price = 0;
  int64_t time_ms = 0;
};

// What the last resolution of a symbol was recorded under: "feed" for every
// source other than "reference", and its state.
struct PriceSourceRecord {
  std::string source;
  uint8_t state = 0;
};

struct SymbolQuote {
  std::optional<double> bid;
  std::optional<double> ask;
  std::optional<double> prev_close;
  std::optional<double> change;
  std::optional<double> change_pct;
  std::string symbol;        // canonical ticker
  std::string source;        // "broker", a snapshot's source name, or "reference"
  std::string change_basis;
  std::optional<std::string> contract;
  std::optional<std::string> close_date;
  std::optional<std::string> link_status;  // broker quotes only
  std::optional<std::string> note;         // replaces the source note when present
  double price = 0;
  int64_t time = 0;          // ms since 1970
  int64_t update_ms = 0;     // the source's update interval (the snapshot's feed_every_ms)
  bool delayed = false;
  uint8_t state = 0;         // 0 live, 1 stale, 2 closed
};

// The quote of a snapshot with the given state: fields copied, no change
// figures, the time `t` (for "broker CFD price" the later of `t` and
// `checked_ms`).
SymbolQuote quote_price_pick(std::string_view symbol, const QuoteSnapshot& snap, uint8_t state);

struct ComposeInputs {
  std::string_view symbol;  // canonical ticker
  const QuoteSnapshot* snapshot = nullptr;
  std::optional<TapePrice> tape_price;
  int64_t now_ms = 0;
  bool stream_running = false;  // a stream feeds the tape
  bool stream_live = false;     // the live stream is recent, or a replay plays
  bool feed_hysteresis = false; // the last resolution was a live feed quote
};

// The composition step: a fresh snapshot, a fresh reference price, then the
// fallbacks, closed marking and change figures. Absent without any price.
std::optional<SymbolQuote> compose_quote(const ComposeInputs& in);

// Composition with the memory of the last resolution: hysteresis for a live
// feed and stickiness for a live reference.
std::optional<SymbolQuote> resolve_from_sources(ComposeInputs in,
                                                const std::optional<PriceSourceRecord>& record);

// The price-source record that a resolution leaves behind.
PriceSourceRecord price_source_record_of(const SymbolQuote& quote);

// A broker data link's quote of a symbol.
struct BrokerQuote {
  std::optional<double> last;
  std::optional<double> bid;
  std::optional<double> ask;
  int64_t time_ms = 0;
};

// The broker step: none without a price (last, else the midpoint of bid and
// ask); state 0 up to 2000 ms of age, then 1 for a CFD or while the market
// trades, 2 when it does not. `system_ms` is the wall clock.
std::optional<SymbolQuote> broker_quote(std::string_view symbol, const BrokerQuote& quote,
                                        int64_t system_ms,
                                        std::optional<std::string> link_status);

}  // namespace kova
