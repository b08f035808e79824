#include "native/src/push/push_store.h"

#include <array>
#include <mutex>

#include <boost/json.hpp>

#include "core/live/feed_helpers.h"
#include "core/time/date_text.h"

namespace kova {
namespace push_store_detail {

std::mutex& store_mutex() {
  static std::mutex m;
  return m;
}
PushStore& store() {
  static PushStore s;
  return s;
}

struct PushableRoute {
  std::string_view path;
  std::vector<std::string_view> allowed;
  std::vector<std::string_view> required;
};

const std::vector<PushableRoute>& pushable_routes() {
  static const std::vector<PushableRoute> routes = {
      {"/api/news/feed", {"lang", "limit", "impact"}, {}},
      {"/api/news/terminal/calendar/today", {"tz"}, {}},
      {"/api/news/terminal/calendar", {"week"}, {}},
      {"/api/news/terminal/calendar/history", {"ebaseId"}, {}},
      {"/api/news/terminal/market", {"tz"}, {}},
      {"/api/news/terminal/news/high-impact", {}, {}},
      {"/api/news/terminal/earnings", {}, {}},
      {"/api/news/vexil/latest", {"lang", "limit"}, {}},
      {"/api/news/vexil/indicator", {"lang"}, {}},
      {"/api/news/outlook", {"lang", "days", "impact"}, {}},
      {"/api/news/outlook/track-record", {"days"}, {}},
      {"/api/edge/climate", {}, {}},
      {"/api/edge/daily", {"date"}, {}},
      {"/api/edge/drivers", {"index"}, {}},
      {"/api/edge/scan", {"min_z", "min_vrp", "exclude_earnings"}, {}},
      {"/api/edge/quant/feed", {"clock", "lite", "symbol"}, {}},
      {"/api/edge/quant/clocks", {}, {}},
      {"/api/edge/quant/reference", {"type"}, {}},
      {"/api/edge/structure", {"window", "wait"}, {}},
      {"/api/edge/structure/series", {"symbol"}, {}},
      {"/api/edge/gamma-shift", {"symbol", "days", "scope", "session"}, {}},
      {"/api/edge/contract-changes", {"symbol", "expiries"}, {}},
      {"/api/edge/contract-changes/expiries", {"symbol"}, {}},
      {"/api/iv-tracking/indicator", {"symbol"}, {}},
      {"/api/iv-tracking/table", {"cadence", "live"}, {}},
      {"/api/iv-tracking/watchlist", {}, {}},
      {"/api/legacy-zqf/data", {}, {}},
      {"/api/accumulated-data",
       {"source", "underlyings", "strike_range", "expiry_range", "fields"},
       {}},
      {"/api/zqf-flow/drift", {"underlying"}, {}},
      {"/api/zqf-flow/ladder", {"underlying", "expiry", "session"}, {}},
      {"/api/zqf-flow/movers",
       {"underlying", "expiry", "session", "window_min", "sides", "top"},
       {}},
      {"/api/levels", {"symbol", "mode", "dte"}, {}},
      {"/api/levels/plan", {"symbol", "mode"}, {}},
      {"/api/iv-tracking/tv", {"symbol", "underlying", "full"}, {}},
      {"/api/chart/layers", {"symbol", "window"}, {}},
      {"/api/net-drift", {"symbol", "date", "step", "source"}, {}},
      {"/api/ois/report-pulse-summary-json",
       {"view", "limit", "min_premium", "side", "symbol", "section", "max_dte"},
       {"view"}},
      {"/chain", {"root", "expiry", "product"}, {"root", "expiry"}},
      {"/expiries", {"root"}, {}},
      {"/chainbook", {"root", "max_dte"}, {"root"}},
      {"/familybook", {"family", "max_dte"}, {"family"}},
  };
  return routes;
}

bool is_chain_route(std::string_view route) {
  return route == "/chain" || route == "/expiries" || route == "/chainbook" ||
         route == "/familybook";
}

// Splits "k=v&k=v"; false when a piece lacks "=".
template <class F>
bool each_pair(std::string_view query, F&& f) {
  while (true) {
    const size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) return false;
    if (!f(piece.substr(0, eq), piece.substr(eq + 1))) return false;
    if (amp == std::string_view::npos) return true;
    query.remove_prefix(amp + 1);
  }
}

std::optional<int64_t> parse_signed(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  unsigned __int128 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > static_cast<unsigned __int128>(INT64_MAX) + 1) return std::nullopt;
  }
  if (!neg && v > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
  return neg ? static_cast<int64_t>(-static_cast<__int128>(v)) : static_cast<int64_t>(v);
}

uint64_t doc_stamp(const PushedDoc& d) { return (d.v << 24) | (d.generation & 0xFFFFFF); }
uint64_t book_stamp(const PushChainBook& b) { return b.v ? (*b.v << 24) : 0; }
uint64_t expiry_stamp(const ChainExpiryDoc& e) { return static_cast<uint64_t>(e.checked_ms) << 24; }

bool subscribed(const PushStore& s, const PushHeader& h) {
  auto it = s.subscriptions.find(h.id);
  return it != s.subscriptions.end() && it->second == h.key;
}

bool is_chainbook_key(std::string_view key) {
  return key.starts_with("/chainbook?") || key == "/chainbook";
}

}  // namespace push_store_detail

PushStoreLock::PushStoreLock() : store(push_store_detail::store()) {
  push_store_detail::store_mutex().lock();
}
PushStoreLock::~PushStoreLock() { push_store_detail::store_mutex().unlock(); }

std::string_view push_path_strip(std::string_view path) {
  if (!path.starts_with("push:")) return path;
  std::string_view rest = path.substr(5);
  if (push_store_detail::is_chain_route(rest.substr(0, rest.find('?')))) return rest;
  return path;
}

bool is_chain_push_path(std::string_view path) {
  std::string_view key = push_path_strip(path);
  return push_store_detail::is_chain_route(key.substr(0, key.find('?')));
}

std::optional<std::pair<std::string, int64_t>> parse_chainbook_path(std::string_view path) {
  if (path.starts_with("push:")) path.remove_prefix(5);
  if (!path.starts_with("/chainbook?")) return std::nullopt;
  std::optional<std::string> root;
  int64_t max_dte = 45;
  const bool ok =
      push_store_detail::each_pair(path.substr(11), [&](std::string_view k, std::string_view v) {
        if (k == "root") {
          if (v.empty() || v.size() > 6) return false;
          std::string r;
          for (char c : v) {
            const bool alnum =
                (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (!alnum) return false;
            r.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
          }
          root = std::move(r);
          return true;
        }
        if (k == "max_dte") {
          std::optional<int64_t> n = push_store_detail::parse_signed(v);
          if (!n) return false;
          max_dte = *n < 1 ? 0 : *n > 60 ? 60 : *n;
          return true;
        }
        return false;
      });
  if (!ok || !root) return std::nullopt;
  return std::make_pair(std::move(*root), max_dte);
}

bool is_pushable_path(std::string_view path) {
  std::string_view key = push_path_strip(path);
  if (key == "push:/edge/inputs") return true;
  if (key.size() > 400) return false;
  const size_t q = key.find('?');
  const std::string_view route = key.substr(0, q);
  for (const auto& r : push_store_detail::pushable_routes()) {
    if (r.path != route) continue;
    std::vector<std::string_view> seen;
    std::string_view query = q == std::string_view::npos ? std::string_view{} : key.substr(q + 1);
    while (!query.empty() || q != std::string_view::npos) {
      const size_t amp = query.find('&');
      std::string_view piece = query.substr(0, amp);
      if (!piece.empty()) {
        std::string_view k = piece.substr(0, piece.find('='));
        if (std::find(r.allowed.begin(), r.allowed.end(), k) == r.allowed.end()) return false;
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) return false;
        seen.push_back(k);
      }
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
    for (std::string_view need : r.required)
      if (std::find(seen.begin(), seen.end(), need) == seen.end()) return false;
    return true;
  }
  return false;
}

bool chain_book_complete(const PushChainBook& book) {
  if (!book.v || book.expiries.empty() || book.by_expiry.empty()) return false;
  for (const std::string& e : book.expiries)
    if (!book.by_expiry.contains(e)) return false;
  return true;
}

const ChainExpiryDoc* find_chain_expiry_doc(const std::unordered_map<std::string, PushChainBook>& books,
                                            std::string_view path) {
  std::string_view key = push_path_strip(path);
  if (!key.starts_with("/chain?")) return nullptr;
  std::optional<std::string_view> root, expiry;
  const bool ok =
      push_store_detail::each_pair(key.substr(7), [&](std::string_view k, std::string_view v) {
        if (k == "root") {
          root = v;
        } else if (k == "expiry") {
          expiry = v;
        } else {
          return false;
        }
        return true;
      });
  if (!ok || !root || !expiry) return nullptr;
  for (const auto& [book_key, book] : books) {
    if (!chain_book_complete(book)) continue;
    auto parsed = parse_chainbook_path(book_key);
    if (!parsed || parsed->first != *root) continue;
    auto it = book.by_expiry.find(std::string(*expiry));
    if (it != book.by_expiry.end()) return &it->second;
  }
  return nullptr;
}

std::string iso_utc_ms(int64_t ms) {
  int64_t secs = ms / 1000, milli = ms % 1000;
  if (milli < 0) {
    milli += 1000;
    secs -= 1;
  }
  int64_t days = secs / 86400, sod = secs % 86400;
  if (sod < 0) {
    sod += 86400;
    days -= 1;
  }
  // Civil date from days since 1970 (March-based 400-year cycles).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld000+00:00",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(sod / 3600), static_cast<long long>(sod / 60 % 60),
                static_cast<long long>(sod % 60), static_cast<long long>(milli));
  return buf;
}

SharedJson push_doc_get(std::string_view path) {
  const std::string key(push_path_strip(path));
  SharedJson doc;
  int64_t patch_ms = 0;
  {
    PushStoreLock lock;
    PushStore& s = lock.store;
    if (!s.live) return nullptr;
    if (auto b = s.chain_books.find(key);
        b != s.chain_books.end() && chain_book_complete(b->second)) {
      boost::json::object o;
      o["ok"] = true;
      o["book"] = true;
      boost::json::array list;
      for (const std::string& e : b->second.expiries) list.emplace_back(e);
      o["list"] = std::move(list);
      o["v"] = *b->second.v;
      return std::make_shared<const boost::json::value>(std::move(o));
    }
    if (auto d = s.docs.find(key); d != s.docs.end() && d->second.doc) {
      if (d->second.error) return nullptr;
      doc = d->second.doc;
      if (d->second.small && d->second.checked_ms > 0) patch_ms = d->second.checked_ms;
    } else if (const ChainExpiryDoc* e = find_chain_expiry_doc(s.chain_books, key)) {
      return e->doc;
    } else {
      return nullptr;
    }
  }
  if (patch_ms > 0 && doc->is_object()) {
    const boost::json::value* as_of = doc->get_object().if_contains("as_of");
    if (as_of && as_of->is_string()) {
      boost::json::object copy = doc->get_object();
      copy["as_of"] = iso_utc_ms(patch_ms);
      return std::make_shared<const boost::json::value>(std::move(copy));
    }
  }
  return doc;
}

bool push_doc_exists(std::string_view path) {
  const std::string key(push_path_strip(path));
  PushStoreLock lock;
  PushStore& s = lock.store;
  if (!s.live) return false;
  if (auto d = s.docs.find(key); d != s.docs.end() && d->second.doc && !d->second.error)
    return true;
  if (auto b = s.chain_books.find(key); b != s.chain_books.end() && chain_book_complete(b->second))
    return true;
  return find_chain_expiry_doc(s.chain_books, key) != nullptr;
}

std::pair<bool, int64_t> push_doc_received(std::string_view path) {
  const std::string key(push_path_strip(path));
  PushStoreLock lock;
  PushStore& s = lock.store;
  if (!s.live) return {false, 0};
  if (auto b = s.chain_books.find(key); b != s.chain_books.end() && chain_book_complete(b->second))
    return {true, b->second.checked_ms};
  if (auto d = s.docs.find(key); d != s.docs.end() && d->second.doc)
    return {d->second.checked_ms > 0 && !d->second.error, d->second.checked_ms};
  if (const ChainExpiryDoc* e = find_chain_expiry_doc(s.chain_books, key))
    return {e->received_ms > 0, e->received_ms};
  return {false, 0};
}

uint64_t push_doc_version(std::string_view path) {
  const std::string key(push_path_strip(path));
  PushStoreLock lock;
  PushStore& s = lock.store;
  if (auto b = s.chain_books.find(key); b != s.chain_books.end())
    return push_store_detail::book_stamp(b->second);
  auto d = s.docs.find(key);
  if (d != s.docs.end() && d->second.doc) return push_store_detail::doc_stamp(d->second);
  if (const ChainExpiryDoc* e = find_chain_expiry_doc(s.chain_books, key))
    return push_store_detail::expiry_stamp(*e);
  if (d != s.docs.end()) return push_store_detail::doc_stamp(d->second);
  return 0;
}

void push_store_hello() {
  PushStoreLock lock;
  lock.store.live = true;
  lock.store.refused_keys.clear();
  lock.store.busy_keys.clear();
  lock.store.chain_refused = false;
}

void push_store_connection_ended() {
  PushStoreLock lock;
  lock.store.live = false;
  for (auto& [k, d] : lock.store.docs) d.doc.reset();
  lock.store.chain_books.clear();
}

void push_store_clear_member() {
  PushStoreLock lock;
  lock.store.docs.clear();
  lock.store.refused_keys.clear();
  lock.store.chain_books.clear();
}

void push_store_subscribe(std::string id, std::string key) {
  PushStoreLock lock;
  lock.store.subscriptions[std::move(id)] = std::move(key);
}

void push_store_refused(std::string_view key) {
  PushStoreLock lock;
  const std::string k(key);
  lock.store.docs.erase(k);
  lock.store.chain_books.erase(k);
  lock.store.refused_keys.insert(k);
}

PushChange push_store_apply_document(const PushHeader& h, SharedJson doc, uint64_t size, int64_t) {
  PushStoreLock lock;
  PushStore& s = lock.store;
  if (!push_store_detail::subscribed(s, h)) return PushChange::none;
  s.pushes_received += 1;
  s.bytes_received += size;
  if (push_store_detail::is_chainbook_key(h.key)) return PushChange::none;
  PushedDoc& d = live::push_doc_entry(s.docs, h.key);
  d.doc = std::move(doc);
  d.small = size <= 65'536;
  d.v = h.v;
  d.checked_ms = h.t;
  d.error.reset();
  return PushChange::changed;
}

PushChange push_store_apply_same(const PushHeader& h, const std::vector<int64_t>& checked,
                                 uint64_t size, int64_t now_mono_ms) {
  PushStoreLock lock;
  PushStore& s = lock.store;
  if (!push_store_detail::subscribed(s, h)) return PushChange::none;
  s.pushes_received += 1;
  s.bytes_received += size;
  if (push_store_detail::is_chainbook_key(h.key)) {
    auto b = s.chain_books.find(h.key);
    if (b == s.chain_books.end()) return PushChange::none;
    PushChainBook& book = b->second;
    book.checked_ms = std::max(book.checked_ms, h.t);
    if (!checked.empty() && checked.size() == book.expiries.size()) {
      for (size_t i = 0; i < checked.size(); ++i) {
        auto e = book.by_expiry.find(book.expiries[i]);
        if (e == book.by_expiry.end()) continue;
        int64_t t = checked[i];
        if (book.checked_ms > 0) t = std::min(t, book.checked_ms);
        e->second.checked_ms = std::max(e->second.checked_ms, t);
      }
    }
    return PushChange::none;
  }
  PushedDoc& d = live::push_doc_entry(s.docs, h.key);
  d.checked_ms = std::max(d.checked_ms, h.t);
  if (d.doc && d.small && (!d.bumped_at_ms || now_mono_ms - *d.bumped_at_ms >= 10'000)) {
    d.bumped_at_ms = now_mono_ms;
    d.generation += 1;
    return PushChange::changed;
  }
  return PushChange::none;
}

PushChange push_store_apply_error(const PushHeader& h, std::string_view text, int64_t status,
                                  uint64_t size) {
  PushStoreLock lock;
  PushStore& s = lock.store;
  if (!push_store_detail::subscribed(s, h)) return PushChange::none;
  s.pushes_received += 1;
  s.bytes_received += size;
  if (push_store_detail::is_chainbook_key(h.key)) s.chain_books.erase(h.key);
  const bool fresh = !s.docs.contains(h.key);
  PushedDoc& d = live::push_doc_entry(s.docs, h.key);
  const bool was_good = fresh || !d.error;
  const int64_t st = status < 0 ? 0 : status > 999 ? 999 : status;
  d.error = std::string(text) + " " + std::to_string(st);
  d.doc.reset();
  return was_good ? PushChange::changed : PushChange::none;
}

void push_store_put_chain_book(std::string key, PushChainBook book) {
  PushStoreLock lock;
  lock.store.chain_books[std::move(key)] = std::move(book);
}

}  // namespace kova
