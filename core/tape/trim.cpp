// Memory trim: bring a tape over its budget back to 90 % of it.

#include <algorithm>

#include "core/tape/agg.h"
#include "core/tape/store.h"

namespace kova::tape {

namespace trim_detail {

using NameSet = std::set<std::string, std::less<>>;

// Drops the leading closed chunks whose newest row is below `cutoff` (all of
// them when `everything`); gives the rows dropped. Caller holds no lock.
uint64_t trim_ticker(TapeStore& store, TickerTape& ticker, uint64_t cutoff, bool everything) {
  auto guard = lock_ticker(ticker);
  TickerData& d = ticker.data;
  auto& closed = d.closed_chunks;
  auto newest_row = [](const TapeChunk& c) { return c.empty() ? 0 : row_time_us(c, c.rows() - 1); };
  if (closed.empty()) return 0;
  size_t n = closed.size();
  if (!everything) {
    if (newest_row(*closed.front()) >= cutoff) return 0;
    n = static_cast<size_t>(
        std::partition_point(closed.begin(), closed.end(),
                             [&](const auto& c) { return newest_row(*c) < cutoff; }) -
        closed.begin());
  }
  uint64_t dropped = 0;
  for (size_t i = 0; i < n; ++i) {
    const TapeChunk& c = *closed[i];
    const uint64_t bytes = chunk_byte_size(c);
    d.closed_chunk_bytes = d.closed_chunk_bytes > bytes ? d.closed_chunk_bytes - bytes : 0;
    if (!c.empty()) d.trimmed_before_us = std::max(d.trimmed_before_us, newest_row(c) + 1);
    dropped += c.rows();
  }
  closed.erase(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(n));
  d.stored_prints = d.stored_prints > dropped ? d.stored_prints - dropped : 0;
  d.unstored_prints += dropped;
  if (dropped > 0) {
    refresh_ticker_memory(store, ticker);
    ticker.revision.fetch_add(1);
  }
  return dropped;
}

}  // namespace trim_detail

void refresh_tape_aggregates(TapeContext& ctx) {
  using trim_detail::NameSet;
  TapeStore& store = *ctx.store;
  const uint64_t budget = store.memory_budget.load();
  if (store.memory_total() <= budget) return;
  store.arena->release_idle_blocks();
  if (ctx.trim_mark != 0 &&
      store.memory_total() < ctx.trim_mark + std::max<uint64_t>(budget / 64, 1'048'576))
    return;
  const uint64_t target = budget - budget / 10;

  {
    std::lock_guard g(store.cache_lock);
    for (auto& q : store.tape_answer_caches.queues) q.clear();
    store.cache_bytes = 0;
  }
  const std::vector<SharedTicker> tickers = tape_all_tickers(store);
  NameSet watched, focus;
  {
    std::shared_lock g(store.watched_lock);
    watched = store.watched_tickers;
  }
  {
    std::shared_lock g(store.focus_lock);
    focus = store.focus_tickers;
  }
  auto in = [](const NameSet& s, const TickerTape& t) { return s.find(*t.name) != s.end(); };

  // The tails' unused room goes first: it holds no rows, and a tail grows
  // back in small steps.
  for (const auto& t : tickers) {
    auto guard = lock_ticker(*t);
    if (t->data.tail.words.capacity() == t->data.tail.rows()) continue;
    refit_chunk(t->data.tail, t->data.tail.rows());
    refresh_ticker_memory(store, *t);
  }
  store.arena->release_idle_blocks();

  if (store.memory_total() > target && !ctx.rings_dropped) {
    ctx.rings_dropped = true;
    if (!watched.empty()) {
      for (const auto& t : tickers) {
        if (!in(watched, *t) || (!focus.empty() && in(focus, *t))) continue;
        auto guard = lock_ticker(*t);
        ensure_ticker_rings(t->data, false);
        refresh_ticker_memory(store, *t);
      }
    }
  }

  uint64_t rows = 0;
  const int64_t span_us = std::max<int64_t>(0, store.newest_us.load() - store.epoch_us.load());
  for (const uint64_t keep_s : {3'600ULL, 900ULL, 120ULL, 0ULL}) {
    if (store.memory_total() <= target) break;
    const int64_t cutoff_signed = span_us - static_cast<int64_t>(keep_s * 1'000'000);
    const uint64_t cutoff = cutoff_signed > 0 ? static_cast<uint64_t>(cutoff_signed) : 0;
    const bool everything = keep_s == 0;
    // Unwatched first, then watched but not in focus, then focus tickers.
    auto group_of = [&](const TickerTape& t) {
      if (watched.empty() || !in(watched, t)) return 0;
      if (focus.empty() || !in(focus, t)) return 1;
      return 2;
    };
    bool reached = false;
    for (int group = 0; group < 3 && !reached; ++group) {
      if (group == 1 && watched.empty()) continue;
      if (group == 2 && focus.empty()) continue;
      for (const auto& t : tickers)
        if (group_of(*t) == group) rows += trim_detail::trim_ticker(store, *t, cutoff, everything);
      store.arena->release_idle_blocks();  // blocks whose chunks all went
      reached = store.memory_total() <= target;
    }
    if (reached) break;
  }

  if (rows > 0) {
    uint64_t stored = store.counters.prints_stored.load();
    while (!store.counters.prints_stored.compare_exchange_weak(stored,
                                                               stored > rows ? stored - rows : 0)) {
    }
    store.counters.prints_counted_only += rows;
    log_tape_event(store, MemoryTrimmedEvent{rows});
    store.revision.fetch_add(1);
  }
  const uint64_t total = store.memory_total();
  store.over_budget = total > budget;
  ctx.trim_mark = total > target ? total : 0;
}

}  // namespace kova::tape
