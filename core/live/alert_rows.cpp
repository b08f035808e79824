#include "core/live/alert_rows.h"

#include <boost/json.hpp>

#include "core/alerts/alert_feed.h"
#include "core/tape/raw_row.h"

namespace kova::live {

alerts::AlertPrint alert_print_of(const tape::FeedPrint& p) {
  alerts::AlertPrint a;
  a.time_ms = p.time_us >= 0 ? p.time_us / 1000 : -((-p.time_us + 999) / 1000);
  a.ticker = p.ticker;
  a.contract = p.contract;
  a.expiry = p.expiry_day;
  a.dte = alerts::alert_print_dte(p.expiry_day, a.time_ms);
  a.strike = p.strike;
  a.put = p.right == 1;
  a.side = p.side;
  a.size = p.size;
  a.premium_cents = p.premium_cents;
  a.price = p.price;
  a.fingerprint = p.identity;
  return a;
}

bool alert_rows_from_feed(alerts::AlertFeed& feed, const boost::json::object& params,
                          const boost::json::array& rows, uint64_t skipped, int64_t now_mono_ms) {
  std::vector<std::string> symbols;
  if (const auto* s = params.if_contains("symbols"); s && s->is_array())
    for (const auto& e : s->as_array())
      if (e.is_string()) symbols.emplace_back(e.as_string());
  std::lock_guard lock(feed.lock);
  alerts::note_skipped_prints(feed.state, symbols, skipped, false, 0);
  bool fired = false;
  for (const auto& row : rows) {
    ++feed.state.prints_fed;
    auto print = tape::raw_row_to_print(tape::read_raw_print_row(row));
    if (!print) continue;
    fired |= alerts::alert_feed_print(feed.state, alert_print_of(*print), true, now_mono_ms);
  }
  return fired;
}

}  // namespace kova::live
