#include "core/tapeq/status.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <shared_mutex>

#include "core/tape/tape_scan.h"
#include "core/tapeq/print_record.h"
#include "core/tapeq/totals.h"

namespace kova::tapeq {

TapeStatus tape_status(const tape::TapeStore& store) {
  TapeStatus s;
  s.as_of = tape_as_of(store);
  const int64_t a = store.rate_last_second.load();
  uint64_t recent = 0;
  for (int64_t k = 1; k <= 10; ++k)
    if (a - k >= 0) recent += store.rate_ring[static_cast<size_t>((a - k) % tape::kRateSlots)].load();
  s.prints_per_second = static_cast<double>(recent) / 10.0;
  const uint64_t span = tape_now_offset(store);
  {
    std::lock_guard lock(store.status_lock);
    std::optional<int64_t> least;
    for (const auto& st : store.status.statuses) {
      if (st.state == tape::StatusState::closed) continue;
      if (st.tickers) {
        ++s.open_listed_subscriptions;
        continue;
      }
      ++s.open_all_ticker_subscriptions;
      least = least ? std::min(*least, st.premium_floor_cents) : st.premium_floor_cents;
    }
    if (least) {
      s.has_floor = true;
      s.floor_usd = static_cast<double>(*least) / 100.0;
    }
  }
  if (const int64_t day = store.day.load(); day != tape::kNoDay) s.day = expiry_text(day);
  const auto& c = store.counters;
  s.prints_counted_today = c.prints_applied.load();
  s.prints_held = c.prints_stored.load();
  s.prints_let_go = c.prints_counted_only.load();
  s.prints_summarised = c.summary_prints.load();
  s.prints_received = c.rows_received.load();
  s.batches = c.batches.load();
  s.prints_repeated = c.repeated_rows.load();
  s.prints_skipped = c.skipped_rows.load();
  s.prints_refused = c.refused_rows.load();
  s.prints_earlier_day = c.earlier_day.load();
  const uint64_t duplicates = c.duplicates.load();
  s.prints_duplicate = duplicates - std::min(duplicates, s.prints_repeated);
  s.batches_dropped = c.batches_dropped.load();
  s.sequence_gaps = c.gaps.load();
  s.prints_missing = c.missing_rows.load();
  s.prints_lost_upstream = c.lost_rows.load();
  {
    std::shared_lock lock(store.map_lock);
    s.tickers = store.tickers.size();
    s.contracts = c.new_contracts.load();
    s.memory_budget_bytes = store.memory_budget.load();
    s.raw_bytes = store.chunk_bytes.load();
    s.totals_bytes = store.index_bytes.load();
    s.rings_bytes = store.ring_bytes.load();
    s.caches_bytes = store.cache_bytes.load();
  }
  s.core_bytes = s.raw_bytes + s.totals_bytes + s.rings_bytes + s.caches_bytes;
  if (span >= kMinuteUs) {
    const uint64_t m = span / kMinuteUs;
    if (m - 1 < store.minute_counts.size()) s.last_minute_prints = store.minute_counts[m - 1].load();
  }
  {
    std::shared_lock lock(store.watched_lock);
    s.watched_tickers = store.watched_tickers.size();
  }
  s.over_budget = store.over_budget.load();
  return s;
}

std::vector<std::shared_ptr<const std::string>> tape_ticker_list(const tape::TapeStore& store) {
  std::vector<std::shared_ptr<const std::string>> out;
  for (const auto& t : tape::tape_all_tickers(store)) out.push_back(t->name);
  return out;
}

tape::TapeEvent tape_event_clone(const tape::TapeEvent& event) { return event; }

UnusualAnswer tape_unusual_prints(const tape::TapeStore& store, std::string_view ticker,
                                  uint64_t n) {
  UnusualAnswer out;
  const ContractTotalsSnapshot snap = contract_totals_snapshot(store, ticker);
  struct Candidate {
    double ratio;
    uint64_t volume;
    uint32_t ticker;
    uint32_t contract;
  };
  std::vector<Candidate> cands;
  for (uint32_t t = 0; t < snap.tickers.size(); ++t) {
    const auto& stats = snap.tickers[t].stats;
    for (uint32_t i = 0; i < stats.size(); ++i) {
      const auto& s = stats[i];
      if (s.prints == 0) continue;
      if (s.largest_oi == 0) {
        ++out.without_open_interest;
        continue;
      }
      const uint64_t volume = uint64_t{s.size_by_side[0]} + s.size_by_side[1] + s.size_by_side[2];
      if (volume >= s.largest_oi)
        cands.push_back({static_cast<double>(volume) / s.largest_oi, volume, t, i});
    }
  }
  out.candidates = cands.size();
  auto key_of = [&](const Candidate& c) {
    const auto& keys = snap.tickers[c.ticker].keys;
    return keys && c.contract < keys->size() ? (*keys)[c.contract] : 0;
  };
  auto before = [&](const Candidate& x, const Candidate& y) {
    if (x.ratio != y.ratio) return x.ratio > y.ratio;  // finite and positive: total order
    if (x.volume != y.volume) return x.volume > y.volume;
    const std::string_view nx = *snap.tickers[x.ticker].name, ny = *snap.tickers[y.ticker].name;
    if (nx != ny) return nx < ny;
    const uint64_t kx = key_of(x), ky = key_of(y);
    if (kx != ky) return kx < ky;
    return std::pair(x.ticker, x.contract) < std::pair(y.ticker, y.contract);
  };
  const size_t limit = std::min<size_t>(std::clamp<uint64_t>(n, 1, kMaxContractRows), cands.size());
  std::partial_sort(cands.begin(), cands.begin() + static_cast<ptrdiff_t>(limit), cands.end(), before);
  cands.resize(limit);
  for (const auto& c : cands) {
    const auto& tt = snap.tickers[c.ticker];
    const auto& s = tt.stats[c.contract];
    const uint64_t key = key_of(c);
    UnusualRow r;
    r.contract = tape::scan_contract_symbol(*tt.name, key, true);
    r.expiry = expiry_text(tape::contract_expiry(key));
    r.ticker = tt.name;
    r.strike = tape::contract_strike(key) / 1'000.0;
    r.volume = c.volume;
    r.ratio = c.ratio;
    r.premium_usd = static_cast<double>(s.premium_by_side[0] + s.premium_by_side[1] +
                                        s.premium_by_side[2]) / 100.0;
    r.open_interest = s.largest_oi;
    r.bought = s.size_by_side[0];
    r.sold = s.size_by_side[1];
    r.put = tape::contract_is_put(key);
    out.rows.push_back(std::move(r));
  }
  out.coverage = day_totals_coverage(store, ticker, snap);
  out.as_of = tape_as_of(store);
  return out;
}

}  // namespace kova::tapeq
