#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "core/pulse/pulse.h"
#include "core/tape/tape_scan.h"
#include "core/time/market_calendar.h"

namespace kova::pulse {

double round_half_away(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(x * scale) / scale;  // std::round takes halves away from zero
}

void label_pulse_row(const RowLabelInput& in, PulseRow& row) {
  const double b = static_cast<double>(in.bought_cents);
  const double s = static_cast<double>(in.sold_cents);
  if (b + s <= 0) {
    row.side_label = "Undetermined";
  } else {
    row.has_buy_share = true;
    row.buy_share = std::round(1000 * b / (b + s)) / 10;
    row.side_label = row.buy_share >= 55 ? "Bought" : row.buy_share > 45 ? "Two-sided" : "Sold";
  }
  const double m = static_cast<double>(in.multi), sl = static_cast<double>(in.single),
               o = static_cast<double>(in.other);
  row.classified_share = m + sl + o > 0 ? std::round(1000 * (m + sl) / (m + sl + o)) / 10 : 0;
  if (m + sl == 0) {
    row.structure_label = "Unlabelled";
  } else {
    row.has_multi_share = true;
    row.multi_share = std::round(1000 * m / (m + sl)) / 10;
    row.structure_label = row.classified_share < 40   ? "Unclear"
                          : row.multi_share >= 60     ? "Multi-leg"
                          : row.multi_share <= 40     ? "Single-leg"
                                                      : "Mixed";
  }
  row.day_volume = in.day_volume;
  if (in.open_interest > 0 && in.day_volume > 0) {
    row.has_vol_oi = true;
    row.vol_oi = std::round(1000 * static_cast<double>(in.day_volume) / in.open_interest) / 1000;
    row.opening_label = in.day_volume > in.open_interest ? "Opening"
                        : row.vol_oi >= 0.5              ? "Likely opening"
                                                         : "Indeterminate";
  } else {
    row.opening_label = "Unknown";
  }
  const int64_t d = in.days_to_expiry;
  row.horizon = d < 0 ? "" : d <= 7 ? "[T]" : d <= 45 ? "[M]" : "[L]";
}

namespace {

int64_t pulse_ms(int64_t epoch_us, uint64_t offset_us) {
  const int64_t t = epoch_us + static_cast<int64_t>(offset_us);
  return t >= 0 ? t / 1000 : -((-t + 999) / 1000);
}

std::string pulse_date_parts(int64_t day, bool dashes) {
  const CivilDate c = civil_from_days(day);
  if (dashes) return fmt::format("{:04}-{:02}-{:02}", c.year, c.month, c.day);
  return fmt::format("{:02}{:02}{:02}", ((c.year % 100) + 100) % 100, c.month, c.day);
}

bool pulse_timing_on() { return std::getenv("KOVA_PULSE_TIMING") != nullptr; }

template <class T>
bool pulse_same(const T& a, const T& b) {
  return a == b;
}
bool pulse_same(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The rows' shared counts lie together in one pool, apart from the rows:
// a report takes and drops its hold on every row without reaching the rows
// themselves. Counts made together (a call's new rows, in group order) lie
// side by side. The pool lives as long as the process: the last hold on a
// row may go at any time, on any thread.
class PulseCountPool {
 public:
  static constexpr size_t kNode = 32;
  static PulseCountPool& get() {
    static auto* pool = new PulseCountPool;
    return *pool;
  }
  void* take() {
    std::lock_guard hold(lock_);
    if (free_) {
      Free* f = free_;
      free_ = f->next;
      return f;
    }
    if (next_ == end_) {
      constexpr size_t kChunk = 2048;
      chunks_.push_back(std::make_unique<Node[]>(kChunk));
      next_ = chunks_.back().get();
      end_ = next_ + kChunk;
    }
    return next_++;
  }
  void give(void* p) {
    std::lock_guard hold(lock_);
    free_ = new (p) Free{free_};
  }

 private:
  struct alignas(16) Node {
    std::byte bytes[kNode];
  };
  struct Free {
    Free* next;
  };
  std::mutex lock_;
  Free* free_ = nullptr;
  Node* next_ = nullptr;
  Node* end_ = nullptr;
  std::vector<std::unique_ptr<Node[]>> chunks_;
};

template <class T>
struct PulseCountAlloc {
  using value_type = T;
  PulseCountAlloc() = default;
  template <class U>
  PulseCountAlloc(const PulseCountAlloc<U>&) {}
  T* allocate(size_t n) {
    if (n == 1 && sizeof(T) <= PulseCountPool::kNode && alignof(T) <= 16)
      return static_cast<T*>(PulseCountPool::get().take());
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n == 1 && sizeof(T) <= PulseCountPool::kNode && alignof(T) <= 16)
      PulseCountPool::get().give(p);
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const PulseCountAlloc<U>&) const {
    return true;
  }
};

struct PulseRowDelete {
  void operator()(PulseRow* row) const { delete row; }
};

std::shared_ptr<PulseRow> pulse_new_row(const PulseRow& from) {
  return std::shared_ptr<PulseRow>(new PulseRow(from), PulseRowDelete{},
                                   PulseCountAlloc<PulseRow>{});
}

std::shared_ptr<PulseRow> pulse_new_row() {
  return std::shared_ptr<PulseRow>(new PulseRow(), PulseRowDelete{}, PulseCountAlloc<PulseRow>{});
}

// The texts of one expiry day, made once per call however many rows share it.
struct PulseExpiryTexts {
  std::string ymd;     // "YYMMDD"
  std::string dashed;  // "YYYY-MM-DD"
};

class PulseExpiryTextCache {
 public:
  const PulseExpiryTexts& of(int64_t day) {
    if (last_ && last_day_ == day) return *last_;
    auto [it, fresh] = texts_.try_emplace(day);
    if (fresh) it->second = {pulse_date_parts(day, false), pulse_date_parts(day, true)};
    last_day_ = day;
    last_ = &it->second;
    return *last_;
  }

 private:
  std::unordered_map<int64_t, PulseExpiryTexts> texts_;
  int64_t last_day_ = 0;
  const PulseExpiryTexts* last_ = nullptr;
};

bool pulse_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Changes a slot's row field by field: in place while only the cache holds
// it, else on a copy that takes the slot's place. A field set to what it
// holds changes nothing.
class PulseRowWriter {
 public:
  explicit PulseRowWriter(PulseRowSlot& slot) : slot_(slot) {}
  template <class T, class V>
  void set(T PulseRow::*field, V&& value) {
    if (!pulse_same((*slot_.row).*field, static_cast<const T&>(value)))
      edit().*field = std::forward<V>(value);
  }
  // The same for a field the slot's figures mirror: compared there, so an
  // unchanged row is not read.
  template <class T, class V>
  void put(T PulseRow::*field, T PulseRowFigures::*mirror, V&& value) {
    T& held = slot_.figures.*mirror;
    if (pulse_same(held, static_cast<const T&>(value))) return;
    held = value;
    edit().*field = std::forward<V>(value);
  }
  PulseRow& edit() {
    if (!editable_) {
      if (slot_.row.use_count() > 1) slot_.row = pulse_new_row(*slot_.row);
      editable_ = true;
    }
    return *slot_.row;
  }

 private:
  PulseRowSlot& slot_;
  bool editable_ = false;
};

// The label fields of `from` into the slot's row.
void pulse_take_labels(PulseRowWriter& w, PulseRow&& from) {
  w.set(&PulseRow::has_buy_share, from.has_buy_share);
  w.set(&PulseRow::buy_share, from.buy_share);
  w.set(&PulseRow::side_label, std::move(from.side_label));
  w.set(&PulseRow::has_multi_share, from.has_multi_share);
  w.set(&PulseRow::multi_share, from.multi_share);
  w.set(&PulseRow::structure_label, std::move(from.structure_label));
  w.set(&PulseRow::classified_share, from.classified_share);
  w.set(&PulseRow::day_volume, from.day_volume);
  w.set(&PulseRow::has_vol_oi, from.has_vol_oi);
  w.set(&PulseRow::vol_oi, from.vol_oi);
  w.set(&PulseRow::opening_label, std::move(from.opening_label));
  w.set(&PulseRow::horizon, std::move(from.horizon));
}

// The order of the groups holding a result (`keys` by group, `used` where
// one is held). The last call's order is kept for the groups whose keys
// stand; the others are sorted and merged in.
const std::vector<uint32_t>& pulse_row_order(PulseRowCache& rc, std::vector<PulseRowOrderKey>&& keys) {
  const size_t n = keys.size();
  std::vector<uint8_t> placed(n, 0);
  std::vector<uint32_t> kept, moved;
  kept.reserve(n);
  for (uint32_t g : rc.order)
    if (g < n && g < rc.order_keys.size() && keys[g].used && !placed[g] &&
        rc.order_keys[g] == keys[g]) {
      kept.push_back(g);
      placed[g] = 1;
    }
  for (uint32_t g = 0; g < n; ++g)
    if (keys[g].used && !placed[g]) moved.push_back(g);
  auto before = [&](uint32_t a, uint32_t b) { return pulse_row_before(keys[a], keys[b]); };
  std::sort(moved.begin(), moved.end(), before);
  rc.order.resize(kept.size() + moved.size());
  std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), rc.order.begin(), before);
  rc.spare_keys = std::move(rc.order_keys);
  rc.order_keys = std::move(keys);
  return rc.order;
}

}  // namespace

bool pulse_row_before(const PulseRowOrderKey& a, const PulseRowOrderKey& b) {
  if (a.first_round != b.first_round) return a.first_round < b.first_round;
  if (a.first_category != b.first_category) return a.first_category < b.first_category;
  if (auto c = std::strong_order(a.last_value, b.last_value); c != 0) return c > 0;
  if (a.ticker_hash != b.ticker_hash) return a.ticker_hash < b.ticker_hash;
  if (a.expiry != b.expiry) return a.expiry < b.expiry;
  if (a.strike_key != b.strike_key) return a.strike_key < b.strike_key;
  return a.put < b.put;
}

PulseReport tape_pulse_report(PulseCache& cache, const tape::TapeStore& tape, bool equities_only,
                              const PulseSources& sources) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  };
  PulseReport report;
  report.equities_only = equities_only;
  const int64_t day = tape.day.load();
  if (day == tape::kNoDay) return report;
  if (!cache.valid || cache.day != day) cache.reset(day);
  const std::vector<PulseTickerRead> tickers = pulse_intake(cache, tape);
  report.reading_us = elapsed();
  report.day = pulse_date_parts(day, true);

  std::optional<PulseState>& slot = cache.states[equities_only ? 1 : 0];
  PulseState state = slot ? std::move(*slot) : PulseState{};
  slot.reset();
  GateOutcome gated = pulse_gate(cache, tickers, state, equities_only, sources.quote);
  const uint64_t gates_us = elapsed();
  const int64_t epoch = tape.epoch_us.load();
  const int64_t newest_abs = tape.newest_us.load();
  const uint64_t newest = newest_abs > epoch ? static_cast<uint64_t>(newest_abs - epoch) : 0;
  uint64_t closed_us = 0;
  PulseOpenRound& open = cache.open_round;
  pulse_rounds(state, gated.prints, newest, gated.context, open, [&] { closed_us = elapsed(); });
  const uint64_t open_us = elapsed();
  report.rounds_us = open_us > report.reading_us ? open_us - report.reading_us : 0;
  const bool timing = pulse_timing_on();
  auto write_timing = [&](const std::string& line) {
    if (sources.timing_sink)
      sources.timing_sink(line);
    else
      std::fputs(line.c_str(), stderr);
  };
  const size_t groups = open.group_count();
  if (timing)
    write_timing(fmt::format(
        "pulse: reading {} µs, gates to {} µs, closed rounds to {} µs, rounds to {} µs, groups {}, "
        "new prints {}\n",
        report.reading_us, gates_us, closed_us, open_us, groups, gated.prints.size()));

  // Rows from the open round's results.
  const PulseContext& cx = gated.context;
  PulseRowCache& rc = cache.row_caches[equities_only ? 1 : 0];
  if (rc.slots.size() < groups) rc.slots.resize(groups);
  // Per registry index: the tape's ticker and the cache's entry.
  std::vector<const tape::SharedTicker*> tape_of(cx.names.size(), nullptr);
  std::vector<const PulseTickerEntry*> entry_of(cx.names.size(), nullptr);
  for (const PulseTickerRead& t : tickers)
    if (t.entry->registry < tape_of.size()) tape_of[t.entry->registry] = &t.tape;
  for (size_t i = 0; i < cx.names.size() && i < cache.registry_entries.size(); ++i)
    entry_of[i] = cache.registry_entries[i];
  const bool oi_asked = static_cast<bool>(sources.open_interest);
  const uint64_t oi_revision = oi_asked ? 0 : tape::chain_oi_revision();
  // The groups and tickers whose day figures the intakes read since.
  std::vector<uint8_t> group_read(groups, 0);
  std::vector<uint8_t> ticker_read(cx.names.size(), 0);
  if (!rc.all_since) {
    for (const PulseTickerEntry* e : rc.restarted_since)
      if (e->registry < ticker_read.size()) ticker_read[e->registry] = 1;
    for (const auto& [e, contract] : rc.read_since) {
      if (e->registry >= ticker_read.size()) continue;
      if (const auto g = open.find(state, GroupKey{e->registry, contract}); g && *g < groups)
        group_read[*g] = 1;
    }
  }
  // The rows are brought up to date in group order (the slots and results
  // lie in that order), each result read once for its row and its order
  // key; then the report takes the rows in order.
  std::vector<PulseRowOrderKey> order_keys = std::move(rc.spare_keys);
  order_keys.assign(groups, PulseRowOrderKey{});
  std::vector<PulseRowRef> by_group(groups);
  std::optional<PulseGroupResult> scratch;
  PulseExpiryTextCache expiry_texts;
  std::string symbol_tail;
  // A row whose result stands keeps its order key and the figures it took
  // from the result; the rest of the row is still brought up to date. The
  // result stands when the closed rounds left it as it was and the open round
  // picks it as it did on the last pass (or not at all), without having
  // changed the group either time: the open round's pick then folds the same
  // values into it (its time reaches the report, not the row), provided a
  // closed round had picked it (else the round's time is its first).
  const bool may_keep = rc.rows_epoch == epoch;
  for (uint32_t g = 0; g < groups; ++g) {
    const uint8_t open_pick = g < open.picks.size() ? open.picks[g] : 0;
    const bool overlaid = g < open.overlay_of.size() && open.overlay_of[g] != UINT32_MAX;
    PulseRowSlot& slot = rc.slots[g];
    const GroupKey key = open.key(state, g);
    const bool result_stands =
        may_keep && slot.built && slot.key == key && slot.row && g < state.result_moved.size() &&
        !state.result_moved[g] && open_pick == slot.last_open_pick && !overlaid &&
        !slot.last_overlaid && (open_pick == 0 || (g < state.results.size() && state.results[g])) &&
        g < rc.order_keys.size() && rc.order_keys[g].used;
    const PulseGroupResult* held = result_stands ? nullptr : open.result_at(state, g, scratch);
    if (result_stands) {
      order_keys[g] = rc.order_keys[g];
    } else {
      if (!held) continue;
      PulseRowOrderKey& k = order_keys[g];
      k.first_round = held->first_round;
      k.first_category = held->first_category;
      k.last_value = held->last_value;
      k.ticker_hash = held->stats.ticker_hash;
      k.expiry = held->stats.expiry;
      k.strike_key = held->stats.strike_key;
      k.put = held->stats.put;
      k.used = true;
    }
    const PulseTickerEntry* e = entry_of[key.ticker];
    const bool fresh = !slot.built || slot.key != key || !slot.row;
    if (fresh) {
      const uint64_t ckey = cx.key_of(key.ticker, key.contract);
      const int64_t expiry = tape::contract_expiry(ckey);
      const std::string& name = cx.names[key.ticker];
      const uint32_t strike_key = tape::contract_strike(ckey);
      const char right = tape::contract_is_put(ckey) ? 'P' : 'C';
      const PulseExpiryTexts& dates = expiry_texts.of(expiry);
      // What follows the ticker in both symbols: expiry, right, strike.
      symbol_tail.assign(dates.ymd);
      symbol_tail.push_back(right);
      fmt::format_to(std::back_inserter(symbol_tail), "{:08}", strike_key);
      slot = PulseRowSlot{};
      slot.key = key;
      slot.expiry = expiry;
      slot.compact_at = static_cast<uint32_t>(rc.compact_text.size());
      rc.compact_text.append(name).append(symbol_tail);
      slot.compact_size = static_cast<uint32_t>(rc.compact_text.size() - slot.compact_at);
      slot.row = pulse_new_row();
      PulseRow& row = *slot.row;
      row.ticker = name;
      std::string symbol;
      if (pulse_ascii(name)) {
        symbol.reserve(std::max<size_t>(name.size(), 6) + symbol_tail.size());
        symbol.append(name);
        if (symbol.size() < 6) symbol.append(6 - symbol.size(), ' ');
        symbol.append(symbol_tail);
      } else {
        symbol = fmt::format("{:<6}{}", name, symbol_tail);
      }
      row.contract_symbol = std::make_shared<const std::string>(std::move(symbol));
      row.expiry_text = dates.dashed;
      row.expiry_day = static_cast<uint64_t>(expiry);
      row.strike = strike_key / 1000.0;
      row.put = right == 'P' ? 1 : 0;
    }
    const int64_t expiry = slot.expiry;
    PulseRowWriter w(slot);
#define KOVA_PULSE_PUT(field, value) w.put(&PulseRow::field, &PulseRowFigures::field, value)
    KOVA_PULSE_PUT(days_to_expiry, expiry - day);
    RowLabelInput in = slot.input;
    in.days_to_expiry = expiry - day;
    const bool reread = fresh || !e || rc.all_since || ticker_read[key.ticker] || group_read[g];
    if (reread) {
      in.bought_cents = in.sold_cents = in.day_volume = 0;
      slot.tape_oi = 0;
      if (const tape::SharedTicker* t = tape_of[key.ticker]) {
        auto lock = tape::lock_ticker(**t);
        const auto& st = (*t)->data.contract_stats;
        if (key.contract < st.size()) {
          const tape::ContractStats& c = st[key.contract];
          in.bought_cents = static_cast<uint64_t>(std::max<int64_t>(c.premium_by_side[0], 0));
          in.sold_cents = static_cast<uint64_t>(std::max<int64_t>(c.premium_by_side[1], 0));
          in.day_volume = uint64_t{c.size_by_side[0]} + c.size_by_side[1] + c.size_by_side[2];
          slot.tape_oi = c.largest_oi;
        }
      }
      const CategoryTotals sz = e ? e->sizes_of(key.contract) : CategoryTotals{};
      in.multi = sz[0];
      in.single = sz[1];
      in.other = sz[2];
    }
    uint8_t oi_from_table = slot.figures.oi_from_table;
    if (reread || oi_asked || slot.oi_revision != oi_revision) {
      const std::string_view compact(rc.compact_text.data() + slot.compact_at, slot.compact_size);
      const std::optional<uint32_t> table_oi =
          oi_asked ? sources.open_interest(compact) : tape::chain_oi_lookup(compact);
      oi_from_table = table_oi && *table_oi != 0 ? 1 : 0;
      in.open_interest = oi_from_table ? *table_oi : slot.tape_oi;
      slot.oi_revision = oi_revision;
    }
    if (fresh) {
      // A new row holds only its defaults: the labels go straight in.
      label_pulse_row(in, *slot.row);
      slot.row->has_open_interest = in.open_interest != 0 ? 1u : 0u;
      slot.row->open_interest = in.open_interest;
      slot.input = in;
    } else if (!(in == slot.input)) {
      PulseRow labels;
      label_pulse_row(in, labels);
      pulse_take_labels(w, std::move(labels));
      w.set(&PulseRow::has_open_interest, in.open_interest != 0 ? 1u : 0u);
      w.set(&PulseRow::open_interest, in.open_interest);
      slot.input = in;
    }
    KOVA_PULSE_PUT(oi_from_table, oi_from_table);
    const TickerPrice& price = cx.prices[key.ticker];
    const bool has_price = price.source != PriceSource::None;
    KOVA_PULSE_PUT(has_price, has_price);
    KOVA_PULSE_PUT(price, has_price ? price.price : 0.0);
    KOVA_PULSE_PUT(price_source, static_cast<uint8_t>(price.source));
    slot.built = true;
    if (result_stands) {
      by_group[g] = slot.row;
      continue;
    }
    const PulseGroupResult& r = *held;
    slot.last_open_pick = open_pick;
    slot.last_overlaid = overlaid ? 1 : 0;
    PulseTags tags;
    for (uint8_t c = 0; c < 5; ++c)
      if (r.categories & (1u << c)) tags.items[tags.count++] = c;
    KOVA_PULSE_PUT(tags, tags);
    KOVA_PULSE_PUT(last_value, r.last_value);
    KOVA_PULSE_PUT(size, r.group.size);
    KOVA_PULSE_PUT(repeat_score, r.stats.repeat_score);
    KOVA_PULSE_PUT(strike_score, r.stats.strike_score);
    KOVA_PULSE_PUT(flow_score, r.stats.flow_score);
    KOVA_PULSE_PUT(relative_volume, r.stats.relative_volume);
    KOVA_PULSE_PUT(largest_print_ms, pulse_ms(epoch, r.group.largest.time));
    KOVA_PULSE_PUT(largest_premium, static_cast<double>(r.group.largest.premium) / 100.0);
    KOVA_PULSE_PUT(best_value, r.best_value);
    // The open round's time is the report's: a row it picked keeps 0 there.
    const bool open_only = r.open == 1 && r.pick_count == 1;
    KOVA_PULSE_PUT(closed_first_round_ms, open_only ? 0 : pulse_ms(epoch, r.first_round));
    KOVA_PULSE_PUT(closed_round_ms, r.open == 1 ? 0 : pulse_ms(epoch, r.last_round));
    KOVA_PULSE_PUT(prints, r.group.prints);
    KOVA_PULSE_PUT(pick_count, r.pick_count);
    KOVA_PULSE_PUT(big, static_cast<uint8_t>(r.group.prints >= 11 && r.group.premium > 50'000'000));
    KOVA_PULSE_PUT(fallback, r.fallback);
    KOVA_PULSE_PUT(escalated, r.escalated);
    KOVA_PULSE_PUT(open, r.open);
    KOVA_PULSE_PUT(largest_side, r.group.largest.side);
    KOVA_PULSE_PUT(first_category, r.first_category);
#undef KOVA_PULSE_PUT
    by_group[g] = slot.row;
  }
  std::fill(state.result_moved.begin(), state.result_moved.end(), 0);
  if (state.result_moved.size() < state.results.size()) state.result_moved.resize(state.results.size(), 1);
  rc.rows_epoch = epoch;
  const std::vector<uint32_t>& order = pulse_row_order(rc, std::move(order_keys));
  report.rows.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) report.rows[i] = std::move(by_group[order[i]]);
  rc.clear_since();
  report.closed_rounds = state.closed_rounds;
  report.open_round_ms = pulse_ms(epoch, open.round_time);
  slot = std::move(state);
  if (timing) write_timing(fmt::format("pulse: rows to {} µs\n", elapsed()));

  cache.context = std::move(gated.context);
  report.no_price_tickers = std::move(gated.no_price_tickers);
  report.prints_considered = gated.considered;
  report.prints_passed = gated.passed;
  report.prints_outside_band = gated.outside_band;
  report.prints_no_price = gated.no_price;
  report.tickers_without_price = gated.tickers_without_price;
  report.prints_left_out_by_mode = gated.left_out_by_mode;
  report.newest_ms = newest_abs >= 0 ? newest_abs / 1000 : -((-newest_abs + 999) / 1000);
  report.coverage = tape::tape_ticker_coverage(tape, "", epoch / 1000, *report.newest_ms + 1);
  report.total_us = elapsed();
  return report;
}

PulseEngine& pulse_engine() {
  static PulseEngine engine;
  return engine;
}

}  // namespace kova::pulse
