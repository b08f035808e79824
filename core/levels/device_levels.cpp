#include "core/levels/device_levels.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/chain/chain_store.h"
#include "core/chain/timestamp_text.h"
#include "core/family/families.h"
#include "core/levels/futures_group.h"
#include "core/levels/level_format.h"
#include "core/levels/level_groups.h"
#include "core/levels/platform_levels.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace {

constexpr int64_t kDayMs = 86'400'000;

int64_t dl_floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string dl_upper(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return out;
}

// The ticker a member is priced as, and the factor on that price.
std::pair<std::string_view, double> dl_priced_as(std::string_view ticker) {
  if (ticker == "XSP") return {"SPX", 0.1};
  if (ticker == "SPXW") return {"SPX", 1};
  if (ticker == "NDXP") return {"NDX", 1};
  if (ticker == "RUTW") return {"RUT", 1};
  return {ticker, 1};
}

DeviceLevelsAnswer dl_text(std::string_view t) { return tl::unexpected(std::string(t)); }

}  // namespace

// ---- paths ----

bool device_levels_root_ok(std::string_view root) {
  for (const FuturesOptionRoot& r : futures_option_roots())
    if (root == r.futures_root) return true;
  for (std::string_view index : {"SPX", "NDX", "RUT", "GC", "SI", "CL", "YM"})
    if (root == index) return true;
  return false;
}

bool device_levels_symbol_ok(std::string_view symbol) {
  if (symbol.size() > 12) return false;
  return std::all_of(symbol.begin(), symbol.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '^';
  });
}

std::optional<std::string_view> query_value(std::string_view query, std::string_view key) {
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=')
      return pair.substr(key.size() + 1);
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::optional<LocalLevelsRequest> parse_local_levels_path(std::string_view path) {
  constexpr std::string_view kPrefix = "local:levels/";
  if (!path.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = path.substr(kPrefix.size());
  const size_t q = rest.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  const std::string_view kind = rest.substr(0, q);
  if (kind != "futures" && kind != "consolidated") return std::nullopt;
  const std::string_view query = rest.substr(q + 1);
  for (char c : query)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '?' || c == '#') return std::nullopt;
  const auto symbol = query_value(query, "symbol");
  const auto root = query_value(query, "root");
  if (!symbol || !root || !device_levels_symbol_ok(*symbol) || !device_levels_root_ok(*root)) return std::nullopt;
  LocalLevelsRequest r;
  r.symbol = std::string(*symbol);
  r.root = std::string(*root);
  if (const auto dte = query_value(query, "dte")) {
    if (dte->find('=') != std::string_view::npos) return std::nullopt;
    r.dte = std::string(*dte);
  }
  r.consolidated = kind == "consolidated";
  return r;
}

std::string local_levels_path(bool consolidated, std::string_view symbol, std::string_view root,
                              std::string_view set) {
  return fmt::format("local:levels/{}?symbol={}&root={}&dte={}", consolidated ? "consolidated" : "futures", symbol,
                     root, set);
}

std::string chain_expiry_path(std::string_view root, int64_t day) {
  return fmt::format("push:/chain?root={}&expiry={}", root, day_text(day));
}
std::string expiries_path(std::string_view root) { return fmt::format("/expiries?root={}", root); }
std::string chainbook_path(std::string_view root) { return fmt::format("push:/chainbook?root={}&max_dte=45", root); }
std::string familybook_path(std::string_view family) {
  return fmt::format("push:/familybook?family={}&max_dte=45", family);
}

// ---- input documents ----

DeviceLevels::DeviceLevels(DeviceLevelsSources sources)
    : s_(std::move(sources)), store_(s_.store ? s_.store : std::make_shared<DeviceLevelsStore>()) {}

std::vector<int64_t> DeviceLevels::futures_option_expiries(std::string_view root) const {
  if (!device_levels_root_ok(root)) return {};
  const int64_t today = dl_floor_div(now(), kDayMs);
  std::vector<int64_t> days;
  if (refused()) {
    const PushedJson doc = s_.doc_get ? s_.doc_get(expiries_path(root)) : nullptr;
    const boost::json::object* o = doc ? doc->if_object() : nullptr;
    const boost::json::value* list = o ? o->if_contains("expiries") : nullptr;
    if (list && list->is_array()) {
      for (const boost::json::value& e : list->get_array()) {
        const boost::json::object* eo = e.if_object();
        const boost::json::value* t = eo ? eo->if_contains("expiry") : nullptr;
        if (!t || !t->is_string()) continue;
        const std::string_view text(t->get_string().data(), t->get_string().size());
        if (text.size() < 10 || !is_char_boundary(text, 10)) continue;
        if (const auto d = parse_date_epoch_day(text.substr(0, 10))) days.push_back(*d);
      }
    }
  } else if (s_.live_sub_keys) {
    if (const auto keys = s_.live_sub_keys(root)) {
      for (const std::string& k : *keys)
        if (const auto d = parse_date_epoch_day(k)) days.push_back(*d);
    }
  }
  // A day before today is past: a "0dte" set must never pick it.
  std::erase_if(days, [&](int64_t d) { return d - today > 45 || d < today; });
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

std::vector<std::string> DeviceLevels::device_levels_expiry_paths(std::string_view root, std::string_view set) const {
  const std::vector<int64_t> days = futures_option_expiries(root);
  const int64_t today = dl_floor_div(now(), kDayMs);
  std::vector<int64_t> chosen;
  if (set == "weekly") {
    for (int64_t d : days)
      if (d - today <= 7) chosen.push_back(d);
  } else if (set == "0dte") {
    for (int64_t d : days)
      if (d - today < 6) {
        chosen.push_back(d);
        break;
      }
  } else {
    chosen = days;
  }
  std::vector<std::string> out;
  out.reserve(chosen.size());
  for (int64_t d : chosen) out.push_back(chain_expiry_path(root, d));
  return out;
}

std::shared_ptr<const FamilyBookSet> DeviceLevels::read_family_book_set(std::string_view family) {
  const std::string path = familybook_path(family);
  const uint64_t stamp = s_.doc_version ? s_.doc_version(path) : 0;
  std::lock_guard lock(book_mu_);
  if (auto it = book_cache_.find(std::string(family));
      it != book_cache_.end() && it->second.first == stamp && s_.doc_exists && s_.doc_exists(path))
    return it->second.second;
  const PushedJson doc = s_.doc_get ? s_.doc_get(path) : nullptr;
  const boost::json::object* o = doc ? doc->if_object() : nullptr;
  if (!o) return nullptr;
  const boost::json::value* ok = o->if_contains("ok");
  const boost::json::value* members = o->if_contains("members");
  if (!ok || !ok->is_bool() || !ok->get_bool() || !members || !members->is_array()) return nullptr;
  auto set = std::make_shared<FamilyBookSet>();
  set->members.reserve(members->get_array().size());
  for (const boost::json::value& m : members->get_array()) {
    auto book = parse_family_book(m);
    if (!book) return nullptr;
    set->members.push_back(std::move(*book));
  }
  if (const boost::json::value* f = o->if_contains("family"); f && f->is_string()) set->family = std::string(f->get_string());
  if (const boost::json::value* v = o->if_contains("max_dte")) {
    if (v->is_int64()) set->max_dte = v->get_int64();
    else if (v->is_uint64() && v->get_uint64() <= static_cast<uint64_t>(INT64_MAX)) set->max_dte = static_cast<int64_t>(v->get_uint64());
  }
  if (const boost::json::value* v = o->if_contains("t")) {
    if (v->is_int64()) set->t = v->get_int64();
    else if (v->is_uint64() && v->get_uint64() <= static_cast<uint64_t>(INT64_MAX)) set->t = static_cast<int64_t>(v->get_uint64());
  }
  std::shared_ptr<const FamilyBookSet> shared = std::move(set);
  book_cache_[std::string(family)] = {stamp, shared};
  return shared;
}

std::vector<std::pair<int64_t, bool>> DeviceLevels::push_input_as_of(const std::vector<std::string>& paths) const {
  std::vector<std::pair<int64_t, bool>> out;
  for (const std::string& path : paths) {
    const auto received = s_.doc_received ? s_.doc_received(path) : std::nullopt;
    if (!received) continue;
    int64_t v = *received;
    const PushedJson doc = s_.doc_get ? s_.doc_get(path) : nullptr;
    if (!doc) continue;
    bool quoted = true;
    if (const boost::json::object* o = doc->if_object()) {
      if (const boost::json::value* q = o->if_contains("quoted"); q && q->is_bool()) quoted = q->get_bool();
      if (const boost::json::value* ts = o->if_contains("last_ts"); ts && ts->is_string()) {
        if (const auto t = timestamp_text_ms(std::string_view(ts->get_string().data(), ts->get_string().size())))
          v = std::min(v, *t);
      }
    }
    int64_t as_of = v;
    if (const auto f = s_.doc_refreshed ? s_.doc_refreshed(path) : std::nullopt; f && *f > 0 && *f >= v) as_of = *f;
    out.emplace_back(as_of, quoted);
  }
  return out;
}

std::optional<SpotQuote> DeviceLevels::device_levels_spot(std::string_view ticker) const {
  const auto [priced, factor] = dl_priced_as(ticker);
  const auto q = s_.quote ? s_.quote(priced) : std::nullopt;
  if (!q || !(q->price > 0)) return std::nullopt;
  SpotQuote out;
  out.price = q->price * factor;
  out.time_ms = q->time_ms;
  const int64_t own_age = std::max<int64_t>(0, now() - q->time_ms);
  const bool live = q->state == 0 ||
                    (q->state == 1 && !q->flag && q->stream_age_ms > 2000 && q->stream_age_ms >= own_age - 2000);
  if (live) return out;
  out.close_date = q->date ? *q->date : day_text(ny_day_from_ms(q->time_ms));
  out.label = "close";
  return out;
}

std::shared_ptr<const FuturesChainDoc> DeviceLevels::read_futures_chain_doc(std::string_view path, int64_t today) {
  const uint64_t stamp = s_.doc_version ? s_.doc_version(path) : 0;
  std::lock_guard lock(chain_mu_);
  if (auto it = chain_cache_.find(std::string(path));
      it != chain_cache_.end() && it->second.stamp == stamp && it->second.day == today)
    return it->second.doc;
  const PushedJson doc = s_.doc_get ? s_.doc_get(path) : nullptr;
  if (!doc) return nullptr;
  auto parsed = parse_futures_chain_doc(*doc, today);
  if (!parsed) return nullptr;
  std::erase_if(chain_cache_, [&](const auto& kv) { return !s_.doc_exists || !s_.doc_exists(kv.first); });
  auto shared = std::make_shared<const FuturesChainDoc>(std::move(*parsed));
  chain_cache_[std::string(path)] = ChainCacheEntry{stamp, today, shared};
  return shared;
}

// ---- requests, wants and readiness ----

std::vector<LevelsReadRequest> DeviceLevels::device_levels_read_list(bool consolidated, std::string_view symbol,
                                                                     std::string_view root, std::string_view set) {
  if (!device_levels_root_ok(root) || !device_levels_symbol_ok(symbol)) return {};
  std::string_view inputs_set = set;
  if (consolidated && !futures_only_root(symbol)) inputs_set = "all";
  std::vector<LevelsReadRequest> out;
  if (refused()) {
    for (std::string& p : device_levels_expiry_paths(root, inputs_set)) out.push_back({std::move(p), 3});
  } else {
    out.push_back({chainbook_path(root), 3});
  }
  if (consolidated && !futures_only_root(symbol)) {
    if (const auto group = futures_group_for_symbol(symbol)) {
      want_level_group_symbol(*store_, group->index_root);
      out.push_back({familybook_path(group->index_root), 3});
    }
  }
  out.push_back({local_levels_path(consolidated, symbol, root, set), 2});
  return out;
}

bool DeviceLevels::device_levels_enabled() const {
  if (!s_.switch_on || !s_.switch_on()) return false;
  if (s_.replay_running && s_.replay_running()) return false;
  if (s_.live_stream_recent && s_.live_stream_recent()) return false;
  return true;
}

DeviceLevelsSelection DeviceLevels::selection() {
  return device_levels_selection(*store_);
}

bool DeviceLevels::root_selected(std::string_view root) {
  return device_levels_wanted(*store_, root);
}

bool DeviceLevels::device_levels_inputs_ready(std::string_view root, std::string_view set) const {
  const std::vector<std::string> paths = device_levels_expiry_paths(root, set);
  if (paths.empty() || !s_.doc_exists) return false;
  return std::all_of(paths.begin(), paths.end(), [&](const std::string& p) { return s_.doc_exists(p); });
}

bool DeviceLevels::family_request(const LocalLevelsRequest& r) const {
  return r.consolidated && !futures_only_root(r.symbol) && futures_group_for_symbol(r.symbol).has_value();
}

bool DeviceLevels::device_levels_ready(const LocalLevelsRequest& request) {
  const auto group = futures_group_for_symbol(request.symbol);
  if (!group || !device_levels_inputs_ready(request.root, "all")) return false;
  const auto book = read_family_book_set(group->index_root);
  if (!book) return false;
  for (std::string_view alias : group->aliases) {
    const bool held = std::any_of(book->members.begin(), book->members.end(),
                                  [&](const FamilyBook& b) { return b.root == alias; });
    if (!held || !device_levels_spot(alias)) return false;
  }
  return true;
}

std::pair<bool, int64_t> DeviceLevels::local_levels_path_state(std::string_view path) {
  const auto r = parse_local_levels_path(path);
  if (!r) return {false, 0};
  const bool family = family_request(*r);
  std::string_view inputs_set = r->dte;
  if (family) {
    if (!device_levels_ready(*r)) return {false, 0};
    inputs_set = "all";
  } else if (!device_levels_inputs_ready(r->root, r->dte)) {
    return {false, 0};
  }
  const auto pairs = push_input_as_of(device_levels_expiry_paths(r->root, inputs_set));
  if (pairs.empty()) return {false, 0};
  std::optional<int64_t> quoted, any;
  for (const auto& [t, q] : pairs) {
    any = any ? std::min(*any, t) : t;
    if (q) quoted = quoted ? std::min(*quoted, t) : t;
  }
  int64_t as_of = quoted ? *quoted : *any;
  if (family) {
    const auto group = futures_group_for_symbol(r->symbol);
    for (std::string_view alias : group->aliases) {
      const auto spot = device_levels_spot(alias);
      if (!spot) return {false, 0};
      if (!spot->label && spot->time_ms < as_of) as_of = spot->time_ms;
    }
  }
  return {true, as_of};
}

uint64_t DeviceLevels::local_levels_inputs_revision(std::string_view path) const {
  const auto r = parse_local_levels_path(path);
  if (!r || !s_.doc_version) return 0;
  const uint64_t base = s_.doc_version(refused() ? expiries_path(r->root) : chainbook_path(r->root));
  uint64_t g = 0;
  std::string_view inputs_set = r->dte;
  if (family_request(*r)) {
    g = s_.doc_version(familybook_path(futures_group_for_symbol(r->symbol)->index_root));
    inputs_set = "all";
  }
  uint64_t h = base ^ std::rotl(g, 7);
  for (const std::string& p : device_levels_expiry_paths(r->root, inputs_set)) h = (h * 1'000'003ULL) ^ s_.doc_version(p);
  return h;
}

DeviceLevelsReads DeviceLevels::device_levels_for_pane(bool consolidated, std::string_view pane_symbol,
                                                       std::string_view root, std::string_view set,
                                                       const std::function<bool(std::string_view)>& ready_answer) {
  DeviceLevelsReads out;
  if (!device_levels_enabled()) return out;
  const std::string_view normal = expiry_set_all_text(set);
  want_device_levels(*store_, root, normal);
  if (!root_selected(root)) return out;
  const std::string symbol = family_of_ticker(pane_symbol).ticker;
  out.reads = device_levels_read_list(consolidated, symbol, root, normal);
  if (out.reads.empty()) return out;
  out.interval = out.reads.back().interval_secs;
  const std::string& path = out.reads.back().path;
  if (device_levels_inputs_ready(root, normal) && ready_answer && ready_answer(path)) out.ready_path = path;
  return out;
}

// ---- the answer ----

std::shared_ptr<const LiveIvMap> DeviceLevels::live_iv_map(std::string_view alias) {
  if (alias == "XSP" || !s_.chains) return nullptr;
  const std::string ticker = canonical_ticker(dl_priced_as(alias).first);
  ChainStore& store = *s_.chains;
  std::optional<uint64_t> revision;
  {
    std::lock_guard lock(store.mu);
    if (auto it = store.entries.find(ticker); it != store.entries.end() && !it->second.contracts.empty())
      revision = it->second.revision;
  }
  if (!revision) return nullptr;
  {
    std::lock_guard lock(iv_mu_);
    if (auto it = iv_maps_.find(ticker); it != iv_maps_.end() && it->second.revision == *revision) return it->second.map;
  }
  auto map = std::make_shared<LiveIvMap>();
  uint64_t built_revision = 0;
  {
    std::lock_guard lock(store.mu);
    auto it = store.entries.find(ticker);
    if (it == store.entries.end()) return nullptr;
    built_revision = it->second.revision;
    for (const auto& [key, c] : it->second.contracts) {
      if (c.live_iv_kind == 2 || !std::isfinite(c.live_iv) || !(c.live_iv > 0)) continue;
      (*map)[LiveIvKey{static_cast<int64_t>(key >> 33), static_cast<int64_t>(key & 0xFFFF'FFFFULL),
                       ((key >> 32) & 1) != 0}] = c.live_iv;
    }
  }
  std::shared_ptr<const LiveIvMap> shared = std::move(map);
  std::lock_guard lock(iv_mu_);
  iv_maps_[ticker] = IvEntry{built_revision, shared};
  return shared;
}

DeviceLevelsAnswer DeviceLevels::answer_device_levels(std::string_view path) {
  const uint64_t revision = local_levels_inputs_revision(path);
  const int64_t mono = s_.monotonic_ms ? s_.monotonic_ms() : 0;
  {
    std::lock_guard lock(answer_mu_);
    if (auto it = answers_.find(std::string(path)); it != answers_.end() && it->second.revision == revision) {
      const int64_t elapsed = std::max<int64_t>(0, mono - it->second.stored_at);
      if (elapsed < 1500) return it->second.answer;
    }
  }
  DeviceLevelsAnswer answer = compute(path);
  std::lock_guard lock(answer_mu_);
  std::erase_if(answers_, [&](const auto& kv) { return mono - kv.second.stored_at >= 30'000; });
  answers_[std::string(path)] = AnswerEntry{mono, revision, answer};
  return answer;
}

DeviceLevelsAnswer DeviceLevels::compute(std::string_view path) {
  const auto r = parse_local_levels_path(path);
  if (!r) return dl_text(kNotDeviceLevelsPath);
  const bool family = family_request(*r);
  const std::string_view inputs_set = family ? std::string_view("all") : std::string_view(r->dte);
  const std::vector<std::string> paths = device_levels_expiry_paths(r->root, inputs_set);
  if (paths.empty()) return dl_text(kWaitingExpiriesList);
  const int64_t today = dl_floor_div(now(), kDayMs);
  std::vector<std::shared_ptr<const FuturesChainDoc>> docs;
  for (const std::string& p : paths) {
    std::shared_ptr<const FuturesChainDoc> doc;
    if (s_.doc_exists && s_.doc_exists(p)) doc = read_futures_chain_doc(p, today);
    if (!doc) return dl_text(kWaitingEveryExpiry);
    docs.push_back(std::move(doc));
  }
  std::vector<const FuturesChainDoc*> doc_ptrs;
  for (const auto& d : docs) doc_ptrs.push_back(d.get());
  const MergedFuturesChain chain = merge_futures_chain(r->root, doc_ptrs, today);
  const int64_t now_ms = now();
  const auto shared_or_text = [](LevelsResult res) -> DeviceLevelsAnswer {
    if (!res) return tl::unexpected(std::move(res.error().text));
    return std::make_shared<const LevelsAnswer>(std::move(*res));
  };

  if (r->consolidated && !family) return shared_or_text(consolidate_futures_only(r->symbol, chain, r->dte, now_ms));

  if (family) {
    const auto group = futures_group_for_symbol(r->symbol);
    if (!group) return dl_text(kNotMixedFamily);
    const auto book = read_family_book_set(group->index_root);
    if (!book) return dl_text(kWaitingFamilyBooks);
    std::vector<ConsolidationInput> inputs;
    for (std::string_view alias : group->aliases) {
      auto member = std::find_if(book->members.begin(), book->members.end(),
                                 [&](const FamilyBook& b) { return b.root == alias; });
      if (member == book->members.end()) return dl_text(fmt::format("Waiting for the {} options book…", alias));
      const auto spot = device_levels_spot(alias);
      if (!spot) return dl_text(fmt::format("Waiting for a price of {}…", alias));
      const auto iv = live_iv_map(alias);
      inputs.push_back(input_from_family_book(*member, spot->price, spot->label, spot->close_date, spot->time_ms,
                                              now_ms, iv.get()));
    }
    if (chain.mismatch_note) return dl_text(*chain.mismatch_note);
    inputs.push_back(input_from_futures_chain(group->futures_root, chain));
    LevelsResult res = consolidate_family_group(*group, inputs, r->dte, now_ms);
    if (res) {
      std::optional<ZeroGammaEntry> memory;
      {
        std::lock_guard lock(zero_mu_);
        const std::string key = dl_upper(r->symbol) + "|" + std::string(expiry_set_all_text(r->dte));
        if (auto it = zero_gamma_.find(key); it != zero_gamma_.end()) memory = it->second;
      }
      // A remembered zero gamma counts only within the New York day it was read.
      if (memory && ny_day_from_ms(memory->stored_ms) != ny_day_from_ms(now_ms)) memory.reset();
      for (LevelGroup& g : res->groups) {
        g.zero_gamma.reset();
        if (!memory) continue;
        for (const auto& [dte, zero] : memory->groups)
          if (dte == g.dte) {
            g.zero_gamma = zero;
            break;
          }
      }
    }
    return shared_or_text(std::move(res));
  }

  // A futures request.
  if (chain.mismatch_note) return dl_text(*chain.mismatch_note);
  if (chain.rows.empty() || !(chain.spot > 0)) return dl_text(levels_error_text("no_rows"));
  std::vector<LevelGroup> groups = level_groups_by_expiry(chain.rows, chain.spot, chain.multiplier, r->dte, today);
  std::optional<int64_t> stated;
  if (chain.latest_ts) stated = parse_utc_datetime_ms(*chain.latest_ts);
  const int64_t as_of_ms = stated.value_or(now_ms);
  const double age = static_cast<double>(std::max<int64_t>(now_ms - as_of_ms, 0)) / 1000.0;
  if (groups.empty()) return dl_text(kNoLevelsText);
  LevelsAnswer a;
  a.mode = "futures";
  a.source_symbol = r->root;
  a.price_of = chain.front.value_or("");
  a.spot = chain.spot;
  a.contract_size = chain.multiplier;
  a.age_sec = round_to(age, 1);
  a.stale = age > 180 || chain.stale;
  // The as-of text is always the UTC time, whatever zone the chain stated.
  a.as_of = format_utc_datetime(as_of_ms) + "+00:00";
  a.volume_date = chain.latest_settle_date;
  a.walls_rule = "gamma";
  a.groups = std::move(groups);
  return std::make_shared<const LevelsAnswer>(std::move(a));
}

void DeviceLevels::remember_platform_zero_gamma(std::string_view symbol, std::string_view set,
                                                const std::vector<LevelGroup>& groups) {
  ZeroGammaEntry entry;
  entry.stored_ms = now();
  for (const LevelGroup& g : groups) entry.groups.emplace_back(g.dte, g.zero_gamma);
  const std::string key = dl_upper(symbol) + "|" + std::string(expiry_set_all_text(set));
  const int64_t today = ny_day_from_ms(entry.stored_ms);
  std::lock_guard lock(zero_mu_);
  // Entries of earlier New York days are of no use any more.
  std::erase_if(zero_gamma_, [&](const auto& kv) { return ny_day_from_ms(kv.second.stored_ms) != today; });
  zero_gamma_[key] = std::move(entry);
}

std::optional<std::vector<std::pair<std::string, std::optional<double>>>> DeviceLevels::remembered_zero_gamma(
    std::string_view symbol, std::string_view set) {
  const std::string key = dl_upper(symbol) + "|" + std::string(expiry_set_all_text(set));
  const int64_t today = ny_day_from_ms(now());
  std::lock_guard lock(zero_mu_);
  auto it = zero_gamma_.find(key);
  if (it == zero_gamma_.end() || ny_day_from_ms(it->second.stored_ms) != today) return std::nullopt;
  return it->second.groups;
}

}  // namespace kova
