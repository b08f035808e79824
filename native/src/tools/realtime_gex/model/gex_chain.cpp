#include "native/src/tools/realtime_gex/model/gex_chain.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include <boost/json/value.hpp>

#include "core/base/hash.h"
#include "core/json/fields.h"
#include "core/text/query_text.h"
#include "core/text/symbol_text.h"
#include "core/time/gex_dates.h"
#include "core/time/int_math.h"
#include "native/src/tools/realtime_gex/lanes/lane_text.h"

namespace kova::tools::realtime_gex {

namespace gex_chain_detail {

struct StrikeSums {
  double strike = 0;
  double call_oi = 0, put_oi = 0, call_gex = 0, put_gex = 0, gamma_total = 0, net_gex = 0, vol_gamma_total = 0,
         vol_net_gex = 0;
};

// Positive strikes only reach the table, so the bit patterns order as the
// values do.
StrikeSums& sums_at(std::vector<StrikeSums>& table, double strike) {
  const uint64_t bits = strike_bits_of(strike);
  auto it = std::lower_bound(table.begin(), table.end(), bits,
                             [](const StrikeSums& s, uint64_t b) { return strike_bits_of(s.strike) < b; });
  if (it == table.end() || strike_bits_of(it->strike) != bits) it = table.insert(it, StrikeSums{strike});
  return *it;
}

std::string shortest(double x) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

constexpr size_t kMarkerKeys = 200;

// The wall of one side: the largest magnitude on the side of the spot; a
// near tie goes to the strike nearer the spot.
std::optional<double> wall_of(const std::vector<StrikeSums>& table, double spot, bool calls) {
  std::optional<double> best;
  double best_mag = 0;
  for (const StrikeSums& s : table) {
    if (!std::isfinite(s.strike) || !(s.strike > 0)) continue;
    if (calls ? !(s.strike >= spot) : !(s.strike <= spot)) continue;
    const double raw = calls ? s.call_gex : s.put_gex;
    const double mag = std::isfinite(raw) ? std::fabs(raw) : 0;
    if (!(mag > 0)) continue;
    if (!best) {
      best = s.strike;
      best_mag = mag;
      continue;
    }
    const double tolerance = 1e-9 * std::max(mag, best_mag);
    if (std::fabs(mag - best_mag) <= tolerance) {
      if (std::fabs(s.strike - spot) < std::fabs(*best - spot)) {
        best = s.strike;
        best_mag = mag;
      }
    } else if (mag > best_mag) {
      best = s.strike;
      best_mag = mag;
    }
  }
  return best;
}

template <class Score>
double best_strike(const std::vector<StrikeSums>& table, Score score) {
  double best = table.front().strike, best_score = score(table.front());
  for (size_t i = 1; i < table.size(); ++i)
    if (const double v = score(table[i]); v > best_score) {
      best = table[i].strike;
      best_score = v;
    }
  return best;
}

std::optional<std::string> parity_note(std::span<const GexChainRow* const> used, double spot) {
  std::optional<int64_t> earliest;
  for (const GexChainRow* r : used)
    if (r->expiry && (!earliest || *r->expiry < *earliest)) earliest = r->expiry;
  struct Mids {
    std::optional<double> call, put;
  };
  std::unordered_map<uint64_t, std::pair<double, Mids>> by_strike;
  for (const GexChainRow* r : used) {
    if (r->expiry != earliest || !(r->strike > 0) || !(r->mid > 0)) continue;
    auto& [strike, mids] = by_strike[strike_bits_of(r->strike)];
    strike = r->strike;
    (r->is_call ? mids.call : mids.put) = r->mid;
  }
  std::optional<double> pick;
  double pick_gap = 0, call_mid = 0, put_mid = 0;
  for (const auto& [bits, entry] : by_strike) {
    const auto& [strike, mids] = entry;
    if (!mids.call || !mids.put) continue;
    const double gap = std::fabs(*mids.call - *mids.put);
    if (!pick || gap < pick_gap || (gap == pick_gap && strike < *pick)) {
      pick = strike;
      pick_gap = gap;
      call_mid = *mids.call;
      put_mid = *mids.put;
    }
  }
  if (!pick) return std::nullopt;
  const double parity = *pick + call_mid - put_mid;
  if (!(parity > 0)) return std::nullopt;
  const double pct = std::fabs(spot - parity) / parity * 100;
  if (!(pct > 0.3)) return std::nullopt;
  return "chain price " + lane_fixed_text(spot, 2, LanePlus::omit) + " vs parity " +
         lane_fixed_text(parity, 2, LanePlus::omit) + " (" + lane_fixed_text(pct, 2, LanePlus::omit) + "%)";
}

}  // namespace gex_chain_detail

size_t ContractKeyHash::operator()(const ContractKey& k) const {
  SipHasher13 h;
  h.write_u64(static_cast<uint64_t>(k.expiry));
  h.write_u64(strike_bits_of(k.strike));
  h.write_u8(k.is_call ? 1 : 0);
  return static_cast<size_t>(h.finish());
}

size_t ExpiryStrikeHash::operator()(const ExpiryStrike& k) const {
  SipHasher13 h;
  h.write_u64(static_cast<uint64_t>(k.expiry));
  h.write_u64(k.strike_bits);
  return static_cast<size_t>(h.finish());
}

int64_t gex_today(int64_t now_s) {
  return time_math::floor_div(now_s + gex_ny_utc_offset(now_s), int64_t{86'400});
}

bool fold_gex_chain_row(GexChainVolumes& book, const boost::json::value& row) {
  bool changed = false;
  {
    const double strike = json_first_number(row, {"Strike", "strike"});
    if (!(strike > 0)) return false;
    std::string expiry_text = json_field_text(row, "Expiry Date");
    if (expiry_text.empty()) expiry_text = json_field_text(row, "expiry_date");
    const std::optional<int64_t> expiry = parse_chain_date(expiry_text);
    if (!expiry) return false;
    std::string type = json_field_text(row, "Option Type");
    if (type.empty()) type = json_field_text(row, "option_type");
    const bool is_call = !type.empty() && ascii_upper(type.front()) == 'C';
    const double bid = json_first_number(row, {"Bid Volume accumelated", "Bid Volume accumulated"});
    const double ask = json_first_number(row, {"Ask Volume accumelated", "Ask Volume accumulated"});
    const double delta = json_first_number(row, {"Delta accumelated"});
    const ContractKey key{*expiry, strike, is_call};
    const double volume = bid + ask;
    const auto [slot, added] = book.volume_by_contract.try_emplace(key, volume);
    if (added || !(slot->second == volume)) {
      slot->second = volume;
      changed = true;
    }
    const double d = is_call ? delta : -delta;
    auto [held, fresh_delta] = book.delta_by_contract.try_emplace(key, 0.0);
    const double m = fresh_delta ? 0.0 : held->second;
    held->second = d;
    if (m == d) return changed;
    book.net_delta_by_strike[ExpiryStrike{*expiry, strike_bits_of(strike)}] += d - m;
    changed = true;
  }
  return changed;
}

bool fold_gex_chain_rows(GexChainVolumes& book, std::span<const boost::json::value> rows) {
  bool changed = false;
  for (const boost::json::value& row : rows) changed = fold_gex_chain_row(book, row) || changed;
  return changed;
}

std::vector<std::string> gex_chain_roots(std::string_view symbol) {
  while (!symbol.empty() && symbol.front() == '$') symbol.remove_prefix(1);
  symbol = symbol.substr(0, symbol.find(".X"));
  const std::string upper = ascii_upper_text(symbol);
  const std::string primary = upper == "SPX" ? "SPXW" : upper == "NDX" ? "NDXP" : upper == "RUT" ? "RUTW" : upper;
  const std::string alternate = primary == "SPXW"   ? "SPX"
                                : primary == "NDXP" ? "NDX"
                                : primary == "RUTW" ? "RUT"
                                : primary == "VIXW" ? "VIX"
                                                    : primary;
  if (primary == alternate || alternate.empty()) return {primary};
  return {primary, alternate};
}

ReadRequest gex_live_chain_request(std::string_view symbol) {
  std::string path = "live:zqfchain?symbol=";
  bool first = true;
  for (const std::string& root : gex_chain_roots(symbol)) {
    if (!first) path += ',';
    path += percent_encode_query(root);
    first = false;
  }
  return {std::move(path), 60};
}

ReadRequest gex_chain_backup_request(std::string_view symbol) {
  return {"/api/zqf2/accumulated-data?underlyings=" + percent_encode_query(weekly_option_root(symbol)) +
              "&strike_range=200",
          30};
}

ReadRequest gex_stable_chain_read(const ReadParams& params) {
  const std::string_view x = params.params ? params.param("xrange") : std::string_view();
  const std::string_view range = x == "3m"      ? "3m"
                                 : x == "6m"    ? "6m"
                                 : x == "1y"    ? "yearly"
                                 : x == "month" ? "monthly"
                                                : "weekly";
  return {"/api/accumulated-data?source=stable&fields=lite&underlyings=" +
              percent_encode_query(weekly_option_root(params.symbol)) + "&strike_range=30&expiry_range=" +
              std::string(range),
          range == "weekly" ? 60u : 180u};
}

std::shared_ptr<const GexChainVolumes> gex_chain_volumes_lookup(const ViewCtx& ctx) {
  const auto share = [&](const std::string& path) -> std::shared_ptr<const GexChainVolumes> {
    const ModelLookup<GexChainVolumes> found = typed_answer<GexChainVolumes>(ctx, path);
    if (!found.ready()) return nullptr;
    const ReadEntry* e = find_entry(*ctx.cache, ctx.tool_id, path);
    return e && e->model ? e->model->share<GexChainVolumes>() : nullptr;
  };
  if (auto live = share(gex_live_chain_request(ctx.symbol).path); live && !live->volume_by_contract.empty())
    return live;
  return share(gex_chain_backup_request(ctx.symbol).path);
}

std::string gex_marker_key(double lowest_strike, double highest_strike, std::string_view label) {
  return "gexws|" + gex_chain_detail::shortest(lowest_strike) + "|" + gex_chain_detail::shortest(highest_strike) +
         "|" + std::string(label);
}

struct GexMergeMemoEntry {
  std::weak_ptr<const void> rows_owner;
  const void* rows_data = nullptr;
  size_t rows_size = 0;
  std::weak_ptr<const GexChainVolumes> book;
  const void* book_data = nullptr;
  bool all_expiries = false;
  int64_t today = 0;
  std::optional<int64_t> chosen;
  std::optional<GexChainLevels> levels;
};

GexMarkerMemory::GexMarkerMemory() = default;
GexMarkerMemory::~GexMarkerMemory() = default;

size_t GexMarkerMemory::size() const {
  std::lock_guard guard(lock_);
  return pairs_.size();
}

void GexMarkerMemory::clear() {
  std::lock_guard guard(lock_);
  pairs_.clear();
}

std::optional<GexChainLevels> merge_chain_by_strike(GexMarkerMemory& memory, std::span<const GexChainRow> rows,
                                                    const GexChainVolumes* book, bool all_expiries, int64_t today,
                                                    std::optional<int64_t> chosen) {
  namespace d = gex_chain_detail;
  std::vector<int64_t> expiries;
  for (const GexChainRow& r : rows)
    if (r.expiry && *r.expiry >= today) expiries.push_back(*r.expiry);
  if (expiries.empty()) return std::nullopt;
  const int64_t nearest = *std::min_element(expiries.begin(), expiries.end());

  GexChainLevels out;
  std::vector<const GexChainRow*> used;
  if (chosen || !all_expiries) {
    const int64_t e = chosen ? *chosen : nearest;
    if (!chosen && e - today >= 6) return std::nullopt;
    for (const GexChainRow& r : rows)
      if (r.expiry == e) used.push_back(&r);
    out.dte = e - today;
    out.expiry = e;
  } else {
    for (const GexChainRow& r : rows) used.push_back(&r);
  }

  std::optional<double> spot;
  for (size_t i = 0; i < used.size() && i < 10 && !spot; ++i)
    if (used[i]->underlying_price > 0) spot = used[i]->underlying_price;
  if (!spot) return std::nullopt;
  const double S = *spot;

  std::vector<d::StrikeSums> table;
  bool live_volume = false, any_volume = false;
  for (const GexChainRow* r : used) {
    if (!(r->strike > 0)) continue;
    if (r->volume > 0) any_volume = true;
    double v = r->volume;
    if (book && r->expiry) {
      const auto it = book->volume_by_contract.find(ContractKey{*r->expiry, r->strike, r->is_call});
      if (it != book->volume_by_contract.end() && it->second != 0) {
        v = it->second;
        if (it->second > 0) live_volume = true;
      }
    }
    const double ratio = std::min(r->volume / std::max(r->open_interest, 1.0), 1.0);
    const double w = r->open_interest * (1 + ratio);
    const double sign = r->is_call ? 1 : -1;
    d::StrikeSums& s = d::sums_at(table, r->strike);
    const double gex = r->gamma * w * 100 * S * 0.01;
    if (r->is_call) {
      s.call_oi += w;
      s.call_gex += gex;
    } else {
      s.put_oi += w;
      s.put_gex -= gex;
    }
    s.gamma_total -= r->gamma * w * S * S * 0.01;
    s.net_gex += sign * gex;
    s.vol_gamma_total -= r->gamma * v * S * S * 0.01;
    s.vol_net_gex += sign * r->gamma * v * 100 * S * 0.01;
  }
  if (table.empty()) return std::nullopt;

  double running = 0;
  for (const d::StrikeSums& s : table) {
    const double before = running;
    running += s.net_gex;
    if ((before < 0 && running >= 0) || (before > 0 && running <= 0)) {
      out.zero_gamma = s.strike;
      break;
    }
  }
  out.gamma_flip = d::best_strike(table, [](const d::StrikeSums& s) { return std::fabs(s.gamma_total); });

  const bool priced = std::isfinite(S) && S > 0;
  if (priced) {
    out.call_wall = d::wall_of(table, S, true);
    out.put_wall = d::wall_of(table, S, false);
  }

  {
    const std::string label = chosen || !all_expiries ? std::to_string(*out.dte) : std::string("week");
    const std::string key = gex_marker_key(table.front().strike, table.back().strike, label);
    std::lock_guard guard(memory.lock_);
    GexMarkerMemory::Pair last;
    if (const auto it = memory.pairs_.find(key); it != memory.pairs_.end()) last = it->second;
    GexMarkerMemory::Pair now;
    if (priced) {
      std::vector<double> strikes, calls, puts;
      for (const d::StrikeSums& s : table) {
        if (!std::isfinite(s.strike) || !(s.strike > 0)) continue;
        strikes.push_back(s.strike);
        calls.push_back(std::isfinite(s.call_gex) ? std::fabs(s.call_gex) : 0);
        puts.push_back(std::isfinite(s.put_gex) ? std::fabs(s.put_gex) : 0);
      }
      now.call = secondary_wall_marker(strikes, calls, S, out.call_wall, true, last.call);
      now.put = secondary_wall_marker(strikes, puts, S, out.put_wall, false, last.put);
    }
    if (!memory.pairs_.contains(key) && memory.pairs_.size() >= d::kMarkerKeys) memory.pairs_.clear();
    memory.pairs_[key] = now;
    out.call_secondary = now.call;
    out.put_secondary = now.put;
  }

  if (any_volume || live_volume) {
    out.vol_gamma_flip = d::best_strike(table, [](const d::StrikeSums& s) { return std::fabs(s.vol_gamma_total); });
    out.vol_max = d::best_strike(table, [](const d::StrikeSums& s) { return s.vol_net_gex; });
    out.vol_min = d::best_strike(table, [](const d::StrikeSums& s) { return -s.vol_net_gex; });
    out.vol_source = !live_volume;
  }

  double lo = std::numeric_limits<double>::infinity(), hi = 0;
  for (const GexChainRow* r : used)
    if (r->underlying_price > 0) {
      lo = std::min(lo, r->underlying_price);
      hi = std::max(hi, r->underlying_price);
    }
  if (hi > 0 && (hi - lo) / hi * 100 > 0.3)
    out.note = "mixed price stamps in the chain (" + lane_fixed_text((hi - lo) / hi * 100, 2, LanePlus::omit) + "%)";
  else
    out.note = d::parity_note(used, S);

  for (const GexChainRow* r : used) out.net_dex += r->delta * r->open_interest * 100 * S;
  out.spot = S;
  return out;
}

namespace gex_chain_detail {
constexpr size_t kMergeMemoEntries = 16;
}  // namespace gex_chain_detail

std::optional<GexChainLevels> merge_chain_by_strike_memo(GexMarkerMemory& memory,
                                                         const std::shared_ptr<const void>& rows_owner,
                                                         std::span<const GexChainRow> rows,
                                                         const std::shared_ptr<const GexChainVolumes>& book,
                                                         bool all_expiries, int64_t today,
                                                         std::optional<int64_t> chosen) {
  namespace d = gex_chain_detail;
  const auto same = [&](const GexMergeMemoEntry& e) {
    // A released model's address may be reused: its expired handle never matches.
    return e.rows_data == rows.data() && e.rows_size == rows.size() && e.book_data == book.get() &&
           e.all_expiries == all_expiries && e.today == today && e.chosen == chosen &&
           e.rows_owner.lock() == rows_owner && !e.rows_owner.expired() &&
           (book == nullptr || e.book.lock() == book);
  };
  if (rows_owner) {
    std::lock_guard guard(memory.memo_lock_);
    for (const GexMergeMemoEntry& e : memory.memo_)
      if (same(e)) return e.levels;
  }
  std::optional<GexChainLevels> levels = merge_chain_by_strike(memory, rows, book.get(), all_expiries, today, chosen);
  if (rows_owner) {
    std::lock_guard guard(memory.memo_lock_);
    std::erase_if(memory.memo_, [](const GexMergeMemoEntry& e) { return e.rows_owner.expired(); });
    if (memory.memo_.size() >= d::kMergeMemoEntries) memory.memo_.erase(memory.memo_.begin());
    memory.memo_.push_back({rows_owner, rows.data(), rows.size(), book, book.get(), all_expiries, today, chosen,
                            levels});
  }
  return levels;
}

}  // namespace kova::tools::realtime_gex
