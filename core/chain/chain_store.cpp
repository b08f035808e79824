#include "core/chain/chain_store.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>

#include "core/chain/chain_status.h"
#include "core/greeks/greeks_board.h"
#include "core/greeks/option_pricing.h"
#include "core/local/answer_cache.h"
#include "core/text/white_space.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "platform/clock.h"

namespace kova {

ChainStore::ChainStore(Clock& clock_in, ChainStatusTable& status_in, local::LocalAnswerCache& cache_in)
    : clock(clock_in), status(status_in), cache(cache_in) {}

ChainStore& chain_store() {
  static ChainStore* store = [] {
    auto* status = new ChainStatusTable();
    auto* s = new ChainStore(system_clock(), *status, local::local_answer_cache());
    local::local_answer_cache().set_registry_keys([s] { return chain_derivation_keys(*s); });
    return s;
  }();
  return *store;
}

ChainEntry& chain_entry(ChainStore& store, const std::string& ticker) {
  const int64_t now = store.clock.monotonic_ns();
  if (auto it = store.entries.find(ticker); it != store.entries.end()) {
    it->second.last_used_ns = now;
    return it->second;
  }
  if (store.entries.size() >= ChainStore::kMaxEntries) {
    // An entry never stamped counts as the oldest.
    auto oldest = store.entries.begin();
    for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
      if (it->second.last_used_ns.value_or(INT64_MIN) < oldest->second.last_used_ns.value_or(INT64_MIN)) {
        oldest = it;
      }
    }
    const std::string gone = oldest->first;
    store.entries.erase(oldest);
    std::erase_if(store.derivations, [&](const auto& kv) { return kv.second.underlying == gone; });
  }
  auto& entry = store.entries[ticker];
  entry.last_used_ns = now;
  // A chain held again after its eviction goes on from its last revision, so
  // the stamps its readers follow never repeat.
  if (const auto held = store.status.get(ticker)) entry.revision = held->revision;
  return entry;
}

void ingest_chain_rows(ChainStore& store, const std::string& ticker, const boost::json::value& answer) {
  const ChainAnswer parsed = parse_chain_answer(answer);  // outside the lock
  if (parsed.rows.empty()) return;
  {
    // The status is written under the store's lock, as a board's build
    // writes it, so neither overwrites the other's newer figures.
    std::lock_guard lock(store.mu);
    auto& entry = chain_entry(store, ticker);
    const int64_t now_ms = std::max<int64_t>(store.clock.wall_ms(), 0);
    for (const auto& row : parsed.rows) {
      const auto key = chain_contract_key(row.expiry_day, row.right, row.strike);
      if (!key) continue;
      ChainRow stored = row;
      if (!stored.iv_known && parsed.underlying_price > 0 && stored.mid > 0) {
        if (const auto years = years_to_expiry(row.expiry_day, now_ms)) {
          const auto iv = implied_vol_solve(row.right ? OptionRight::put : OptionRight::call, row.mid,
                                            parsed.underlying_price, row.strike, *years);
          if (iv) {
            stored.iv = *iv;
            stored.iv_known = true;
          }
        }
      }
      auto [it, inserted] = entry.contracts.try_emplace(*key);
      if (!inserted && !stored.iv_known && it->second.row.iv_known) {
        stored.iv = it->second.row.iv;
        stored.iv_known = true;
      }
      it->second.row = stored;
    }
    entry.stored_at_ms = now_ms;
    entry.as_of_text = parsed.stamp;
    if (parsed.underlying_price > 0) entry.spot = parsed.underlying_price;
    trim_chain_entry(entry, INT64_MIN, entry.spot);
    ++entry.revision;
    store.status.set_revision(ticker, entry.revision, entry.board != nullptr && board_has_figures(*entry.board),
                              false);
    const auto stated = timestamp_text_ms(entry.as_of_text);
    store.status.set_chain_time(ticker, stated ? std::min(*stated, now_ms) : now_ms);
  }
}

uint64_t chain_derivation_key(std::string_view tool_id, uint64_t seed) {
  if (tool_id.empty()) return seed;
  std::string text(tool_id);
  text += '|';
  for (int shift = 60; shift >= 0; shift -= 4) text += "0123456789abcdef"[(seed >> shift) & 0xF];
  return text_fingerprint(text);
}

local::LocalAnswer ingest_accumulated_data_answer(ChainStore& store, std::string_view path,
                                                   const boost::json::value& answer, local::LocalAnswer model,
                                                   ChainDerive derive, std::string_view tool_id) {
  const size_t q = path.find('?');
  if (q == std::string_view::npos) return model;
  std::string_view query = path.substr(q + 1);
  std::optional<std::string_view> piece;
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    if (part.size() >= 12 && part.starts_with("underlyings=")) {
      piece = part;
      break;
    }
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  if (!piece) return model;
  std::string value(piece->substr(12));
  for (size_t at = value.find("%2C"); at != std::string::npos; at = value.find("%2C", at + 1)) {
    value.replace(at, 3, ",");
  }
  value = value.substr(0, value.find(','));
  for (char& c : value) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string ticker = canonical_ticker(value);
  if (ticker.empty()) return model;
  ingest_chain_rows(store, ticker, answer);
  const uint64_t key = chain_derivation_key(tool_id, text_fingerprint(path));
  {
    std::lock_guard lock(store.mu);
    if (store.derivations.size() >= ChainStore::kMaxDerivations && !store.derivations.contains(key)) {
      auto oldest = std::min_element(store.derivations.begin(), store.derivations.end(), [](const auto& a, const auto& b) {
        return a.second.registered_at_ns < b.second.registered_at_ns;
      });
      store.derivations.erase(oldest);
    }
    store.derivations[key] = ChainDerivation{ticker, store.clock.monotonic_ns(), model, std::move(derive)};
  }
  store.cache.remove(key);
  return model;
}

std::vector<uint64_t> chain_derivation_keys(ChainStore& store) {
  std::lock_guard lock(store.mu);
  std::vector<uint64_t> keys;
  keys.reserve(store.derivations.size());
  for (const auto& kv : store.derivations) keys.push_back(kv.first);
  return keys;
}

bool device_chain_held(ChainStore& store, std::string_view ticker) {
  const std::string canonical = canonical_ticker(ticker);
  std::lock_guard lock(store.mu);
  const auto it = store.entries.find(canonical);
  return it != store.entries.end() && !it->second.contracts.empty();
}

std::optional<int64_t> timestamp_text_ms(std::string_view text) {
  auto floor_ms = [](int64_t us) { return us >= 0 ? us / 1000 : -((-us + 999) / 1000); };
  text = trim_white_space(text);
  if (const auto us = parse_iso_utc_ms(text)) return floor_ms(*us);
  if (text.size() < 19 || (text.size() > 19 && (static_cast<unsigned char>(text[19]) & 0xC0) == 0x80)) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(19);
  size_t fraction = 0;
  if (rest.starts_with('.')) {
    fraction = 1;
    while (fraction < rest.size() && rest[fraction] >= '0' && rest[fraction] <= '9') ++fraction;
  }
  const std::string_view zone = rest.substr(fraction);
  if (zone.empty()) {
    // A time without a zone is read as UTC.
    const auto us = parse_iso_utc_ms(std::string(text.substr(0, 19)) + "Z");
    return us ? std::optional<int64_t>(floor_ms(*us)) : std::nullopt;
  }
  // A numeric offset is applied; a zone name ("EST") cannot be placed
  // reliably and gives none rather than a time hours off.
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
  const auto hours = parse_field_int(zone, 1, 3);
  const auto minutes = parse_field_int(zone, 4, 6);
  if (!hours || !minutes || *hours > 23 || *minutes > 59 || zone[1] == '+' || zone[1] == '-' ||
      zone[4] == '+' || zone[4] == '-') {
    return std::nullopt;
  }
  const auto us = parse_iso_utc_ms(std::string(text.substr(0, 19 + fraction)) + "Z");
  if (!us) return std::nullopt;
  const int64_t offset_ms = (*hours * 60 + *minutes) * 60'000;
  return floor_ms(*us) - (zone[0] == '+' ? offset_ms : -offset_ms);
}

}  // namespace kova
