#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <optional>
#include <vector>

#include "core/base/hash.h"
#include "core/market/market_kind.h"
#include "core/pulse/pulse.h"

namespace kova::pulse {

namespace {

bool pulse_in_list(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

std::string_view pulse_quote_root(std::string_view name) {
  if (name == "SPXW") return "SPX";
  if (name == "NDXP") return "NDX";
  if (name == "RUTW") return "RUT";
  if (name == "VIXW") return "VIX";
  return name;
}

bool pulse_exempt_root(std::string_view root) {
  return pulse_in_list(root, {"SPX", "NDX", "RUT", "VIX", "XSP", "MXN", "BTC", "ETH", "SPXW",
                              "VIXW", "MRUT", "COIN", "IREN"});
}

bool pulse_root_class(std::string_view root) {
  if (pulse_in_list(root, {"SPX", "XSP", "NDX", "RUT", "RUI", "MID", "SML", "VIX", "MXN", "DJX",
                           "SPY", "QQQ", "SPXW", "RUTW", "VIXW", "MRUT", "SVIX", "VOLQ", "IBIT",
                           "ETHA", "ETHE", "GBTC", "NANOS"}))
    return true;
  return underlying_class(root) != UnderlyingClass::Stock;
}

bool pulse_large_name(std::string_view name) {
  if (pulse_in_list(name, {"V", "MA", "JPM", "UNH", "XOM", "LLY", "WMT", "JNJ", "SPX", "XSP",
                           "NDX", "RUT", "RUI", "MID", "SML", "VIX", "MXN", "DJX", "SPY", "QQQ",
                           "NVDA", "MSFT", "AAPL", "TSLA", "AMZN", "META", "GOOG", "AVGO", "BRKB",
                           "SPXW", "RUTW", "VIXW", "MRUT", "SVIX", "VOLQ", "IBIT", "ETHA", "ETHE",
                           "GBTC", "GOOGL", "BRK.B", "NANOS"}))
    return true;
  return underlying_class(name) != UnderlyingClass::Stock;
}

uint64_t PulseContext::key_of(uint32_t ticker, uint32_t contract) const {
  if (ticker >= tables.size() || !tables[ticker] || contract >= tables[ticker]->size()) return 0;
  return (*tables[ticker])[contract];
}

GateOutcome pulse_gate(PulseCache& cache, const std::vector<PulseTickerRead>& tickers,
                       const PulseState& state, bool equities_only, const PulseQuoteFn& quote) {
  GateOutcome out;
  out.context = std::move(cache.context);
  out.context.tape_day = cache.day;
  std::vector<std::string> no_price;
  std::vector<std::pair<uint32_t, TickerPrice>> seen_prices;
  const uint8_t closed_bit = equities_only ? kMarkClosedEquities : kMarkClosedAll;
  if (cache.gates.empty()) {
    // A day's first read: room for every print at once, not grown step by step.
    size_t all = 0;
    for (const PulseTickerRead& read : tickers)
      all += read.entry->sealed_large_prints.size() + read.entry->growing_large_prints.size();
    cache.gates.reserve(all);
    out.prints.reserve(all);
  }
  for (const PulseTickerRead& read : tickers) {
    const tape::SharedTicker& t = read.tape;
    PulseTickerEntry& e = *read.entry;
    const uint64_t count = e.sealed_large_prints.size() + e.growing_large_prints.size();
    if (count == 0) continue;
    out.considered += count;
    const std::string& name = *e.name;
    const std::string_view root = pulse_quote_root(name);
    if (equities_only && (pulse_root_class(name) || pulse_root_class(root))) {
      out.left_out_by_mode += count;
      continue;
    }
    if (e.registry == UINT32_MAX) {
      if (auto reg = cache.registry_index.find(name); reg != cache.registry_index.end()) {
        e.registry = reg->second;
      } else {
        e.registry = static_cast<uint32_t>(cache.registry.size());
        cache.registry.push_back(name);
        cache.registry_index.emplace(name, e.registry);
        cache.registry_hashes.push_back(fnv1a32(name));
        cache.registry_entries.push_back(&e);
      }
    }
    const uint32_t index = e.registry;
    TickerPrice price;
    std::optional<PulseQuote> q = quote ? quote(root) : std::nullopt;
    if (q && q->state == 0 && q->has_note && q->price > 0 && std::isfinite(q->price)) {
      price = {q->price, PriceSource::Quote};
    } else {
      pulse_entry_implied_price(e, *t, cache.day);
      if (e.has_implied_price) price = {e.implied_price, PriceSource::Implied};
    }
    seen_prices.emplace_back(index, price);
    const bool exempt = pulse_exempt_root(name) || pulse_exempt_root(root);
    PulseTickerEntry::GateMemo& memo = e.gate_memo[equities_only ? 1 : 0];
    if (memo.settled && memo.change_counter == e.change_counter && memo.count == count) {
      out.passed += memo.passed;
      out.outside_band += memo.outside;
      if (price.source == PriceSource::None && !exempt) no_price.emplace_back(root);
      continue;
    }
    const uint64_t passed_before = out.passed, outside_before = out.outside_band;
    bool unsettled = false;
    const auto* table = e.contract_table.get();
    // What a print's marks already know skips the table, the gate map and the
    // closed set; only new prints (and those still without a price) reach them.
    auto visit = [&](const PulseLargePrint& p, uint8_t& mark) {
      if (mark & kMarkExpired) return;
      if (!(mark & kMarkLive)) {
        if (!table || p.contract >= table->size()) {
          unsettled = true;
          return;
        }
        if (static_cast<int64_t>(tape::contract_expiry((*table)[p.contract])) < cache.day) {
          mark |= kMarkExpired;
          return;
        }
        mark |= kMarkLive;
      }
      PulseGate gate;
      if (mark & kMarkGateKnown) {
        gate = (mark & kMarkOutside) ? PulseGate::OutsideBand : PulseGate::Pass;
      } else {
        const PrintId id{index, p.time_code, p.trade_sequence, p.contract};
        const PulseGate* g = cache.gates.find(id);
        if (g && *g != PulseGate::NoPrice) {
          gate = *g;
        } else {
          if (price.source == PriceSource::None || exempt) {
            gate = exempt ? PulseGate::Pass : PulseGate::NoPrice;
          } else {
            const uint64_t key = (*table)[p.contract];
            const double s = price.price;
            const double k = tape::contract_strike(key) / 1000.0;
            const bool in_band = tape::contract_is_put(key) ? (0.7 * s <= k && k <= s)
                                                            : (s <= k && k <= 1.3 * s);
            gate = in_band ? PulseGate::Pass : PulseGate::OutsideBand;
          }
          cache.gates.put(id, gate);
        }
        if (gate != PulseGate::NoPrice)
          mark |= static_cast<uint8_t>(kMarkGateKnown |
                                       (gate == PulseGate::OutsideBand ? kMarkOutside : 0));
      }
      switch (gate) {
        case PulseGate::Pass: ++out.passed; break;
        case PulseGate::OutsideBand: ++out.outside_band; return;
        case PulseGate::NoPrice:
          ++out.no_price;
          unsettled = true;
          return;
      }
      if (mark & closed_bit) return;
      const PrintId id{index, p.time_code, p.trade_sequence, p.contract};
      if (state.closed_prints.contains(id)) {
        mark |= closed_bit;
        return;
      }
      unsettled = true;
      out.prints.push_back(
          {p.time, p.time_code, p.trade_sequence, index, p.contract, p, &mark, closed_bit});
    };
    for (size_t i = 0; i < e.sealed_large_prints.size(); ++i)
      visit(e.sealed_large_prints[i], e.sealed_marks[i]);
    for (size_t i = 0; i < e.growing_large_prints.size(); ++i)
      visit(e.growing_large_prints[i], e.growing_marks[i]);
    memo = {!unsettled, e.change_counter, count, out.passed - passed_before,
            out.outside_band - outside_before};
    if (price.source == PriceSource::None && !exempt) no_price.emplace_back(root);
  }
  out.tickers_without_price = no_price.size();
  std::sort(no_price.begin(), no_price.end());
  if (no_price.size() > kNoPriceListed) no_price.resize(kNoPriceListed);
  out.no_price_tickers = std::move(no_price);

  PulseContext& cx = out.context;
  const size_t n = cache.registry.size();
  cx.prices.assign(n, TickerPrice{});
  for (size_t i = cx.names.size(); i < n; ++i) {
    cx.names.push_back(cache.registry[i]);
    cx.hashes.push_back(cache.registry_hashes[i]);
    cx.large_names.push_back(pulse_large_name(cache.registry[i]) ? 1 : 0);
  }
  static const tape::SharedContractKeys no_contracts = std::make_shared<const tape::ContractKeys>();
  cx.tables.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const PulseTickerEntry* e = cache.registry_entries[i];
    const tape::SharedContractKeys& table =
        e && e->contract_table ? e->contract_table : no_contracts;
    if (cx.tables[i] != table) cx.tables[i] = table;
  }
  for (const auto& [i, p] : seen_prices) cx.prices[i] = p;

  std::sort(out.prints.begin(), out.prints.end(),
            [&](const PulseGatedPrint& a, const PulseGatedPrint& b) {
              if (a.time != b.time) return a.time < b.time;
              if (a.time_code != b.time_code) return a.time_code < b.time_code;
              if (a.trade_sequence != b.trade_sequence) return a.trade_sequence < b.trade_sequence;
              if (cx.hashes[a.ticker] != cx.hashes[b.ticker])
                return cx.hashes[a.ticker] < cx.hashes[b.ticker];
              const uint64_t ka = cx.key_of(a.ticker, a.contract);
              const uint64_t kb = cx.key_of(b.ticker, b.contract);
              // Key order: expiry, then calls before puts, then strike; the
              // wanted order puts the strike before the right.
              if (tape::contract_expiry(ka) != tape::contract_expiry(kb))
                return tape::contract_expiry(ka) < tape::contract_expiry(kb);
              if (tape::contract_strike(ka) != tape::contract_strike(kb))
                return tape::contract_strike(ka) < tape::contract_strike(kb);
              return tape::contract_is_put(ka) < tape::contract_is_put(kb);
            });
  return out;
}

namespace {

// Notes that group g's result may differ from what the rows last took.
void pulse_result_moved(PulseState& state, uint64_t g) {
  if (state.result_moved.size() <= g) state.result_moved.resize(g + 1, 1);
  state.result_moved[g] = 1;
}

// Adds a print to group g of the state, made when `fresh`.
void pulse_group_fold(PulseState& state, const GroupKey& key, uint64_t g, bool fresh,
                      const PulseLargePrint& print) {
  if (fresh) {
    state.keys.push_back(key);
    PulseGroup made;
    made.largest = print;
    state.groups.push_back(made);
    state.changed.push_back(0);
    state.stale.push_back(1);
    state.results.emplace_back();
    state.picked.push_back(0);
  }
  pulse_result_moved(state, g);
  PulseGroup& grp = state.groups[g];
  grp.prints += 1;
  grp.premium += print.premium;
  grp.size += print.size;
  if (grp.largest.premium < print.premium) grp.largest = print;
  state.changed[g] = 1;
}

}  // namespace

void pulse_group_add(PulseState& state, uint32_t ticker, uint32_t contract,
                     const PulseLargePrint& print) {
  const GroupKey key{ticker, contract};
  const auto [g, fresh] = state.group_index.try_emplace(key, state.groups.size());
  pulse_group_fold(state, key, g, fresh, print);
}

double pulse_strike_score(double strike, std::optional<double> price, uint64_t expiry,
                          int64_t tape_day) {
  if (!(strike > 0) || !price || !(*price > 0)) return 45;
  const double days = std::max(static_cast<double>(static_cast<int64_t>(expiry) - tape_day), 0.25);
  const double w = std::sqrt(days / 365.0) * 0.45;
  if (!(w > 1e-12)) return 45;
  const double z = std::abs(std::log(strike / *price)) / w;
  return std::clamp((std::exp(-z * z / 2) * 0.55 + 0.35) * 100, 5.0, 95.0);
}

bool pulse_tie_less(const PulseGroupStats& a, const PulseGroupStats& b) {
  if (a.ticker_hash != b.ticker_hash) return a.ticker_hash < b.ticker_hash;
  if (a.expiry != b.expiry) return a.expiry < b.expiry;
  if (a.strike_key != b.strike_key) return a.strike_key < b.strike_key;
  return a.put < b.put;
}

uint8_t pulse_pick_bits(const PulseGroupStats& s) {
  uint8_t b = 0;
  if (s.repeat_score >= 25) b |= kPickRepeat;
  if (s.sold) b |= kPickSold;
  if (s.flow_score > 0) b |= kPickFlow;
  if (s.relative_volume >= 7) b |= kPickVolume;
  if (s.large_name) b |= kPickLargeName;
  if (s.block) b |= kPickBlock;
  return b;
}

namespace {

// a before b when (a1, a2) is larger in total order, then the ties.
bool pulse_desc_less(double a1, double b1, double a2, double b2, const PulseGroupStats& a,
                     const PulseGroupStats& b) {
  if (auto c = std::strong_order(a1, b1); c != 0) return c > 0;
  if (auto c = std::strong_order(a2, b2); c != 0) return c > 0;
  return pulse_tie_less(a, b);
}

// A group's statistics from its figures and the call's prices.
PulseGroupStats pulse_group_stats(const PulseGroup& grp, const GroupKey& key, uint64_t g,
                                  const PulseContext& context) {
  const uint64_t ckey = context.key_of(key.ticker, key.contract);
  PulseGroupStats st;
  st.group = g;
  st.expiry = tape::contract_expiry(ckey);
  st.strike_key = tape::contract_strike(ckey);
  st.put = tape::contract_is_put(ckey) ? 1 : 0;
  const double k = st.strike_key / 1000.0;
  std::optional<double> s;
  if (key.ticker < context.prices.size() && context.prices[key.ticker].source != PriceSource::None)
    s = context.prices[key.ticker].price;
  st.strike_score = pulse_strike_score(k, s, st.expiry, context.tape_day);
  st.block = grp.premium >= 1 &&
             static_cast<double>(grp.largest.premium) >= 0.2 * static_cast<double>(grp.premium);
  st.repeat_score = grp.prints >= 3 ? 25 : 0;
  st.premium_usd = static_cast<double>(grp.premium) / 100.0;
  st.relative_volume = static_cast<double>(grp.size) / 700.0;
  st.sold = grp.largest.side == 1 ? 1 : 0;
  if (key.ticker < context.large_names.size() && key.ticker < context.names.size()) {
    st.large_name = context.large_names[key.ticker];
  } else {
    const std::string_view name =
        key.ticker < context.names.size() ? std::string_view(context.names[key.ticker]) : "";
    st.large_name = pulse_large_name(name) ? 1 : 0;
  }
  st.ticker_hash = key.ticker < context.hashes.size() ? context.hashes[key.ticker] : 0;
  const double p = std::clamp(st.strike_score / 100.0, 0.0, 1.0);
  st.flow_score = ((1 - p) * (-0.22) + std::min(st.repeat_score / 100.0, 1.0) * p) * st.premium_usd;
  return st;
}

// The value a pick of this category records.
double pulse_pick_value(PulsePickCategory c, const PulseGroup& grp, const PulseGroupStats& st) {
  return c == PulsePickCategory::BlockPrint ? static_cast<double>(grp.largest.premium) / 100.0
                                            : st.premium_usd;
}

// A pick on a result: made on the first, else folded in. `group` and
// `stats` are copied when `take_values`.
void pulse_fold_pick(std::optional<PulseGroupResult>& r, const PulseGroup& group,
                     const PulseGroupStats& stats, bool take_values, uint8_t fallback,
                     PulsePickCategory category, double value, uint64_t round_time, bool open) {
  const uint8_t c = static_cast<uint8_t>(category);
  if (!r) {
    PulseGroupResult n;
    n.group = group;
    n.stats = stats;
    n.first_round = n.last_round = round_time;
    n.best_value = n.last_value = value;
    n.pick_count = 1;
    n.categories = static_cast<uint8_t>(1u << c);
    n.first_category = c;
    n.escalated = 0;
    n.fallback = fallback;
    n.open = open ? 1 : 0;
    r = n;
    return;
  }
  r->categories |= static_cast<uint8_t>(1u << c);
  r->last_round = round_time;
  r->pick_count += 1;
  r->last_value = value;
  if (take_values) {
    r->group = group;
    r->stats = stats;
  }
  r->open |= open ? 1 : 0;
  r->fallback = fallback;
  if (value > 0 && value >= 1.5 * r->best_value) {
    r->escalated = 1;
    r->best_value = value;
  } else if (value > r->best_value) {
    r->best_value = value;
  }
}

// A pick of a ranked category: the group, its fallback flag and category.
struct PulseRankedPick {
  uint64_t group = 0;
  uint8_t fallback = 0;
  PulsePickCategory category = PulsePickCategory::Repeated;
};

// Candidate lists and the round's ranked picks, kept between rounds so a
// round allocates nothing.
struct PulsePickScratch {
  std::vector<uint64_t> list;
  std::vector<PulseRankedPick> ranked;
};

PulsePickScratch& pulse_pick_scratch() {
  thread_local PulsePickScratch scratch;
  return scratch;
}

// The category every group a ranked category left out is picked under, if
// any: sold at the bid, else a block print.
std::optional<PulsePickCategory> pulse_base_category(uint8_t bits) {
  if (bits & kPickSold) return PulsePickCategory::SoldAtBid;
  if (bits & kPickBlock) return PulsePickCategory::BlockPrint;
  return std::nullopt;
}

// The round's picks of the ranked categories (repeated, top scored, beyond
// the large names; at most 24 groups) into `out` in pick order, each marked
// in `picked`, which must hold no mark on entry.
//
// Sold groups are all picked under their own category, which comes between
// top scored and beyond the large names; the last takes unsold groups only,
// so it may be ranked before them.
void pulse_select_ranked(const std::vector<PulseGroupStats>& S, const std::vector<uint8_t>& bits,
                         size_t n, std::vector<uint8_t>& picked, std::vector<PulseRankedPick>& out) {
  out.clear();
  std::vector<uint64_t>& c = pulse_pick_scratch().list;
  auto where = [&](uint8_t mask, uint8_t want) {
    c.clear();
    for (uint64_t g = 0; g < n; ++g)
      if ((bits[g] & mask) == want) c.push_back(g);
  };
  auto take = [&](size_t keep, auto less) {
    const size_t k = std::min(keep, c.size());
    std::partial_sort(c.begin(), c.begin() + static_cast<ptrdiff_t>(k), c.end(),
                      [&](uint64_t a, uint64_t b) { return less(S[a], S[b]); });
    c.resize(k);
  };
  auto volume = [](const PulseGroupStats& a, const PulseGroupStats& b) {
    return pulse_desc_less(a.relative_volume, b.relative_volume, a.premium_usd, b.premium_usd, a, b);
  };
  auto score = [](const PulseGroupStats& a, const PulseGroupStats& b) {
    return pulse_desc_less(a.flow_score, b.flow_score, a.premium_usd, b.premium_usd, a, b);
  };
  auto weighted = [](const PulseGroupStats& a, const PulseGroupStats& b) {
    return pulse_desc_less(a.premium_usd * std::max(a.relative_volume, 1.0),
                           b.premium_usd * std::max(b.relative_volume, 1.0), a.premium_usd,
                           b.premium_usd, a, b);
  };
  auto pick = [&](uint8_t fallback, PulsePickCategory category) {
    for (uint64_t g : c) {
      if (picked[g]) continue;
      picked[g] = 1;
      out.push_back({g, fallback, category});
    }
  };

  // Repeated.
  where(kPickRepeat | kPickSold, kPickRepeat);
  uint8_t fallback = 0;
  if (c.empty()) {
    where(0, 0);
    fallback = 1;
  }
  take(10, volume);
  pick(fallback, PulsePickCategory::Repeated);
  // Top scored.
  where(kPickSold | kPickVolume | kPickFlow, kPickVolume | kPickFlow);
  if (c.empty()) where(kPickSold | kPickFlow, kPickFlow);
  if (!c.empty()) {
    take(6, score);
    pick(0, PulsePickCategory::TopScored);
  } else {
    where(kPickSold, 0);
    take(6, weighted);
    pick(1, PulsePickCategory::TopScored);
  }
  // Beyond the large names.
  where(kPickSold | kPickLargeName, 0);
  take(8, volume);
  pick(0, PulsePickCategory::BeyondLargeNames);
}

// The round's picks over the groups' statistics: `pick(g, fallback,
// category)` for each group picked, at most once a group (`picked` holds no
// mark on entry and none on return).
template <class Pick>
void pulse_select(const std::vector<PulseGroupStats>& S, const std::vector<uint8_t>& bits,
                  size_t n, std::vector<uint8_t>& picked, Pick&& pick_one) {
  std::vector<PulseRankedPick>& ranked = pulse_pick_scratch().ranked;
  pulse_select_ranked(S, bits, n, picked, ranked);
  for (const PulseRankedPick& p : ranked) pick_one(p.group, p.fallback, p.category);
  for (uint64_t g = 0; g < n; ++g)
    if (!picked[g])
      if (const auto c = pulse_base_category(bits[g])) pick_one(g, uint8_t{0}, *c);
  for (const PulseRankedPick& p : ranked) picked[p.group] = 0;
}

// Brings the changed groups' statistics up to date (each listed in
// `touched` when given).
void pulse_changed_statistics(PulseState& state, const PulseContext& context,
                              std::vector<uint64_t>* touched) {
  const size_t n = state.groups.size();
  if (state.stats.size() < n) state.stats.resize(n);
  if (state.pick_bits.size() < n) state.pick_bits.resize(n, 0);
  if (state.stale.size() < n) state.stale.resize(n, 1);
  if (state.picked.size() < n) state.picked.resize(n, 0);
  for (size_t g = 0; g < n; ++g) {
    if (!state.changed[g]) continue;
    state.changed[g] = 0;
    state.stats[g] = pulse_group_stats(state.groups[g], state.keys[g], g, context);
    state.pick_bits[g] = pulse_pick_bits(state.stats[g]);
    state.stale[g] = 1;
    if (touched) touched->push_back(g);
  }
}

// A closed round's pick folded into the group's result.
void pulse_closed_pick(PulseState& state, uint64_t g, uint8_t fallback, PulsePickCategory c,
                       uint64_t round_time) {
  const PulseGroup& grp = state.groups[g];
  const PulseGroupStats& st = state.stats[g];
  pulse_fold_pick(state.results[g], grp, st, state.stale[g] != 0, fallback, c,
                  pulse_pick_value(c, grp, st), round_time, false);
  state.stale[g] = 0;
  pulse_result_moved(state, g);
}

}  // namespace

void pulse_round_statistics(PulseState& state, const PulseContext& context, uint64_t round_time,
                            bool open) {
  pulse_changed_statistics(state, context, nullptr);
  pulse_select(state.stats, state.pick_bits, state.groups.size(), state.picked,
               [&](uint64_t g, uint8_t fallback, PulsePickCategory c) {
                 const PulseGroup& grp = state.groups[g];
                 const PulseGroupStats& st = state.stats[g];
                 pulse_fold_pick(state.results[g], grp, st, state.stale[g] != 0, fallback, c,
                                 pulse_pick_value(c, grp, st), round_time, open);
                 state.stale[g] = 0;
                 pulse_result_moved(state, g);
               });
}

namespace {

// The closed rounds of one call, each picking every sold or block group.
//
// A group picked again under the same category, its figures unchanged since
// its last pick, gains only a pick and the round's time: its other fields
// took these very values on that pick. Such picks are counted, not folded:
// a group is in a run from the round after a real pick until its figures
// change, it is ranked, or the call's rounds end, and the run's picks are
// folded in then. A round then visits only the groups it changed or ranked,
// and those ranked the round before.
class PulseClosedRounds {
 public:
  explicit PulseClosedRounds(PulseState& state) : state_(state) {}

  void round(const PulseContext& context, uint64_t round_time) {
    const size_t n = state_.groups.size();
    if (run_from_.size() < n) run_from_.resize(n, kNoRun);
    touched_.clear();
    // Figures about to change end the run they were counted in.
    for (size_t g = 0; g < n; ++g)
      if (state_.changed[g]) end_run(g);
    pulse_changed_statistics(state_, context, &touched_);
    std::vector<PulseRankedPick>& ranked = pulse_pick_scratch().ranked;
    pulse_select_ranked(state_.stats, state_.pick_bits, n, state_.picked, ranked);
    for (const PulseRankedPick& p : ranked) {
      end_run(p.group);
      pulse_closed_pick(state_, p.group, p.fallback, p.category, round_time);
    }
    auto start = [&](uint64_t g) {
      if (state_.picked[g] || run_from_[g] != kNoRun) return;
      const auto c = pulse_base_category(state_.pick_bits[g]);
      if (!c) return;
      pulse_closed_pick(state_, g, 0, *c, round_time);
      run_from_[g] = index_ + 1;
    };
    if (index_ == 0) {
      for (uint64_t g = 0; g < n; ++g) start(g);
    } else {
      for (uint64_t g : touched_) start(g);
      for (uint64_t g : last_ranked_) start(g);
    }
    last_ranked_.clear();
    for (const PulseRankedPick& p : ranked) {
      state_.picked[p.group] = 0;
      last_ranked_.push_back(p.group);
    }
    last_time_ = round_time;
    ++index_;
  }

  // Folds every open run in.
  void finish() {
    for (uint64_t g = 0; g < run_from_.size(); ++g) end_run(g);
  }

 private:
  static constexpr uint32_t kNoRun = UINT32_MAX;

  // Folds in the run's picks, rounds [run_from, index_), the last of them
  // at `last_time_`.
  void end_run(uint64_t g) {
    uint32_t& from = run_from_[g];
    if (from == kNoRun) return;
    if (index_ > from) {
      PulseGroupResult& r = *state_.results[g];
      r.pick_count += index_ - from;
      r.last_round = last_time_;
      pulse_result_moved(state_, g);
    }
    from = kNoRun;
  }

  PulseState& state_;
  std::vector<uint32_t> run_from_;  // by group: the run's first round, or none
  std::vector<uint64_t> touched_;
  std::vector<uint64_t> last_ranked_;
  uint32_t index_ = 0;
  uint64_t last_time_ = 0;
};

}  // namespace

GroupKey PulseOpenRound::key(const PulseState& state, uint64_t g) const {
  return g < base_groups ? state.keys[g] : new_keys[g - base_groups];
}

const PulseGroup& PulseOpenRound::group(const PulseState& state, uint64_t g) const {
  if (g < overlay_of.size() && overlay_of[g] != UINT32_MAX) return groups[overlay_of[g]];
  return state.groups[g];
}

std::optional<uint64_t> PulseOpenRound::find(const PulseState& state, const GroupKey& k) const {
  if (const auto held = state.group_index.find(k)) return held;
  return new_index.find(k);
}

std::optional<PulseGroupResult> PulseOpenRound::result(const PulseState& state, uint64_t g) const {
  std::optional<PulseGroupResult> r;
  const PulseGroupResult* at = result_at(state, g, r);
  if (at && !(r && at == &*r)) r = *at;
  return r;
}

const PulseGroupResult* PulseOpenRound::result_at(const PulseState& state, uint64_t g,
                                                  std::optional<PulseGroupResult>& r) const {
  const uint8_t p = g < picks.size() ? picks[g] : 0;
  if (!p) {
    if (g < base_groups && state.results[g]) return &*state.results[g];
    return nullptr;
  }
  r.reset();
  if (g < base_groups) r = state.results[g];
  const auto c = static_cast<PulsePickCategory>((p & 7) - 1);
  const bool over = g < overlay_of.size() && overlay_of[g] != UINT32_MAX;
  const PulseGroup& grp = over ? groups[overlay_of[g]] : state.groups[g];
  const PulseGroupStats& st = over ? stats[overlay_of[g]] : state.stats[g];
  pulse_fold_pick(r, grp, st, true, static_cast<uint8_t>(p >> 3), c, pulse_pick_value(c, grp, st),
                  round_time, true);
  return &*r;
}

namespace {

// The open round: its prints are folded into the state's groups in place
// (new groups appended), the changed groups' statistics worked out, the picks
// taken; then the changed values move to the overlay and the state is put
// back as it was.
void pulse_open_round(PulseState& state, const PulseGatedPrint* from, const PulseGatedPrint* to,
                      uint64_t round_time, const PulseContext& context, PulseOpenRound& open) {
  const size_t base = state.groups.size();
  open.round_time = round_time;
  open.base_groups = base;
  open.new_keys.clear();
  open.new_index.clear();
  open.overlaid.clear();
  open.groups.clear();
  open.stats.clear();
  open.overlay_of.assign(base, UINT32_MAX);
  // The state's values of the groups it changes, put back after.
  struct Saved {
    uint64_t g;
    PulseGroup group;
    uint8_t changed;
  };
  std::vector<Saved> saved;
  auto touch = [&](uint64_t g) {
    if (open.overlay_of[g] != UINT32_MAX) return;
    open.overlay_of[g] = static_cast<uint32_t>(open.overlaid.size());
    open.overlaid.push_back(g);
  };
  if (state.stats.size() < base) state.stats.resize(base);
  if (state.pick_bits.size() < base) state.pick_bits.resize(base, 0);
  if (state.stale.size() < base) state.stale.resize(base, 1);
  for (uint64_t g = 0; g < base; ++g)
    if (state.changed[g]) touch(g);
  for (const PulseGatedPrint* p = from; p != to; ++p) {
    const GroupKey key{p->ticker, p->contract};
    uint64_t g;
    if (const auto held = state.group_index.find(key)) {
      g = *held;
      if (open.overlay_of[g] == UINT32_MAX) saved.push_back({g, state.groups[g], state.changed[g]});
      touch(g);
      pulse_group_fold(state, key, g, false, p->print);
    } else {
      const auto [made, fresh] = open.new_index.try_emplace(key, state.groups.size());
      g = made;
      if (fresh) {
        open.new_keys.push_back(key);
        open.overlay_of.push_back(UINT32_MAX);
        touch(g);
      }
      pulse_group_fold(state, key, g, fresh, p->print);
    }
  }
  const size_t n = state.groups.size();
  state.stats.resize(n);
  state.pick_bits.resize(n, 0);
  // Saved statistics of the state's groups, put back after.
  std::vector<std::pair<PulseGroupStats, uint8_t>> saved_stats;
  saved_stats.reserve(open.overlaid.size());
  for (uint64_t g : open.overlaid) {
    saved_stats.emplace_back(state.stats[g], state.pick_bits[g]);
    const PulseGroupStats st = pulse_group_stats(state.groups[g], state.keys[g], g, context);
    state.stats[g] = st;
    state.pick_bits[g] = pulse_pick_bits(st);
    open.groups.push_back(state.groups[g]);
    open.stats.push_back(st);
  }
  open.picks.assign(n, 0);
  pulse_select(state.stats, state.pick_bits, n, state.picked,
               [&](uint64_t g, uint8_t fallback, PulsePickCategory c) {
                 open.picks[g] = static_cast<uint8_t>((static_cast<uint8_t>(c) + 1) | fallback << 3);
               });
  // Put the state back.
  for (size_t i = 0; i < open.overlaid.size(); ++i) {
    const uint64_t g = open.overlaid[i];
    if (g >= base) continue;
    state.stats[g] = saved_stats[i].first;
    state.pick_bits[g] = saved_stats[i].second;
  }
  for (const Saved& v : saved) {
    state.groups[v.g] = v.group;
    state.changed[v.g] = v.changed;
  }
  state.keys.resize(base);
  state.groups.resize(base);
  state.stats.resize(base);
  state.pick_bits.resize(base);
  state.changed.resize(base);
  state.stale.resize(base);
  state.results.resize(base);
  if (state.result_moved.size() > base) state.result_moved.resize(base);
  state.picked.resize(base);
}

}  // namespace

namespace {

// Room for `n` without a move per growth; grows by half again at least, so
// calls that each add a little do not move everything each time.
template <class V>
void pulse_room(V& v, size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
}

}  // namespace

void pulse_rounds(PulseState& state, const std::vector<PulseGatedPrint>& prints, uint64_t newest,
                  const PulseContext& context, PulseOpenRound& open,
                  const std::function<void()>& after_closed) {
  // Every print may make a group.
  const size_t most = state.groups.size() + prints.size();
  auto room = [most](auto&... lists) { (pulse_room(lists, most), ...); };
  room(state.keys, state.groups, state.stats, state.pick_bits, state.changed, state.stale,
       state.results, state.result_moved, state.picked);
  state.group_index.reserve(most);
  state.closed_prints.reserve(state.closed_prints.size() + prints.size());
  uint64_t e = state.next_round_end;
  size_t next = 0;
  PulseClosedRounds closed(state);
  while (newest >= e) {
    for (; next < prints.size() && prints[next].time < e; ++next) {
      const PulseGatedPrint& p = prints[next];
      pulse_group_add(state, p.ticker, p.contract, p.print);
      state.closed_prints.put({p.ticker, p.time_code, p.trade_sequence, p.contract}, 1);
      if (p.mark) *p.mark |= p.mark_bit;
    }
    if (!state.groups.empty()) {
      closed.round(context, e);
      state.closed_rounds += 1;
    }
    e += kRoundUs;
  }
  closed.finish();
  state.next_round_end = e;
  if (after_closed) after_closed();
  pulse_open_round(state, prints.data() + next, prints.data() + prints.size(),
                   std::max(newest, kOpenFloorUs), context, open);
}

}  // namespace kova::pulse
