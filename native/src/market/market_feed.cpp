#include "native/src/market/market_feed.h"

#include <boost/json.hpp>

#include "core/ticker/canonical_ticker.h"
#include "native/src/market/market_store.h"

namespace kova {

QuoteSnapshot quote_snapshot_of(const Snapshot& row) {
  QuoteSnapshot q;
  q.price = row.price;
  q.bid = row.bid;
  q.ask = row.ask;
  q.t = row.t;
  q.checked_ms = row.checked_ms;
  q.prev_close = row.prev_close;
  q.source = row.source;
  q.change_basis = row.change_basis;
  q.contract = row.contract;
  q.close_date = row.close_date;
  q.feed_every_ms = row.feed_every_valid ? row.feed_every_ms : 0;
  q.live = row.live;
  q.delayed = row.delayed;
  q.market_closed = row.market_state && *row.market_state == "closed";
  return q;
}

bool market_rows_into_store(MarketStore& store, const boost::json::array& rows, const boost::json::object& message) {
  // Read outside the lock; stored in one hold.
  std::vector<std::pair<std::string, QuoteSnapshot>> records;
  for (const boost::json::value& row : rows) {
    const auto* o = row.if_object();
    if (!o) continue;
    const auto* symbol = o->if_contains("symbol");
    if (!symbol || !symbol->is_string()) continue;
    std::string key = canonical_ticker(symbol->get_string());
    if (key.empty()) continue;
    records.emplace_back(std::move(key), quote_snapshot_of(read_market_row(*o, {})));
  }
  auto bars = read_market_bars(message);
  if (records.empty() && bars.empty()) return false;
  store.with([&](MarketStoreState& m) {
    for (auto& [symbol, list] : bars) {
      std::string key = canonical_ticker(symbol);
      if (!key.empty()) m.bars[std::move(key)] = std::move(list);
    }
    for (auto& [symbol, record] : records) m.records[symbol] = std::move(record);
  });
  return !records.empty();
}

}  // namespace kova
