#include "core/levels/futures_chain.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/greeks/option_pricing.h"
#include "core/levels/level_format.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace {

std::string chain_upper_trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r'))) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || (t.back() >= '\t' && t.back() <= '\r'))) t.remove_suffix(1);
  std::string out(t);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return out;
}

// A non-empty text, or a number's decimal text.
std::optional<std::string> chain_text(const boost::json::value* v) {
  if (!v) return std::nullopt;
  if (v->is_string()) {
    if (v->get_string().empty()) return std::nullopt;
    return std::string(v->get_string());
  }
  if (v->is_int64()) return std::to_string(v->get_int64());
  if (v->is_uint64()) return std::to_string(v->get_uint64());
  if (v->is_double()) return format_shortest(v->get_double());
  return std::nullopt;
}

std::string chain_cut10(std::string s) {
  if (s.size() > 10) {
    size_t n = 10;
    while (n > 0 && !is_char_boundary(s, n)) --n;
    s.resize(n);
  }
  return s;
}

const boost::json::value* chain_get(const boost::json::object* o, std::string_view key) {
  return o ? o->if_contains(key) : nullptr;
}

}  // namespace

double chain_doc_number(const boost::json::value* v) {
  if (!v) return 0;
  double x = 0;
  if (v->is_double()) {
    x = v->get_double();
  } else if (v->is_int64()) {
    x = static_cast<double>(v->get_int64());
  } else if (v->is_uint64()) {
    x = static_cast<double>(v->get_uint64());
  } else if (v->is_bool()) {
    x = v->get_bool() ? 1 : 0;
  } else if (v->is_string()) {
    const boost::json::string& s = v->get_string();
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, x);
    if (r.ec != std::errc() || r.ptr != e) x = 0;
  }
  return std::isfinite(x) ? x : 0;
}

std::optional<FuturesChainDoc> parse_futures_chain_doc(const boost::json::value& doc, int64_t today) {
  const boost::json::object* o = doc.if_object();
  if (!o) return std::nullopt;
  const boost::json::value* expiry = o->if_contains("expiry");
  if (!expiry || !expiry->is_string()) return std::nullopt;
  const std::string_view et(expiry->get_string().data(), expiry->get_string().size());
  if (et.size() < 10 || !is_char_boundary(et, 10)) return std::nullopt;
  const auto day = parse_date_epoch_day(et.substr(0, 10));
  if (!day) return std::nullopt;
  FuturesChainDoc out;
  out.expiry = *day;
  const boost::json::value* ok = o->if_contains("ok");
  if (ok && (ok->is_null() || (ok->is_bool() && !ok->get_bool()))) {
    out.ok = false;
    return out;
  }
  if (const double m = chain_doc_number(o->if_contains("multiplier")); m != 0) out.multiplier = m;
  if (const boost::json::value* st = o->if_contains("stale"); st && !st->is_null())
    out.stale = st->is_bool() ? st->get_bool() : true;
  const int64_t days = out.expiry - today;
  const double years = days >= 1 ? days / 365.0 : 0.5 / 365.0;
  const boost::json::value* rows = o->if_contains("rows");
  if (!rows || !rows->is_array() || rows->get_array().empty()) return out;
  out.rows.reserve(rows->get_array().size());
  for (const boost::json::value& element : rows->get_array()) {
    const boost::json::object* e = element.if_object();
    const boost::json::value* uv = chain_get(e, "underlying");
    const boost::json::object* u = uv ? uv->if_object() : nullptr;
    std::optional<std::string> symbol = u ? chain_text(u->if_contains("symbol")) : std::nullopt;
    if (symbol && u) {
      const double settle = chain_doc_number(u->if_contains("settle"));
      if (settle > 0 && std::none_of(out.underlyings.begin(), out.underlyings.end(),
                                     [&](const ChainUnderlying& c) { return c.symbol == *symbol; })) {
        ChainUnderlying cu{*symbol, settle, std::nullopt};
        if (auto sd = chain_text(chain_get(e, "settle_date"))) cu.settle_date = chain_cut10(std::move(*sd));
        out.underlyings.push_back(std::move(cu));
      }
    }
    auto git = std::find_if(out.groups.begin(), out.groups.end(),
                            [&](const UnderlyingGroup& g) { return g.symbol == symbol; });
    if (git == out.groups.end()) {
      out.groups.push_back(UnderlyingGroup{symbol, {}, {}, 0, std::nullopt, {}});
      git = out.groups.end() - 1;
    }
    UnderlyingGroup& group = *git;
    group.rows_named += 1;
    if (!u) continue;
    const double last = chain_doc_number(u->if_contains("last"));
    double f = last;
    if (last < 0) continue;
    if (last == 0) f = (chain_doc_number(u->if_contains("bid")) + chain_doc_number(u->if_contains("ask"))) / 2;
    if (!(f > 0)) continue;
    const double k = chain_doc_number(chain_get(e, "strike"));
    std::string right;
    if (auto r = chain_text(chain_get(e, "right"))) {
      char c = (*r)[0];
      right.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    }
    const double bid = chain_doc_number(chain_get(e, "bid"));
    const double ask = chain_doc_number(chain_get(e, "ask"));
    double p = 0;
    if (bid > 0 && ask > 0) {
      p = (bid + ask) / 2;
    } else {
      p = chain_doc_number(chain_get(e, "mid"));
      if (p == 0) p = chain_doc_number(chain_get(e, "settle"));
    }
    std::optional<double> sigma;
    if (p > 0) sigma = black76_implied_vol(p, f, k, years, right);
    const double volume = chain_doc_number(chain_get(e, "volume"));
    if (volume > 0) {
      if (auto sd = chain_text(chain_get(e, "settle_date"))) group.settle_date_counts[chain_cut10(std::move(*sd))] += 1;
    }
    if (auto ts = chain_text(chain_get(e, "ts")); ts && (!group.latest_ts || *ts > *group.latest_ts))
      group.latest_ts = std::move(*ts);
    group.row_indices.push_back(out.rows.size());
    group.prices.push_back(f);
    double gamma = 0;
    if (sigma && *sigma > 0 && years > 0 && k > 0) {
      const double s = *sigma * std::sqrt(years);
      const double d1 = (std::log(f / k) + s * s / 2) / s;
      gamma = std::exp(-d1 * d1 / 2) / (f * 2.5066282746310002 * s);
    }
    out.rows.push_back(ChainOptionRow{std::move(right), k, out.expiry, gamma,
                                      chain_doc_number(chain_get(e, "oi")), volume});
  }
  return out;
}

std::span<const FuturesOptionRoot> futures_option_roots() {
  static constexpr std::array<FuturesOptionRoot, 16> kRoots{{
      {"GC", "OG", 100},     {"SI", "SO", 5000},      {"HG", "HXE", 25000},   {"CL", "LO", 1000},
      {"NG", "ON", 10000},   {"ES", "ES", 50},        {"NQ", "NQ", 20},       {"YM", "OYM", 5},
      {"RTY", "RTO", 50},    {"ZN", "OZN", 1000},     {"6E", "EUU", 125000},  {"6B", "GBU", 62500},
      {"6A", "ADU", 100000}, {"6J", "JPU", 12500000}, {"6C", "CAU", 100000},  {"6S", "CHU", 125000},
  }};
  return kRoots;
}

std::optional<std::string> futures_root_of(std::string_view text) {
  const std::string t = chain_upper_trim(text);
  for (const FuturesOptionRoot& r : futures_option_roots())
    if (t == r.futures_root || t == r.options_root) return std::string(r.futures_root);
  return std::nullopt;
}

bool is_contract_of_root(std::string_view symbol_text, std::string_view root_text) {
  const std::string symbol = chain_upper_trim(symbol_text);
  const std::string root = chain_upper_trim(root_text);
  if (symbol.empty() || !symbol.starts_with(root)) return false;
  const std::string_view rest = std::string_view(symbol).substr(root.size());
  if (rest.size() < 2 || rest.size() > 3) return false;
  if (std::string_view("FGHJKMNQUVXZ").find(rest[0]) == std::string_view::npos) return false;
  for (char c : rest.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

MergedFuturesChain merge_futures_chain(std::string_view root_text, std::span<const FuturesChainDoc* const> docs,
                                       int64_t today) {
  const std::optional<std::string> resolved = futures_root_of(root_text);
  const std::string root = resolved ? *resolved : chain_upper_trim(root_text);
  std::vector<const FuturesChainDoc*> kept;
  for (const FuturesChainDoc* d : docs)
    if (d && d->expiry - today >= 0 && d->expiry - today <= 45) kept.push_back(d);
  std::stable_sort(kept.begin(), kept.end(),
                   [](const FuturesChainDoc* a, const FuturesChainDoc* b) { return a->expiry < b->expiry; });

  struct Candidate {
    std::string symbol;
    size_t count = 0;
    double price = 0;
    size_t first_index = 0;
  };
  MergedFuturesChain out;
  std::optional<double> multiplier;
  std::vector<Candidate> candidates;
  std::map<std::string, uint64_t> others, settle_dates;
  for (const FuturesChainDoc* d : kept) {
    out.expiries.push_back(day_text(d->expiry));
    if (!d->ok) continue;
    bool names_others = false;
    for (const UnderlyingGroup& g : d->groups) {
      if (g.symbol && !is_contract_of_root(*g.symbol, root)) {
        others[*g.symbol] += g.rows_named;
        names_others = true;
      }
    }
    if (!multiplier) {
      if (resolved && names_others) {
        for (const FuturesOptionRoot& r : futures_option_roots())
          if (r.futures_root == root) multiplier = r.multiplier;
      } else {
        multiplier = d->multiplier;
      }
    }
    if (d->stale) out.stale = true;
    std::vector<uint8_t> keep(d->rows.size(), 0);
    const bool had_candidate = !candidates.empty();
    for (const UnderlyingGroup& g : d->groups) {
      if (g.symbol && !is_contract_of_root(*g.symbol, root)) continue;
      for (size_t i : g.row_indices)
        if (i < keep.size()) keep[i] = 1;
      if (g.symbol && !had_candidate && !g.prices.empty() && !g.row_indices.empty())
        candidates.push_back(Candidate{*g.symbol, g.row_indices.size(), g.prices.front(), g.row_indices.front()});
      if (g.latest_ts && (!out.latest_ts || *g.latest_ts > *out.latest_ts)) out.latest_ts = g.latest_ts;
      for (const auto& [date, n] : g.settle_date_counts) settle_dates[date] += n;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.first_index < b.first_index; });
    for (size_t i = 0; i < d->rows.size(); ++i)
      if (keep[i]) out.rows.push_back(d->rows[i]);
  }
  out.multiplier = multiplier.value_or(1.0);
  if (!settle_dates.empty()) out.latest_settle_date = settle_dates.rbegin()->first;
  for (const auto& [symbol, n] : others) {
    out.other_contracts.push_back(symbol);
    out.other_rows += n;
  }
  const Candidate* front = nullptr;
  for (const Candidate& c : candidates)
    if (!front || c.count > front->count) front = &c;
  if (front) {
    out.front = front->symbol;
    out.spot = front->price;
    for (const FuturesChainDoc* d : kept) {
      if (!d->ok) continue;
      auto u = std::find_if(d->underlyings.begin(), d->underlyings.end(),
                            [&](const ChainUnderlying& x) { return x.symbol == front->symbol; });
      if (u == d->underlyings.end()) continue;
      out.settle = u->settle;
      out.settle_date = u->settle_date;
      break;
    }
  } else {
    std::optional<std::string> detail;
    if (!out.rows.empty()) {
      detail = fmt::format("no {} contract is named under the chain.", root);
    } else if (out.other_rows > 0) {
      std::string list;
      for (const std::string& s : out.other_contracts) list += (list.empty() ? "" : ", ") + s;
      detail = fmt::format("the {} chain names only other products' futures ({}).", root, list);
    }
    if (detail) out.mismatch_note = fmt::format("Contract mismatch: {} The {} levels shown are the platform's.", *detail, root);
  }
  return out;
}

}  // namespace kova
