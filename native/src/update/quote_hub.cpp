#include "native/src/update/quote_hub.h"

#include <algorithm>
#include <cstdio>

#include <boost/json.hpp>

#include "core/chain/chain_wants.h"
#include "core/diag/diag_log.h"
#include "core/diag/switches.h"
#include "core/family/families.h"
#include "core/json/json.h"
#include "core/levels/futures_group.h"
#include "core/live/live_command.h"
#include "core/local/core_path.h"
#include "core/market/market_kind.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"
#include "native/src/app/app_clock.h"
#include "native/src/market/market_store.h"
#include "core/levels/device_levels_state.h"
#include "native/src/update/services.h"

namespace kova {
namespace {

void add_once(std::vector<std::string>& list, std::string_view s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.emplace_back(s);
}

// Fresh asks (less than 15 s old; one later than now counts as fresh), newest
// first, ties by ticker.
std::vector<QuoteAsk> fresh_asks(std::vector<QuoteAsk> asks, int64_t now_ns) {
  std::erase_if(asks, [&](const QuoteAsk& a) { return now_ns - a.asked_ns >= kQuoteAskNs; });
  std::stable_sort(asks.begin(), asks.end(), [](const QuoteAsk& a, const QuoteAsk& b) {
    if (a.asked_ns != b.asked_ns) return a.asked_ns > b.asked_ns;
    return a.ticker < b.ticker;
  });
  return asks;
}

// The US-session underlyings a pass's quotes are held for: the panes' device
// reads' symbols, then the held market symbols of the US session.
std::vector<std::string> quote_symbols(MarketStore& market, const std::vector<PlannedRead>& reads) {
  std::vector<std::string> out;
  for (const PlannedRead& r : reads) {
    if (!r.path.starts_with("core:")) continue;
    const local::LocalRequest req = local::parse_core_path(r.path);
    if (auto symbol = req.args.get("symbol")) add_once(out, index_option_root(*symbol));
  }
  std::vector<std::string> held = market.with([](MarketStoreState& s) { return s.hold; });
  for (const std::string& s : held) {
    if (symbol_market_kind(s) != SymbolMarket::UsEquity || canonical_ticker(s) == "VIX") continue;
    add_once(out, index_option_root(s));
  }
  return out;
}

std::string symbols_params(const std::vector<std::string>& symbols, boost::json::object p, std::string_view key) {
  boost::json::array list;
  for (const std::string& s : symbols) list.emplace_back(s);
  p[key] = std::move(list);
  return json::write(boost::json::value(std::move(p)));
}

bool hello_full_tape(const FeedRequestSources& feeds) {
  if (!feeds.stream) return false;
  std::lock_guard lock(feeds.stream->mu);
  return feeds.stream->state.limits_held && feeds.stream->state.limits.full_tape;
}

}  // namespace

std::string_view index_option_root(std::string_view u) {
  if (u == "SPX") return "SPXW";
  if (u == "NDX") return "NDXP";
  if (u == "RUT") return "RUTW";
  return u;
}

std::string_view group_alias_underlying(std::string_view alias) {
  if (alias == "SPXW" || alias == "XSP") return "SPX";
  if (alias == "NDXP") return "NDX";
  if (alias == "RUTW") return "RUT";
  return alias;
}

std::string occ_option_symbol(uint64_t key, std::string_view root) {
  const CivilDate d = civil_from_days(static_cast<int64_t>(key >> 33));
  const bool put = ((key >> 32) & 1u) != 0;
  const auto strike = static_cast<uint32_t>(key & 0xffff'ffffu);
  std::string out(root.substr(0, 6));
  out.resize(6, ' ');
  char tail[32];
  std::snprintf(tail, sizeof tail, "%02d%02d%02d%c%08u", static_cast<int>(((d.year % 100) + 100) % 100), d.month,
                d.day, put ? 'P' : 'C', strike);
  return out + tail;
}

std::vector<std::string> market_hold_sync(MarketStore& market, const App& app, int64_t now_ms,
                                          const std::vector<std::string>& groups) {
  std::vector<std::string> held;
  std::vector<std::string> watched;
  market.with([&](MarketStoreState& s) {
    std::erase_if(s.watch, [&](const auto& e) { return now_ms - e.second >= kMarketWatchMs; });
    held = s.strip;
    for (const auto& [symbol, at] : s.watch) watched.push_back(symbol);
  });
  std::vector<std::string> symbols;  // panes whose tool takes a symbol, in pane order
  for (const auto& [wid, window] : app.windows) {
    for (const auto& [pid, pane] : window.panes) {
      if (pane.tool && (*pane.tool)->takes_symbol()) symbols.push_back(pane.symbol);
    }
  }
  // The underlyings of the futures groups whose prices the levels need.
  for (const std::string& g : groups) {
    const std::optional<FuturesGroup> group = futures_group_for_symbol(g);
    if (!group) continue;
    std::vector<std::string> mapped;
    for (std::string_view alias : group->aliases) add_once(mapped, group_alias_underlying(alias));
    symbols.insert(symbols.end(), mapped.begin(), mapped.end());
  }
  std::vector<std::string> candidates;
  for (const std::string& s : symbols) candidates.push_back(canonical_ticker(s));
  for (const std::string& s : symbols) {
    const FamilyLookup f = family_of_ticker(s);
    if (f.family && f.family->futures_root) candidates.emplace_back(*f.family->futures_root);
  }
  candidates.insert(candidates.end(), watched.begin(), watched.end());
  for (std::string& c : candidates) {
    if (held.size() >= kMarketHoldMax) break;
    if (!c.empty() && std::find(held.begin(), held.end(), c) == held.end()) held.push_back(std::move(c));
  }
  std::sort(held.begin(), held.end());
  market.with([&](MarketStoreState& s) { s.hold = held; });
  return held;
}

std::pair<std::vector<std::string>, std::vector<std::string>> quote_holds(const QuoteHubSources& src) {
  std::vector<std::string> q;
  const std::vector<QuoteAsk> chains = fresh_asks(src.chain_asks, src.now_ns);
  for (const QuoteAsk& a : chains) {
    if (q.size() >= kQuoteHoldMax) break;
    add_once(q, a.ticker);
  }
  std::sort(q.begin(), q.end());
  std::vector<QuoteAsk> contracts = fresh_asks(src.contract_asks, src.now_ns);
  std::vector<std::string> by_name;
  for (const QuoteAsk& a : contracts) add_once(by_name, a.ticker);
  std::sort(by_name.begin(), by_name.end());
  for (const std::string& t : by_name) {
    if (q.size() >= kQuoteHoldMax) break;
    add_once(q, t);
  }
  std::sort(q.begin(), q.end());
  std::vector<std::string> held;
  if (q.empty()) return {q, held};
  std::vector<std::string> done;
  for (const QuoteAsk& a : contracts) {
    if (held.size() >= kHeldContractsMax) break;
    if (std::find(done.begin(), done.end(), a.ticker) != done.end()) continue;
    done.push_back(a.ticker);
    const std::string_view root = index_option_root(a.ticker);
    std::vector<uint64_t> keys;
    for (const auto& [ticker, key] : src.wanted_contracts)
      if (ticker == a.ticker) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    for (uint64_t k : keys) {
      if (held.size() >= kHeldContractsMax) break;
      held.push_back(occ_option_symbol(k, root));
    }
  }
  return {q, held};
}

std::vector<WantedFeed> quotes_hold_sync(const App& app, int64_t now_ms, const QuoteHubSources& src,
                                         QuoteHubState* state) {
  ReadServices collect;
  collect.chart_sources = src.chart_sources;
  collect.device_levels = src.device_levels;
  const std::vector<PlannedRead> reads =
      src.pane_reads ? src.pane_reads(app) : collect_pane_reads(app, collect);
  MarketStore scratch_market;
  MarketStore& market = src.market ? *src.market : scratch_market;
  // The tape and day-summary feeds for the underlyings shown.
  std::vector<WantedFeed> feeds;
  {
    FeedRequestState scratch;
    feeds = quote_feed_requests(quote_symbols(market, reads), state ? state->feeds : scratch, src.feeds, app_clock().wall_ms());
  }
  std::vector<WantedFeed> out = pane_live_feeds(app, src.chart_sources.get(), src.device_levels.get());
  if (!src.tape_started)
    for (const LiveFeedRequest& r : src.alert_feeds) out.push_back(WantedFeed{"alerts#engine", r});

  const std::vector<std::string> held = market_hold_sync(
      market, app, now_ms, src.push.levels ? take_level_group_symbols(*src.push.levels) : std::vector<std::string>{});
  if (!held.empty()) {
    boost::json::object params;
    params["bars"] = true;
    params["close"] = true;
    out.push_back(WantedFeed{"market#strip",
                             LiveFeedRequest{"market:prices", 3600, "market", symbols_params(held, params, "symbols")}});
  }

  auto [quotes, contracts] = quote_holds(src);
  if (!quotes.empty()) {
    const std::pair<size_t, size_t> pair{contracts.size(), quotes.size()};
    if (state && diagnostics_on() && state->logged != pair) {
      const size_t before = state->logged ? state->logged->first : 0;
      state->logged = pair;
      diag_line("quotes hold", std::to_string(before) + " -> " + std::to_string(pair.first) +
                                   " held contract(s) over " + std::to_string(pair.second) + " underlying(s)");
    }
    boost::json::object p;
    p["expiries"] = 12;
    p["strikes"] = 400;
    p["tape"] = !hello_full_tape(src.feeds);
    if (!contracts.empty()) {
      boost::json::array hold;
      for (const std::string& c : contracts) hold.emplace_back(c);
      p["hold"] = std::move(hold);
    }
    out.push_back(
        WantedFeed{"greeks#quotes", LiveFeedRequest{"quotes:raw", 3600, "quotes", symbols_params(quotes, p, "symbols")}});
  }

  std::vector<WantedFeed> pushed = plan_push_subscriptions(reads, pane_levels_roots(reads), src.push, now_ms);
  out.insert(out.end(), std::make_move_iterator(pushed.begin()), std::make_move_iterator(pushed.end()));
  out.insert(out.end(), std::make_move_iterator(feeds.begin()), std::make_move_iterator(feeds.end()));
  return out;
}

void install_chain_ask_hooks(QuoteHubHooks& hooks, std::shared_ptr<const ChainWants> wants) {
  if (!wants) {
    hooks.chain_asks = nullptr;
    hooks.chain_asks_now_ns = nullptr;
    return;
  }
  hooks.chain_asks = [wants] {
    std::vector<QuoteAsk> out;
    for (auto& [ticker, at] : wants->asks()) out.push_back(QuoteAsk{std::move(ticker), at});
    return out;
  };
  hooks.chain_asks_now_ns = [wants] { return wants->now_ns(); };
}

}  // namespace kova
