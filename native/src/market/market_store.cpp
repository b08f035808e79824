#include "native/src/market/market_store.h"

#include <algorithm>

#include <boost/json.hpp>

#include "core/files/atomic_file.h"
#include "core/json/json.h"
#include "core/text/utf8.h"
#include "core/text/white_space.h"
#include "core/ticker/canonical_ticker.h"

namespace kova {

std::vector<std::string> default_market_strip() { return {"SPX", "NDX", "ES", "NQ", "BTC"}; }
std::vector<std::string> old_default_market_strip() { return {"SPX", "ES", "NQ", "BTC"}; }

std::shared_ptr<MarketStore> make_market_store() { return std::make_shared<MarketStore>(); }

MarketSettings market_settings_from_json(std::string_view text, bool member_record) {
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
    const bool old_default = !member_record && list == old_default_market_strip();
    if (!list.empty() && !old_default) out.strip = std::move(list);
  }
  if (const auto* p = o.if_contains("prefer_broker"); p && p->is_bool()) out.prefer_broker = p->get_bool();
  return out;
}

std::string market_file_text(const MarketStoreState& state) {
  boost::json::object o;
  o["prefer_broker"] = state.prefer_broker;
  boost::json::array strip;
  for (const std::string& s : state.strip) strip.emplace_back(s);
  o["strip"] = std::move(strip);
  return json::write(o);
}

Result<void> market_json_write(const MarketStoreState& state) {
  if (!state.settings_dir) return {};
  if (auto r = write_file_atomic(*state.settings_dir / "market.json", market_file_text(state)); !r) return r;
  return write_file_atomic(*state.settings_dir / kMarketStripRecord, "the strip in market.json is the member's\n");
}

std::string strip_edit_text(std::string_view text) { return std::string(utf8_first_chars(text, 80)); }

std::vector<std::string> strip_from_text(std::string_view text) {
  std::vector<std::string> out;
  const auto take = [&](std::string_view word) {
    std::string t = canonical_ticker(word);
    if (t.empty() || out.size() == 8 || std::find(out.begin(), out.end(), t) != out.end()) return;
    out.push_back(std::move(t));
  };
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = utf8_char_at(text, i);
    if (c.cp == U',' || is_white_space(c.cp)) {
      take(text.substr(start, i - start));
      start = i + c.len;
    }
    i += c.len;
  }
  take(text.substr(start));
  return out;
}

bool strip_commit(MarketStore& store, std::string_view text) {
  std::vector<std::string> strip = strip_from_text(text);
  if (strip.empty()) return false;
  store.with([&](MarketStoreState& s) {
    s.strip = std::move(strip);
    (void)market_json_write(s);  // an unwritable folder keeps the strip in memory
  });
  return true;
}

}  // namespace kova
