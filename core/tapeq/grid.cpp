#include "core/tapeq/grid.h"

#include <map>
#include <memory>
#include <mutex>

#include "core/tapeq/print_record.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/totals.h"

namespace kova::tapeq {

namespace {

constexpr uint64_t kSessionOpenUs = 34'200'000'000;  // 09:30

// The running day totals of every contract as grid totals.
std::vector<ContractFlowTotals> flow_totals_of(const std::vector<tape::ContractStats>& stats) {
  std::vector<ContractFlowTotals> totals(stats.size());
  for (size_t i = 0; i < totals.size(); ++i) {
    for (size_t k = 0; k < 3; ++k) {
      totals[i].premium[k] = static_cast<uint64_t>(stats[i].premium_by_side[k]);
      totals[i].size[k] = stats[i].size_by_side[k];
    }
    totals[i].prints = stats[i].prints;
  }
  return totals;
}

}  // namespace

double grid_cell_value(GridMeasure m, const ContractFlowTotals& t) {
  using M = GridMeasure;
  const double pb = static_cast<double>(t.premium[0]) / 100.0;
  const double ps = static_cast<double>(t.premium[1]) / 100.0;
  const double pm = static_cast<double>(t.premium[2]) / 100.0;
  switch (m) {
    case M::premium: return pm + (ps + pb);
    case M::bought: return t.size[0];
    case M::sold: return t.size[1];
    case M::net_contracts: return static_cast<double>(t.size[0]) - static_cast<double>(t.size[1]);
    case M::bought_premium: return pb;
    case M::sold_premium: return ps;
    case M::net_premium: return pb - ps;
    case M::prints: return t.prints;
    default: break;
  }
  return static_cast<double>(uint64_t{t.size[0]} + t.size[1] + t.size[2]);
}

std::vector<StrikeGridRow> strike_grid_rows(GridMeasure measure, const tape::ContractKeys& keys,
                                            const std::vector<ContractFlowTotals>& totals) {
  std::map<std::pair<uint32_t, uint32_t>, std::pair<double, double>> groups;
  const size_t n = std::min(keys.size(), totals.size());
  for (size_t i = 0; i < n; ++i) {
    if (totals[i].prints == 0) continue;
    auto& g = groups[{tape::contract_expiry(keys[i]), tape::contract_strike(keys[i])}];
    (tape::contract_is_put(keys[i]) ? g.second : g.first) += grid_cell_value(measure, totals[i]);
  }
  std::vector<StrikeGridRow> rows;
  rows.reserve(groups.size());
  for (const auto& [k, v] : groups)
    rows.push_back({expiry_text(k.first), k.first, k.second / 1'000.0, v.first, v.second});
  return rows;
}

std::pair<uint64_t, uint64_t> tape_window_offsets(const tape::TapeStore& store,
                                                  const local::TapeWindow& window) {
  const uint64_t end = tape_now_offset(store) + 1;
  uint64_t start = 0;
  if (const auto* last = std::get_if<local::WindowLastSeconds>(&window)) {
    const uint64_t span = uint64_t{last->seconds} * 1'000'000;
    start = end < span ? 0 : end - span;
  } else if (const auto* since = std::get_if<local::WindowSince>(&window)) {
    start = tape::tape_offset_from_ms(store.epoch_us.load(), since->ms);
  }
  return {start, end};
}

StrikeGrid tape_strike_grid(const tape::TapeStore& store, std::string_view ticker,
                            const local::TapeWindow& window, GridMeasure measure) {
  StrikeGrid out;
  out.measure = measure;
  out.as_of = tape_as_of(store);
  const int64_t epoch = store.epoch_us.load();
  const auto [start, end] = tape_window_offsets(store, window);
  out.start_ms = tape::tape_ms_from_offset(epoch, start);
  out.end_ms = tape::tape_ms_from_offset(epoch, end);
  const auto entry = tape::tape_ticker_entry(store, ticker);
  if (!entry) {
    out.coverage = tape::tape_window_coverage(store, ticker, start, end, std::nullopt, false);
    return out;
  }
  tape::HeldSpan facts;
  std::vector<ContractFlowTotals> totals;
  tape::ChunkRange range;
  std::vector<tape::ContractDelta> snapshot;
  bool from_day_totals = false, with_snapshot = false;
  tape::SharedContractKeys keys;
  {
    auto lock = tape::lock_ticker(*entry);
    const auto& d = entry->data;
    facts = tape::held_span_of(d);
    keys = d.contract_keys;
    d.contract_keys_lent = true;
    if (d.first_us >= start) {
      from_day_totals = true;
      totals = flow_totals_of(d.contract_stats);
    } else {
      range = tape::chunk_rows_between(d, start, end);
      if (d.summary_part) {
        const uint64_t t0 = d.summary_part->to_us;
        if (std::max(t0, kSessionOpenUs) >= start && t0 < end) {
          snapshot = d.summary_part->deltas;
          with_snapshot = true;
        }
      }
    }
  }
  const tape::ContractKeys& key_list = *keys;
  if (!from_day_totals) {
    if (start < facts.held_from) {
      out.available = false;
      out.coverage = tape::tape_window_coverage(store, ticker, start, end, facts, false);
      return out;
    }
    totals.assign(key_list.size(), {});
    for_rows_between(range.chunks, start, end, [&](const tape::TapeChunk& c, size_t r) {
      const uint32_t ci = c.contract_index[r];
      if (ci >= totals.size()) return;
      auto& t = totals[ci];
      const unsigned side = row_side(c.words[r]);
      t.size[side] = tape::add_saturating(t.size[side], c.size[r]);
      t.premium[side] += static_cast<uint64_t>(tape::row_premium(c, r));
      t.prints = tape::add_saturating(t.prints, 1);
    });
    for (const auto& e : snapshot) {
      if (e.contract_index >= totals.size()) continue;
      auto& t = totals[e.contract_index];
      for (size_t k = 0; k < 3; ++k) {
        t.premium[k] += e.premium[k];
        t.size[k] = tape::add_saturating(t.size[k], e.size[k]);
      }
      t.prints = tape::add_saturating(t.prints, e.prints);
    }
  }
  out.rows = strike_grid_rows(measure, key_list, totals);
  const bool notes = !with_snapshot && !totals.empty() && start != 0;
  out.coverage = tape::tape_window_coverage(store, ticker, start, end, facts, notes);
  return out;
}

// ---- strike grid at a time ----

void fold_chunk_into_contract_totals(std::vector<ContractFlowTotals>& totals,
                                     const tape::TapeChunk& c, size_t n) {
  n = std::min(n, c.rows());
  for (size_t r = 0; r < n; ++r) {
    const uint32_t ci = c.contract_index[r];
    if (ci >= totals.size()) totals.resize(size_t{ci} + 1);
    auto& t = totals[ci];
    const unsigned side = row_side(c.words[r]);
    t.size[side] = tape::add_saturating(t.size[side], c.size[r]);
    t.premium[side] += static_cast<uint64_t>(tape::row_premium(c, r));
    t.prints = tape::add_saturating(t.prints, 1);
  }
}

namespace {

constexpr size_t kCheckpointRing = 0;

struct GridCheckpoint {
  size_t c = 0;  // chunks 0 to c − 1 are folded in
  std::shared_ptr<const std::vector<ContractFlowTotals>> totals;
};

struct GridCheckpoints {
  std::vector<tape::SharedChunk> chunks;
  std::vector<GridCheckpoint> points;
};

uint64_t checkpoint_bytes(const GridCheckpoints& g) {
  uint64_t b = 0;
  for (const auto& p : g.points) b += 40 * p.totals->capacity();
  return b;
}

uint64_t last_row_time(const tape::TapeChunk& c) {
  return c.empty() ? 0 : tape::row_time_us(c, c.rows() - 1);
}

}  // namespace

StrikeGrid tape_strike_grid_at(const tape::TapeStore& store, std::string_view ticker,
                               GridMeasure measure, std::optional<int64_t> at_ms) {
  StrikeGrid out;
  out.measure = measure;
  out.as_of = tape_as_of(store);
  const int64_t epoch = store.epoch_us.load();
  const uint64_t a = at_ms ? tape::tape_offset_from_ms(epoch, *at_ms) : tape::kOffsetCap;
  const uint64_t cutoff = (a / kMinuteUs + 1) * kMinuteUs;
  out.start_ms = tape::tape_ms_from_offset(epoch, 0);
  out.end_ms = tape::tape_ms_from_offset(epoch, cutoff);
  const auto entry = tape::tape_ticker_entry(store, ticker);
  if (!entry) {
    out.coverage = tape::tape_window_coverage(store, ticker, 0, cutoff, std::nullopt, false);
    return out;
  }
  tape::HeldSpan facts;
  tape::ChunkRange range;
  std::vector<ContractFlowTotals> totals;
  {
    auto lock = tape::lock_ticker(*entry);
    const auto& d = entry->data;
    facts = tape::held_span_of(d);
    if (facts.held_from != 0) {
      range = tape::chunk_rows_between(d, cutoff, UINT64_MAX);
      totals = flow_totals_of(d.contract_stats);
    } else {
      range = tape::ticker_all_chunks(d);
    }
  }
  static const tape::ContractKeys kNoKeys;
  const tape::ContractKeys& keys = range.contract_keys ? *range.contract_keys : kNoKeys;
  if (facts.held_from != 0) {
    if (cutoff < facts.held_from) {
      out.available = false;
      out.coverage = tape::tape_window_coverage(store, ticker, 0, cutoff, facts, false);
      return out;
    }
    // Backwards: the day totals less every row at or after the cutoff.
    for_rows_between(range.chunks, cutoff, UINT64_MAX, [&](const tape::TapeChunk& c, size_t r) {
      const uint32_t ci = c.contract_index[r];
      if (ci >= totals.size()) return;
      auto& t = totals[ci];
      const unsigned side = row_side(c.words[r]);
      t.size[side] -= std::min(t.size[side], c.size[r]);
      t.premium[side] -= static_cast<uint64_t>(tape::row_premium(c, r));
      t.prints -= t.prints > 0 ? 1 : 0;
    });
  } else {
    const auto& chunks = range.chunks;
    const size_t sealed = range.closed_count;
    const size_t usable = sealed > 0 ? sealed - 1 : 0;
    const std::string key(ticker);
    std::shared_ptr<const GridCheckpoints> cached;
    {
      std::lock_guard lock(store.cache_lock);
      for (const auto& e : store.tape_answer_caches.queues[kCheckpointRing])
        if (e.key == key) cached = std::static_pointer_cast<const GridCheckpoints>(e.answer);
    }
    std::vector<GridCheckpoint> points;
    bool dropped = false;
    if (cached) {
      const size_t limit = std::min({usable, chunks.size(), cached->chunks.size()});
      size_t same = 0;
      while (same < limit && cached->chunks[same] == chunks[same]) ++same;
      for (const auto& p : cached->points) {
        if (p.c <= same)
          points.push_back(p);
        else
          dropped = true;
      }
    }
    bool added = false;
    for (size_t c = (points.empty() ? 0 : points.back().c) + kCheckpointChunks; c <= usable;
         c += kCheckpointChunks) {
      auto next = points.empty() ? std::make_shared<std::vector<ContractFlowTotals>>()
                                 : std::make_shared<std::vector<ContractFlowTotals>>(*points.back().totals);
      for (size_t i = c - kCheckpointChunks; i < c; ++i)
        fold_chunk_into_contract_totals(*next, *chunks[i], chunks[i]->rows());
      points.push_back({c, std::move(next)});
      added = true;
    }
    if (added || dropped) {
      auto fresh = std::make_shared<GridCheckpoints>();
      const size_t covered = points.empty() ? 0 : points.back().c;
      fresh->chunks.assign(chunks.begin(), chunks.begin() + static_cast<ptrdiff_t>(covered));
      fresh->points = points;
      tape::CachedAnswer item{key, fresh, checkpoint_bytes(*fresh)};
      std::lock_guard lock(store.cache_lock);
      auto& ring = const_cast<tape::TapeStore&>(store).tape_answer_caches.queues[kCheckpointRing];
      std::erase_if(ring, [&](const tape::CachedAnswer& e) { return e.key == key; });
      ring.push_back(std::move(item));
      while (ring.size() > kMaxGridCheckpointTickers) ring.pop_front();
      recount_cache_bytes(store);
    }
    size_t from_chunk = 0;
    for (auto p = points.rbegin(); p != points.rend(); ++p) {
      const auto& last = *chunks[p->c - 1];
      if (last.empty() || last_row_time(last) < cutoff) {
        totals = *p->totals;
        from_chunk = p->c;
        break;
      }
    }
    for (size_t i = from_chunk; i < chunks.size(); ++i) {
      const auto& c = *chunks[i];
      if (!c.empty() && tape::row_time_us(c, 0) >= cutoff) break;
      fold_chunk_into_contract_totals(totals, c, tape::first_row_at_or_after(c, cutoff));
    }
    if (totals.size() < keys.size()) totals.resize(keys.size());
  }
  out.rows = strike_grid_rows(measure, keys, totals);
  out.coverage = tape::tape_window_coverage(store, ticker, 0, cutoff, facts, false);
  return out;
}

}  // namespace kova::tapeq
