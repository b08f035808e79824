#include "native/src/market/market_store.h"

#include "core/json/json.h"
#include "core/ticker/canonical_ticker.h"

namespace kova {

std::vector<std::string> default_market_strip() { return {"SPX", "ES", "NQ", "BTC"}; }

std::mutex& market_store_mutex() {
  static std::mutex mu;
  return mu;
}

MarketStore& market_store_unlocked() {
  static MarketStore store;
  return store;
}

MarketSettings market_settings_from_json(std::string_view text) {
  MarketSettings out;
  auto doc = json::parse_strict(text);
  if (!doc || !doc->is_object()) return out;
  const auto& o = doc->get_object();
  if (const auto* strip = o.if_contains("strip"); strip && strip->is_array()) {
    std::vector<std::string> list;
    for (const auto& item : strip->get_array()) {
      if (list.size() == 8) break;
      if (!item.is_string()) continue;
      std::string t = canonical_ticker(std::string_view(item.get_string()));
      if (!t.empty()) list.push_back(std::move(t));
    }
    if (!list.empty() && list != default_market_strip()) out.strip = std::move(list);
  }
  if (const auto* p = o.if_contains("prefer_broker"); p && p->is_bool()) out.prefer_broker = p->get_bool();
  return out;
}

}  // namespace kova
