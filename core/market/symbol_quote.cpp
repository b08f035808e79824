#include "core/market/symbol_quote.h"

#include <algorithm>

#include "core/market/market_kind.h"

namespace kova {

namespace {

bool fresh_source_name(std::string_view s) {
  return s == "crypto" || s == "futures" || s == "options feed" || s == "broker CFD price";
}

SymbolQuote reference_quote(const ComposeInputs& in, const TapePrice& ref,
                            std::optional<double> prev_close, std::string basis, uint8_t state) {
  SymbolQuote q;
  q.symbol = std::string(in.symbol);
  q.source = "reference";
  q.price = ref.price;
  q.time = ref.time_ms;
  q.prev_close = prev_close;
  q.change_basis = std::move(basis);
  q.state = state;
  return q;
}

}  // namespace

SymbolQuote quote_price_pick(std::string_view symbol, const QuoteSnapshot& snap, uint8_t state) {
  SymbolQuote q;
  q.bid = snap.bid;
  q.ask = snap.ask;
  q.prev_close = snap.prev_close;
  q.symbol = std::string(symbol);
  q.source = snap.source;
  q.change_basis = snap.change_basis;
  q.contract = snap.contract;
  q.close_date = snap.close_date;
  q.price = snap.price.value_or(0);
  q.update_ms = snap.feed_every_ms;
  q.delayed = snap.delayed;
  q.state = state;
  if (snap.source == "broker CFD price") {
    std::optional<int64_t> later = snap.t;
    if (snap.checked_ms) later = later ? std::max(*later, *snap.checked_ms) : snap.checked_ms;
    q.time = later.value_or(0);
  } else {
    q.time = snap.t.value_or(0);
  }
  return q;
}

std::optional<SymbolQuote> compose_quote(const ComposeInputs& in) {
  SymbolMarket kind = symbol_market_kind(in.symbol);
  bool trades = kind == SymbolMarket::Cfd || symbol_session_state(in.symbol, in.now_ms).open;
  const QuoteSnapshot* snap = in.snapshot;
  std::optional<SymbolQuote> result;
  const QuoteSnapshot* kept = nullptr;

  // A fresh snapshot.
  if (snap && !in.stream_live && snap->price && snap->t && fresh_source_name(snap->source)) {
    bool may_be_fresh = in.stream_running && snap->live && !snap->delayed && !snap->market_closed;
    bool fresh = false;
    if (may_be_fresh) {
      int64_t since = *snap->t;
      if (snap->source == "broker CFD price" && snap->checked_ms) since = *snap->checked_ms;
      int64_t age = in.now_ms - since;
      if (snap->source == "options feed")
        fresh = trades && age <= (in.feed_hysteresis ? 3500 : 2000);
      else if (snap->source == "futures")
        fresh = age <= (in.feed_hysteresis ? 5000 : 3000);
      else
        fresh = age <= 2000;
    }
    if (fresh)
      result = quote_price_pick(in.symbol, *snap, 0);
    else
      kept = snap;
  }

  if (!result) {
    bool usable_ref = in.tape_price && kind == SymbolMarket::UsEquity && in.symbol != "VIX";
    std::optional<double> prev_close;
    std::string basis;
    if (snap && snap->source == "close" && snap->price && *snap->price > 0) {
      prev_close = snap->price;
      basis = "last close";
    } else if (snap) {
      prev_close = snap->prev_close;
      basis = snap->change_basis;
    }
    if (usable_ref && trades) {
      int64_t lag = in.now_ms - in.tape_price->time_ms;
      if (lag >= -5000 && lag <= 2000)
        result = reference_quote(in, *in.tape_price, prev_close, basis, 0);
    }
    if (!result) {
      std::optional<SymbolQuote> found;
      if (kept) {
        found = quote_price_pick(in.symbol, *kept, 1);
      } else if (!in.stream_live && snap && snap->source == "close" && snap->price && snap->t &&
                 kind == SymbolMarket::UsEquity) {
        found = quote_price_pick(in.symbol, *snap, 2);
      }
      if (usable_ref) {
        SymbolQuote ref = reference_quote(in, *in.tape_price, prev_close, basis, 1);
        if (!found || ref.time > found->time) found = std::move(ref);
      }
      if (!found && !in.stream_live && snap && snap->source == "tape" && snap->price) {
        found = quote_price_pick(in.symbol, *snap, 1);
        found->delayed = true;
      }
      if (!found) return std::nullopt;
      bool closed = (kind != SymbolMarket::Cfd && !trades) || found->source == "close" ||
                    (found->source == "broker CFD price" && snap && snap->market_closed);
      if (closed) found->state = 2;
      result = std::move(found);
    }
  }

  if (result->prev_close && *result->prev_close > 0) {
    result->change = result->price - *result->prev_close;
    result->change_pct = (result->price / *result->prev_close - 1) * 100;
  }
  if (in.stream_live) {
    result->prev_close.reset();
    result->change.reset();
    result->change_pct.reset();
  }
  return result;
}

std::optional<SymbolQuote> resolve_from_sources(ComposeInputs in,
                                                const std::optional<PriceSourceRecord>& record) {
  in.feed_hysteresis = record && record->source == "feed" && record->state == 0;
  std::optional<SymbolQuote> q = compose_quote(in);
  if (!q) return q;
  if (record && record->source == "reference" && q->source != "reference" && q->state == 0) {
    std::optional<QuoteSnapshot> not_live;
    if (in.snapshot) {
      not_live = *in.snapshot;
      not_live->live = false;
    }
    ComposeInputs again = in;
    again.snapshot = not_live ? &*not_live : nullptr;
    again.feed_hysteresis = false;
    std::optional<SymbolQuote> sticky = compose_quote(again);
    if (sticky && sticky->source == "reference" && sticky->state == 0) return sticky;
  }
  return q;
}

PriceSourceRecord price_source_record_of(const SymbolQuote& quote) {
  return {quote.source == "reference" ? "reference" : "feed", quote.state};
}

std::optional<SymbolQuote> broker_quote(std::string_view symbol, const BrokerQuote& quote,
                                        int64_t system_ms,
                                        std::optional<std::string> link_status) {
  std::optional<double> price = quote.last;
  if (!price && quote.bid && quote.ask) price = (*quote.bid + *quote.ask) / 2;
  if (!price) return std::nullopt;
  SymbolQuote q;
  q.symbol = std::string(symbol);
  q.source = "broker";
  q.bid = quote.bid;
  q.ask = quote.ask;
  q.price = *price;
  q.time = quote.time_ms;
  q.link_status = std::move(link_status);
  int64_t age = system_ms - quote.time_ms;
  if (age <= 2000)
    q.state = 0;
  else if (symbol_market_kind(symbol) == SymbolMarket::Cfd)
    q.state = 1;
  else
    q.state = symbol_session_state(symbol, system_ms).open ? 1 : 2;
  return q;
}

}  // namespace kova
