#include "core/market/market_snapshot.h"

#include <cmath>

#include <boost/json.hpp>

#include "platform/clock.h"

namespace kova {

namespace {

std::optional<double> snapshot_finite(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  const double d = v->to_number<double>();
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<int64_t> snapshot_integer(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64() && v->get_uint64() <= static_cast<uint64_t>(INT64_MAX)) {
    return static_cast<int64_t>(v->get_uint64());
  }
  return std::nullopt;
}

std::optional<std::string> snapshot_text(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v || !v->is_string()) return std::nullopt;
  return std::string(v->get_string());
}

bool snapshot_true(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v && v->is_bool() && v->get_bool();
}

}  // namespace

Snapshot read_market_row(const boost::json::object& o, std::string symbol) {
  Snapshot s;
  s.symbol = std::move(symbol);
  if (const auto p = snapshot_finite(o, "price"); p && *p > 0) s.price = p;
  s.bid = snapshot_finite(o, "bid");
  s.ask = snapshot_finite(o, "ask");
  s.t = snapshot_integer(o, "t");
  s.source = snapshot_text(o, "source").value_or("");
  s.live = snapshot_true(o, "live");
  s.delayed = snapshot_true(o, "delayed");
  s.stale = snapshot_true(o, "stale");
  s.prev_close = snapshot_finite(o, "prev_close");
  s.change = snapshot_finite(o, "change");
  s.change_pct = snapshot_finite(o, "change_pct");
  s.reference = snapshot_finite(o, "reference");
  s.market_state = snapshot_text(o, "market_state");
  s.change_basis = snapshot_text(o, "change_basis").value_or("");
  s.change_basis_closed = s.change_basis == "closed";
  s.contract = snapshot_text(o, "contract");
  s.checked_ms = snapshot_integer(o, "checked_ms");
  s.close_date = snapshot_text(o, "close_date");
  if (const auto every = snapshot_integer(o, "feed_every_ms")) {
    s.feed_every_ms = *every;
    s.feed_every_valid = *every >= 1 && *every <= 600'000;
  }
  return s;
}

std::vector<std::pair<std::string, std::vector<Bar>>> read_market_bars(
    const boost::json::object& msg) {
  std::vector<std::pair<std::string, std::vector<Bar>>> out;
  const auto* snap = msg.if_contains("snapshot");
  const auto* bars = msg.if_contains("bars");
  if (!snap || !snap->is_bool() || !snap->get_bool() || !bars || !bars->is_object()) return out;
  for (const auto& kv : bars->get_object()) {
    std::vector<Bar> list;
    if (const auto* arr = kv.value().if_array()) {
      for (const auto& item : *arr) {
        const auto* bar = item.if_array();
        if (!bar || bar->size() < 5) continue;
        Bar b{};
        bool ok = true;
        for (size_t i = 0; i < 5 && ok; ++i) {
          ok = (*bar)[i].is_number() && std::isfinite((*bar)[i].to_number<double>());
          if (ok) b[i] = (*bar)[i].to_number<double>();
        }
        if (ok) list.push_back(b);
      }
    }
    out.emplace_back(std::string(kv.key()), std::move(list));
  }
  return out;
}

bool MarketSnapshotStore::apply(const std::vector<boost::json::value>& rows, const boost::json::value& message) {
  const int64_t now = clock_.monotonic_ns();
  bool stored = false;
  std::lock_guard lock(mu_);
  if (const auto* msg = message.if_object())
    for (auto& [symbol, list] : read_market_bars(*msg)) bars_[symbol] = std::move(list);
  for (const auto& row : rows) {
    const auto* o = row.if_object();
    if (!o) continue;
    const auto* symbol = o->if_contains("symbol");
    if (!symbol || !symbol->is_string()) continue;
    Snapshot s = read_market_row(*o, std::string(symbol->get_string()));
    s.received_at_ns = now;
    auto& held = snapshots_[s.symbol];
    if (s.price && held.price) s.tick = *s.price > *held.price ? 1 : *s.price < *held.price ? -1 : 0;
    held = std::move(s);
    stored = true;
  }
  return stored;
}

std::optional<Snapshot> MarketSnapshotStore::snapshot(const std::string& symbol) const {
  std::lock_guard lock(mu_);
  const auto it = snapshots_.find(symbol);
  if (it == snapshots_.end()) return std::nullopt;
  return it->second;
}

std::vector<Bar> MarketSnapshotStore::bars(const std::string& symbol) const {
  std::lock_guard lock(mu_);
  const auto it = bars_.find(symbol);
  return it == bars_.end() ? std::vector<Bar>{} : it->second;
}

MarketSnapshotStore& market_snapshot_store() {
  static MarketSnapshotStore store(system_clock());
  return store;
}

}  // namespace kova
