#include "native/src/market/quote_resolve.h"

#include "core/ticker/canonical_ticker.h"
#include "native/src/market/market_store.h"

namespace kova {

namespace {

bool ask(const std::function<bool()>& f) { return f && f(); }

}  // namespace

std::optional<SymbolQuote> resolve_symbol_quote(std::string_view symbol, const QuoteContext& ctx) {
  const std::string c = canonical_ticker(symbol);
  const bool replay = ask(ctx.replay_set);
  const bool recent = ask(ctx.live_stream_recent);
  const bool prefer_broker = ctx.market && ctx.market->with([](MarketStoreState& m) { return m.prefer_broker; });
  if (prefer_broker && !replay && !recent && ctx.broker) {
    if (auto found = ctx.broker(c)) {
      const int64_t system_ms = (ctx.wall ? *ctx.wall : system_clock()).wall_ms();
      if (auto q = broker_quote(c, found->first, system_ms, found->second)) return q;
    }
  }
  std::optional<QuoteSnapshot> snapshot;
  std::optional<TapePrice> tape_price;
  std::optional<PriceSourceRecord> record;
  if (ctx.market) ctx.market->with([&](MarketStoreState& m) {
    if (auto it = m.records.find(c); it != m.records.end()) snapshot = it->second;
    if (auto it = m.tape_prices.find(c); it != m.tape_prices.end()) tape_price = it->second;
    if (auto it = m.price_changes.find(c); it != m.price_changes.end()) record = it->second;
  });
  ComposeInputs in;
  in.symbol = c;
  in.snapshot = snapshot ? &*snapshot : nullptr;
  in.tape_price = tape_price;
  in.now_ms = ctx.now_ms ? ctx.now_ms() : system_clock().wall_ms();
  in.stream_running = ask(ctx.stream_running);
  in.stream_live = replay || recent;
  return resolve_from_sources(in, record);
}

std::optional<SymbolQuote> resolve_and_record_quote(std::string_view symbol,
                                                    const QuoteContext& ctx) {
  std::optional<SymbolQuote> q = resolve_symbol_quote(symbol, ctx);
  if (q) {
    PriceSourceRecord rec = price_source_record_of(*q);
    if (ctx.market) ctx.market->with([&](MarketStoreState& m) { m.price_changes[q->symbol] = rec; });
  }
  return q;
}

}  // namespace kova
