#include "core/greeks/strike_flow.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <mutex>

#include "core/local/local_answer.h"
#include "core/tape/store.h"
#include "core/tape/ticker_tape.h"
#include "core/tapeq/print_record.h"
#include "core/time/date_text.h"

namespace kova {

namespace {

constexpr int64_t kFlowUnseen = -1;
constexpr int64_t kFlowExcluded = -2;
constexpr uint64_t kFlowMinuteUs = 60'000'000;
constexpr uint64_t kFlowOpenUs = 34'200'000'000;  // 09:30 after the tape epoch

// Side class of a row: 0 bought, 1 sold, 2 other.
unsigned flow_side_class(uint64_t word) {
  const unsigned s = static_cast<unsigned>((word >> 8) & 3);
  return s < 2 ? s : 2;
}

FlowMinute& flow_minute_at(std::vector<FlowMinute>& list, int64_t minute) {
  auto it = std::lower_bound(list.begin(), list.end(), minute,
                             [](const FlowMinute& m, int64_t v) { return m.minute < v; });
  if (it == list.end() || it->minute != minute) it = list.insert(it, FlowMinute{minute, {}, {}, {}});
  return *it;
}

void flow_minute_add(FlowMinute& into, const FlowMinute& from) {
  for (size_t i = 0; i < 6; ++i) {
    into.premium[i] += from.premium[i];
    into.contracts[i] = tape::add_saturating(into.contracts[i], from.contracts[i]);
  }
  for (size_t i = 0; i < 2; ++i) into.prints[i] = tape::add_saturating(into.prints[i], from.prints[i]);
}

struct FlowCacheEntry {
  std::shared_ptr<const std::string> name;
  std::optional<uint32_t> expiry;
  uint64_t from = 0;
  uint64_t to = 0;
  std::shared_ptr<const std::vector<tape::SharedChunk>> chunks;
  std::shared_ptr<const StrikeFlowAgg> sums;
};

// A process-wide list of entries under its lock, oldest first.
template <class Entry>
struct FlowQueue {
  std::mutex mu;
  std::deque<Entry> entries;
};

template <class Entry>
FlowQueue<Entry>& flow_queue() {
  static FlowQueue<Entry> queue;
  return queue;
}

FlowQueue<FlowCacheEntry>& flow_cache() { return flow_queue<FlowCacheEntry>(); }

// What an answer was built from, per asked root: the ticker (or none) and
// the facts that change whenever its rows, contracts, summary or held span
// do.
struct FlowTickerStamp {
  std::weak_ptr<const tape::TickerTape> ticker;
  const void* keys = nullptr;
  const void* last_closed = nullptr;
  uint64_t revision = 0;
  uint64_t print_count = 0;
  uint64_t stored_prints = 0;
  uint64_t trimmed_before_us = 0;
  uint64_t newest_us = 0;
  uint64_t tail_rows = 0;
  uint64_t tail_reshapes = 0;
  uint64_t closed = 0;
  uint64_t key_count = 0;
  uint64_t summary_to_us = 0;
  uint64_t summary_deltas = 0;
  bool has_ticker = false;
  bool has_summary = false;
};

FlowTickerStamp flow_ticker_stamp(const tape::SharedTicker& entry) {
  FlowTickerStamp st;
  if (!entry) return st;
  const tape::TickerData& d = entry->data;
  st.ticker = entry;
  st.has_ticker = true;
  st.keys = d.contract_keys.get();
  st.last_closed = d.closed_chunks.empty() ? nullptr : d.closed_chunks.back().chunk.get();
  st.revision = entry->revision.load();
  st.print_count = d.print_count;
  st.stored_prints = d.stored_prints;
  st.trimmed_before_us = d.trimmed_before_us;
  st.newest_us = d.newest_us;
  st.tail_rows = d.tail.rows();
  st.tail_reshapes = d.tail_reshapes;
  st.closed = d.closed_chunks.size();
  st.key_count = d.contract_keys->size();
  if (d.summary_part) {
    st.has_summary = true;
    st.summary_to_us = d.summary_part->to_us;
    st.summary_deltas = d.summary_part->deltas.size();
  }
  return st;
}

bool same_flow_stamp(const FlowTickerStamp& a, const FlowTickerStamp& b) {
  const bool same_ticker = !a.ticker.owner_before(b.ticker) && !b.ticker.owner_before(a.ticker);
  return same_ticker && a.has_ticker == b.has_ticker && (!a.has_ticker || !a.ticker.expired()) &&
         a.keys == b.keys && a.last_closed == b.last_closed && a.revision == b.revision &&
         a.print_count == b.print_count && a.stored_prints == b.stored_prints &&
         a.trimmed_before_us == b.trimmed_before_us && a.newest_us == b.newest_us && a.tail_rows == b.tail_rows &&
         a.tail_reshapes == b.tail_reshapes && a.closed == b.closed && a.key_count == b.key_count &&
         a.has_summary == b.has_summary && a.summary_to_us == b.summary_to_us &&
         a.summary_deltas == b.summary_deltas;
}

bool same_flow_coverage(const tape::TapeCoverage& a, const tape::TapeCoverage& b) {
  const auto same_summary = [](const std::optional<tape::DaySummaryCover>& x,
                               const std::optional<tape::DaySummaryCover>& y) {
    if (x.has_value() != y.has_value()) return false;
    if (!x) return true;
    return x->floor_positive == y->floor_positive && std::bit_cast<uint64_t>(x->floor_usd) ==
               std::bit_cast<uint64_t>(y->floor_usd) && x->from_ms == y->from_ms && x->to_ms == y->to_ms &&
           x->kind == y->kind;
  };
  const auto same_floor = [](const std::optional<double>& x, const std::optional<double>& y) {
    return x.has_value() == y.has_value() && (!x || std::bit_cast<uint64_t>(*x) == std::bit_cast<uint64_t>(*y));
  };
  return a.since == b.since && same_floor(a.floor_usd, b.floor_usd) && a.newest_print == b.newest_print &&
         a.held_from == b.held_from && same_summary(a.day_summary, b.day_summary) && a.gaps == b.gaps &&
         a.gap_total == b.gap_total && a.skipped == b.skipped && a.missed == b.missed && a.complete == b.complete &&
         a.filling == b.filling;
}

// A whole answer with what it was built from: asked again with nothing new
// on the tape it is handed out as it is; when only the tape's newest time or
// the coverage note moved, a copy with those two renewed.
struct FlowAnswerEntry {
  std::string args;
  std::vector<FlowTickerStamp> stamps;
  int64_t epoch = 0;
  int64_t day = 0;
  uint64_t store_revision = 0;
  std::optional<int64_t> newest_ms;
  tape::TapeCoverage coverage;
  StrikeFlowAnswer answer;
};

FlowQueue<FlowAnswerEntry>& flow_answer_cache() { return flow_queue<FlowAnswerEntry>(); }

// Keeps `entry` as the newest answer of its shape.
void remember_flow_answer(FlowAnswerEntry entry) {
  std::lock_guard lock(flow_answer_cache().mu);
  auto& entries = flow_answer_cache().entries;
  std::erase_if(entries, [&](const FlowAnswerEntry& e) { return e.args == entry.args; });
  entries.push_back(std::move(entry));
  while (entries.size() > kStrikeFlowCacheEntries) entries.pop_front();
}

// Every argument an answer depends on, as one text.
std::string flow_args_text(const local::CoreArgs& args) {
  std::string out;
  for (const char* name : {"roots", "symbol", "expiry", "from", "to", "raw", "measure", "mode", "k", "movers", "win"}) {
    const auto v = args.get(name);
    out += v ? "1" : "0";
    if (v) out += *v;
    out += '\x1f';
  }
  return out;
}

// The shortest decimal text that reads back to the same number.
std::string strike_text_of(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The sums of one ticker's view in two parts: its sealed chunks (shared with
// the cache, refreshed there) and the rest. Sums add up part by part, so the
// two are merged like the sums of two roots.
struct TickerFlowSums {
  std::shared_ptr<const StrikeFlowAgg> sealed;
  StrikeFlowAgg tail;
};

TickerFlowSums ticker_flow_sums(const std::shared_ptr<const std::string>& name, const tape::ChunkRange& view,
                                std::optional<uint32_t> expiry, uint64_t from, uint64_t to) {
  const tape::ContractKeys& keys = *view.contract_keys;
  const size_t s = view.closed_count == 0 ? 0 : view.closed_count - 1;
  std::shared_ptr<const StrikeFlowAgg> reused;
  size_t n = 0;
  {
    std::lock_guard lock(flow_cache().mu);
    for (const auto& e : flow_cache().entries) {
      if (e.name != name || e.expiry != expiry || e.from != from || e.to != to) continue;
      const auto& held = *e.chunks;
      if (held.size() <= s && std::equal(held.begin(), held.end(), view.chunks.begin())) {
        reused = e.sums;
        n = held.size();
      }
      break;
    }
  }
  TickerFlowSums out;
  if (reused && n == s) {
    out.sealed = std::move(reused);
  } else {
    auto agg = reused ? std::make_shared<StrikeFlowAgg>(*reused) : std::make_shared<StrikeFlowAgg>();
    for (size_t i = n; i < s; ++i) strike_flow_add_chunk(*agg, keys, *view.chunks[i], expiry, from, to);
    out.sealed = agg;
    auto chunks = std::make_shared<const std::vector<tape::SharedChunk>>(view.chunks.begin(),
                                                                         view.chunks.begin() + static_cast<ptrdiff_t>(s));
    std::lock_guard lock(flow_cache().mu);
    auto& entries = flow_cache().entries;
    std::erase_if(entries, [&](const FlowCacheEntry& e) {
      return e.name == name && e.expiry == expiry && e.from == from && e.to == to;
    });
    entries.push_back({name, expiry, from, to, std::move(chunks), out.sealed});
    while (entries.size() > kStrikeFlowCacheEntries) entries.pop_front();
  }
  for (size_t i = s; i < view.chunks.size(); ++i)
    strike_flow_add_chunk(out.tail, keys, *view.chunks[i], expiry, from, to);
  return out;
}

struct KeptSummary {
  std::vector<tape::ContractDelta> deltas;
  tape::SharedContractKeys keys;
  uint64_t place = 0;
};

StrikeFlowPoint flow_point(const FlowMinute& m, int64_t t, std::string_view measure) {
  StrikeFlowPoint p;
  p.t = static_cast<double>(t);
  if (measure == "trades") {
    p.call = m.prints[0];
    p.put = m.prints[1];
    p.net = p.call - p.put;
    return p;
  }
  const bool money = measure == "premium";
  auto v = [&](size_t i) {
    return money ? static_cast<double>(m.premium[i]) / 100.0 : static_cast<double>(m.contracts[i]);
  };
  p.call_bought = v(0);
  p.call_sold = v(1);
  p.put_bought = v(3);
  p.put_sold = v(4);
  p.call = p.call_bought - p.call_sold;
  p.put = p.put_bought - p.put_sold;
  p.net = p.call - p.put;
  p.bought = p.call_bought + p.put_bought;
  p.sold = p.call_sold + p.put_sold;
  return p;
}

std::vector<FlowMover> flow_movers(const std::vector<StrikeFlowRow>& rows, int64_t start) {
  struct Candidate {
    double bought_in = 0, sold_in = 0;
    std::vector<std::pair<int64_t, double>> buckets;  // time, volume
    double strike = 0;
    bool put = false;
  };
  std::vector<Candidate> cands;
  for (const auto& row : rows) {
    for (int right = 0; right < 2; ++right) {
      Candidate c;
      c.strike = row.strike;
      c.put = right == 1;
      const size_t b = right * 3, s = right * 3 + 1;
      for (const auto& m : row.minutes) {
        if (m.contracts[b] == 0 && m.contracts[s] == 0) continue;
        const double v = static_cast<double>(m.contracts[b]) + static_cast<double>(m.contracts[s]);
        if (m.minute >= start) {
          c.bought_in += m.contracts[b];
          c.sold_in += m.contracts[s];
        }
        const int64_t bucket = m.minute / 300'000 * 300'000;
        if (!c.buckets.empty() && c.buckets.back().first == bucket)
          c.buckets.back().second += v;
        else
          c.buckets.emplace_back(bucket, v);
      }
      if (c.bought_in != 0 || c.sold_in != 0) cands.push_back(std::move(c));
    }
  }
  if (cands.empty()) return {};
  double sum_net = 0, sum_abs = 0, all_sum_in = 0, all_n_in = 0;
  for (const auto& c : cands) {
    const double net = c.bought_in - c.sold_in;
    sum_net += net;
    sum_abs += std::abs(net);
    for (const auto& [t, v] : c.buckets)
      if (t + 300'000 > start) all_sum_in += v, all_n_in += 1;
  }
  const double count = static_cast<double>(cands.size());
  const double mean = sum_net / count, mean_abs = sum_abs / count;
  double var = 0;
  for (const auto& c : cands) var += std::pow(c.bought_in - c.sold_in - mean, 2);
  var /= count;
  const double avg = all_n_in > 0 ? all_sum_in / all_n_in : 0;
  std::vector<FlowMover> out;
  for (const auto& c : cands) {
    double peak = -1, n_before = 0, sum_before = 0;
    int64_t peak_at = 0;
    bool has_peak = false;
    for (const auto& [t, v] : c.buckets) {
      if (t + 300'000 > start) {
        if (!has_peak || v >= peak) peak = v, peak_at = t, has_peak = true;
      } else {
        n_before += 1;
        sum_before += v;
      }
    }
    const double mean_before = n_before > 0 ? sum_before / n_before : 0;
    const double net = c.bought_in - c.sold_in;
    FlowMover m;
    if (cands.size() >= 5 && var > 0) m.z = (net - mean) / std::sqrt(var);
    const double baseline = n_before >= 3 && mean_before > 0 ? mean_before : avg;
    if (has_peak) {
      if (baseline > 0) m.surge = peak / baseline;
      m.peak_at = static_cast<double>(peak_at);
    }
    if (mean_abs > 0) m.share = std::abs(net) / mean_abs;
    if (c.bought_in + c.sold_in > 0) m.imbalance = net / (c.bought_in + c.sold_in);
    m.right = c.put ? "P" : "C";
    m.strike = c.strike;
    m.net = net;
    m.abs_net = std::abs(net);
    m.sold_side = net <= 0;
    out.push_back(std::move(m));
  }
  std::stable_sort(out.begin(), out.end(), [](const FlowMover& a, const FlowMover& b) {
    if (a.abs_net != b.abs_net) return a.abs_net > b.abs_net;
    if (a.strike != b.strike) return a.strike < b.strike;
    return a.right < b.right;
  });
  if (out.size() > kMaxMovers) out.resize(kMaxMovers);
  return out;
}

}  // namespace

void strike_flow_add_chunk(StrikeFlowAgg& agg, const tape::ContractKeys& keys, const tape::TapeChunk& chunk,
                           std::optional<uint32_t> expiry, uint64_t from, uint64_t to) {
  const size_t first = tape::first_row_at_or_after(chunk, from);
  const size_t last = std::max(first, tape::first_row_at_or_after(chunk, to));
  for (size_t r = first; r < last; ++r) {
    const uint32_t ci = chunk.contract_index[r];
    if (ci >= keys.size()) continue;  // a contract the key table does not know yet
    const uint64_t key = keys[ci];
    if (ci >= agg.slots.size()) agg.slots.resize(ci + 1, kFlowUnseen);
    int64_t& slot = agg.slots[ci];
    if (slot == kFlowUnseen) {
      if (expiry && tape::contract_expiry(key) != *expiry) {
        slot = kFlowExcluded;
      } else {
        const uint32_t strike = tape::contract_strike(key);
        const auto it = std::find(agg.strikes.begin(), agg.strikes.end(), strike);
        slot = it - agg.strikes.begin();
        if (it == agg.strikes.end()) {
          agg.strikes.push_back(strike);
          agg.minutes.emplace_back();
        }
      }
    }
    ++agg.expiry_prints[tape::contract_expiry(key)];
    if (slot < 0) continue;
    const uint64_t t = tape::row_time_us(chunk, r);
    FlowMinute& m = flow_minute_at(agg.minutes[static_cast<size_t>(slot)], static_cast<int64_t>(t / kFlowMinuteUs));
    const size_t right = tape::contract_is_put(key) ? 1 : 0;
    const size_t i = right * 3 + flow_side_class(chunk.words[r]);
    m.premium[i] += static_cast<uint64_t>(tape::row_premium(chunk, r));
    m.contracts[i] = tape::add_saturating(m.contracts[i], chunk.size[r]);
    m.prints[right] = tape::add_saturating(m.prints[right], 1);
  }
}

std::vector<StrikeFlowPoint> thin_to_800_points(std::vector<StrikeFlowPoint> points, bool keep_largest) {
  const size_t n = points.size();
  if (n <= kMaxSeriesPoints) return points;
  const size_t b = (n + kMaxSeriesPoints - 1) / kMaxSeriesPoints;
  std::vector<StrikeFlowPoint> out;
  out.reserve((n + b - 1) / b);
  for (size_t g = 0; g < n; g += b) {
    size_t pick = g;
    if (keep_largest)
      for (size_t i = g; i < std::min(n, g + b); ++i)
        if (std::abs(points[i].net) >= std::abs(points[pick].net)) pick = i;
    out.push_back(points[pick]);
  }
  return out;
}

tl::expected<StrikeFlowAnswer, std::string> tape_strike_flow(const tape::TapeStore& store,
                                                              const local::CoreArgs& args) {
  const std::string_view roots = args.get("roots").value_or(args.get("symbol").value_or(""));
  std::vector<std::string_view> names;
  for (size_t p = 0;;) {
    const size_t c = roots.find(',', p);
    names.push_back(roots.substr(p, c == std::string_view::npos ? std::string_view::npos : c - p));
    if (c == std::string_view::npos) break;
    p = c + 1;
  }
  std::optional<uint32_t> expiry;
  if (const auto e = args.get("expiry"); e && !e->empty() && *e != "all") {
    const auto day = parse_date_epoch_day(*e);
    if (!day || *day < 0 || *day > UINT32_MAX) return tl::unexpected(std::string(kNotAnExpiry));
    expiry = static_cast<uint32_t>(*day);
  }
  const int64_t epoch = store.epoch_us.load();
  const uint64_t from = tape::tape_offset_from_ms(epoch, local::int_arg_or(args, "from", 0));
  const uint64_t to = tape::tape_offset_from_ms(epoch, local::int_arg_or(args, "to", local::kFarFutureMs));
  const int64_t day = store.day.load();
  const uint64_t store_revision = store.revision.load();
  const bool want_raw = args.get("raw") == std::optional<std::string_view>("1");
  const bool want_movers = args.get("movers") == std::optional<std::string_view>("1");
  std::string args_text = flow_args_text(args);
  const auto summary_in_window = [&](const tape::TickerData& d) {
    if (!d.summary_part) return false;
    const uint64_t u = d.summary_part->to_us;
    return u < to && from <= std::max(u, kFlowOpenUs);
  };

  // The last answer of this shape, when its tickers have not moved since.
  {
    std::vector<FlowTickerStamp> stamps;
    std::optional<tape::HeldSpan> span;
    bool any_summary = false;
    for (const auto name : names) {
      const tape::SharedTicker entry = tape::tape_ticker_entry(store, name);
      if (!entry) {
        stamps.emplace_back();
        continue;
      }
      auto lock = tape::lock_ticker(*entry);
      stamps.push_back(flow_ticker_stamp(entry));
      if (!span) span = tape::held_span_of(entry->data);
      any_summary |= summary_in_window(entry->data);
    }
    std::optional<FlowAnswerEntry> hit;
    {
      std::lock_guard lock(flow_answer_cache().mu);
      for (const auto& e : flow_answer_cache().entries) {
        if (e.args != args_text || e.epoch != epoch || e.day != day || e.store_revision != store_revision ||
            e.stamps.size() != stamps.size())
          continue;
        bool same = true;
        for (size_t i = 0; i < stamps.size() && same; ++i) same = same_flow_stamp(e.stamps[i], stamps[i]);
        if (same) hit = e;
        break;
      }
    }
    if (hit) {
      const auto newest_ms = tapeq::tape_as_of(store);
      auto coverage = tape::tape_window_coverage(store, names.front(), from, to, span, !any_summary);
      if (newest_ms == hit->newest_ms && same_flow_coverage(coverage, hit->coverage)) return hit->answer;
      if (!want_movers || newest_ms == hit->newest_ms) {
        const StrikeFlowAnswer renewed = std::visit(
            [&](const auto& model) -> StrikeFlowAnswer {
              auto copy = std::make_shared<std::remove_cvref_t<decltype(*model)>>(*model);
              copy->newest_ms = newest_ms;
              copy->coverage = coverage;
              return std::shared_ptr<const std::remove_cvref_t<decltype(*model)>>(std::move(copy));
            },
            hit->answer);
        hit->newest_ms = newest_ms;
        hit->coverage = std::move(coverage);
        hit->answer = renewed;
        remember_flow_answer(std::move(*hit));
        return renewed;
      }
    }
  }

  bool complete = true;
  std::optional<tape::HeldSpan> span;
  std::vector<KeptSummary> summaries;
  std::vector<TickerFlowSums> sums;
  std::vector<FlowTickerStamp> built_from;
  for (const auto name : names) {
    const tape::SharedTicker entry = tape::tape_ticker_entry(store, name);
    if (!entry) {
      built_from.emplace_back();
      continue;
    }
    tape::ChunkRange view;
    tape::HeldSpan held;
    {
      auto lock = tape::lock_ticker(*entry);
      const auto& d = entry->data;
      built_from.push_back(flow_ticker_stamp(entry));
      held = tape::held_span_of(d);
      if (!span) span = held;
      if (summary_in_window(d))
        summaries.push_back({d.summary_part->deltas, d.contract_keys, std::max(d.summary_part->to_us, from)});
      d.contract_keys_lent = true;
      view = tape::ticker_snapshot(d);
    }
    if (held.held_from > from) complete = false;
    sums.push_back(ticker_flow_sums(entry->name, view, expiry, from, to));
  }

  // Merge by strike, in the order of the roots.
  std::map<uint32_t, std::vector<FlowMinute>> by_strike;
  std::map<uint32_t, uint64_t> expiry_prints;
  for (const auto& part : sums) {
    for (const StrikeFlowAgg* agg : {part.sealed.get(), &part.tail}) {
      for (const auto& [day, count] : agg->expiry_prints) expiry_prints[day] += count;
      for (size_t i = 0; i < agg->strikes.size(); ++i) {
        auto& list = by_strike[agg->strikes[i]];
        for (const auto& m : agg->minutes[i]) flow_minute_add(flow_minute_at(list, m.minute), m);
      }
    }
  }
  for (const auto& kept : summaries) {
    const auto& keys = *kept.keys;
    for (const auto& d : kept.deltas) {
      if (d.contract_index >= keys.size()) continue;
      const uint64_t key = keys[d.contract_index];
      expiry_prints[tape::contract_expiry(key)] += d.prints;
      if (expiry && tape::contract_expiry(key) != *expiry) continue;
      const size_t right = tape::contract_is_put(key) ? 1 : 0;
      FlowMinute add{static_cast<int64_t>(kept.place / kFlowMinuteUs), {}, {}, {}};
      for (size_t s = 0; s < 3; ++s) {
        add.premium[right * 3 + s] = d.premium[s];
        add.contracts[right * 3 + s] = d.size[s];
      }
      add.prints[right] = d.prints;
      auto& list = by_strike[tape::contract_strike(key)];
      flow_minute_add(flow_minute_at(list, add.minute), add);
    }
  }

  std::vector<StrikeFlowRow> rows;
  for (auto& [strike, list] : by_strike) {
    if (list.empty()) continue;
    StrikeFlowRow row;
    row.strike = strike / 1000.0;
    for (auto& m : list) {
      for (size_t i = 0; i < 6; ++i) {
        row.premium[i] += m.premium[i];
        row.contracts[i] = tape::add_saturating(row.contracts[i], m.contracts[i]);
      }
      for (size_t i = 0; i < 2; ++i) row.prints[i] = tape::add_saturating(row.prints[i], m.prints[i]);
      m.minute = tape::tape_ms_from_offset(epoch, static_cast<uint64_t>(m.minute) * kFlowMinuteUs);
    }
    row.minutes = std::move(list);
    rows.push_back(std::move(row));
  }

  const bool has_day = day != tape::kNoDay;
  const auto coverage = tape::tape_window_coverage(store, names.front(), from, to, span, summaries.empty());
  const auto newest_ms = tapeq::tape_as_of(store);
  const int64_t from_ms = tape::tape_ms_from_offset(epoch, from);
  const int64_t to_ms = tape::tape_ms_from_offset(epoch, to);

  const auto remember = [&](StrikeFlowAnswer answer) {
    remember_flow_answer({std::move(args_text), std::move(built_from), epoch, day, store_revision, newest_ms,
                          coverage, answer});
    return answer;
  };

  if (want_raw) {
    StrikeFlowRaw raw;
    raw.newest_ms = newest_ms;
    raw.coverage = coverage;
    for (const auto& [d, count] : expiry_prints)
      if (!has_day || d >= day) raw.expiries.emplace_back(tapeq::expiry_text(d), count);
    raw.strikes = std::move(rows);
    if (has_day) raw.day = tapeq::expiry_text(day);
    if (expiry) raw.expiry = tapeq::expiry_text(*expiry);
    raw.from_ms = from_ms;
    raw.to_ms = to_ms;
    raw.complete = complete;
    return remember(std::make_shared<const StrikeFlowRaw>(std::move(raw)));
  }

  StrikeFlow flow;
  flow.newest_ms = newest_ms;
  flow.coverage = coverage;
  flow.complete = complete;
  for (const auto& [d, count] : expiry_prints)
    if (!has_day || d >= day) flow.expiries.push_back(tapeq::expiry_text(d));
  std::vector<std::string> texts;
  for (const auto& row : rows) {
    const double cb = row.contracts[0], cs = row.contracts[1], pb = row.contracts[3], ps = row.contracts[4];
    texts.push_back(strike_text_of(row.strike));
    flow.totals.push_back({texts.back(), row.strike, (cb - cs) - (pb - ps), cb - cs, pb - ps, cb + cs, pb + ps});
  }

  const std::string_view measure = args.get("measure").value_or("delta");
  const bool five = args.get("mode") == std::optional<std::string_view>("5min");
  if (const auto k = args.get("k")) {
    for (size_t p = 0;;) {
      const size_t c = k->find(',', p);
      const std::string_view piece = k->substr(p, c == std::string_view::npos ? std::string_view::npos : c - p);
      const auto it = std::find(texts.begin(), texts.end(), piece);
      if (it != texts.end()) {
        const auto& row = rows[static_cast<size_t>(it - texts.begin())];
        std::vector<StrikeFlowPoint> points;
        if (five) {
          std::vector<std::pair<int64_t, FlowMinute>> buckets;
          for (const auto& m : row.minutes) {
            const int64_t b = m.minute - ((m.minute % 300'000) + 300'000) % 300'000;
            if (buckets.empty() || buckets.back().first != b) buckets.push_back({b, FlowMinute{}});
            flow_minute_add(buckets.back().second, m);
          }
          for (const auto& [b, m] : buckets) points.push_back(flow_point(m, b, measure));
        } else {
          for (const auto& m : row.minutes) points.push_back(flow_point(m, m.minute, measure));
        }
        flow.series[std::string(piece)] = thin_to_800_points(std::move(points), five);
      }
      if (c == std::string_view::npos) break;
      p = c + 1;
    }
  }

  if (want_movers) {
    const int64_t win = local::int_arg_or(args, "win", 30);
    const int64_t end = newest_ms ? std::min(*newest_ms, to_ms) : to_ms;
    int64_t start = std::max(from_ms, end - win * 60'000);
    start -= ((start % 60'000) + 60'000) % 60'000;
    flow.movers = flow_movers(rows, start);
    flow.movers_window = MoversWindow{std::round((end - start) / 60'000.0), static_cast<double>(start),
                                      static_cast<double>(end)};
  }
  std::string label(roots);
  for (size_t p = 0; (p = label.find(',', p)) != std::string::npos;) label.replace(p, 1, " + "), p += 3;
  flow.label = std::move(label);
  return remember(std::make_shared<const StrikeFlow>(std::move(flow)));
}

void clear_strike_flow_cache() {
  {
    std::lock_guard lock(flow_cache().mu);
    flow_cache().entries.clear();
  }
  std::lock_guard lock(flow_answer_cache().mu);
  flow_answer_cache().entries.clear();
}

size_t strike_flow_cache_size() {
  std::lock_guard lock(flow_cache().mu);
  return flow_cache().entries.size();
}

void register_strike_flow_kind(local::LocalAnswerer& answerer) {
  answerer.register_tape_kind("strike_flow", [](const local::TapeRequest& r) {
    auto answer = tape_strike_flow(r.tape, r.request.args);
    if (!answer) return local::LocalAnswer::fail(answer.error());
    local::LocalAnswer out;
    std::visit(
        [&](const auto& model) {
          out.model = model;
          out.type = &typeid(*model);
        },
        *answer);
    return out;
  });
}

}  // namespace kova
