#include "native/src/update/quote_hub.h"

#include <algorithm>
#include <cstdio>

#include <boost/json.hpp>

#include "core/family/families.h"
#include "core/json/json.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"
#include "native/src/market/market_store.h"

namespace kova {

std::string_view index_option_root(std::string_view u) {
  if (u == "SPX") return "SPXW";
  if (u == "NDX") return "NDXP";
  if (u == "RUT") return "RUTW";
  return u;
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

std::vector<std::string> market_hold_sync(const App& app, int64_t now_ms) {
  std::vector<std::string> held;
  std::vector<std::string> watched;
  with_market_store([&](MarketStore& s) {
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
  with_market_store([&](MarketStore& s) { s.hold = held; });
  return held;
}

std::vector<WantedFeed> quotes_hold_sync(const App& app, int64_t now_ms) {
  std::vector<WantedFeed> out = pane_live_feeds(app);
  const std::vector<std::string> held = market_hold_sync(app, now_ms);
  if (!held.empty()) {
    boost::json::object params;
    params["bars"] = true;
    params["close"] = true;
    boost::json::array list;
    for (const std::string& s : held) list.emplace_back(s);
    params["symbols"] = std::move(list);
    out.push_back(WantedFeed{"market#strip", LiveFeedRequest{"market:prices", 3600, "market", json::write(params)}});
  }
  return out;
}

}  // namespace kova
