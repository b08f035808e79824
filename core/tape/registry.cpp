// Ticker registry, day reset, the event ring and the store's read services.

#include <algorithm>

#include "core/tape/agg.h"
#include "core/tape/store.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::tape {

namespace registry_detail {
bool in_set(const std::shared_mutex& lock, const std::set<std::string, std::less<>>& set,
            std::string_view name) {
  std::shared_lock g(const_cast<std::shared_mutex&>(lock));
  return set.find(name) != set.end();
}
}  // namespace registry_detail

std::optional<uint16_t> tape_ticker_index(TapeContext& ctx, std::string_view name) {
  TapeStore& store = *ctx.store;
  {
    std::shared_lock g(store.map_lock);
    if (auto it = store.ticker_positions.find(name); it != store.ticker_positions.end())
      return it->second;
  }
  bool rings = registry_detail::in_set(store.watched_lock, store.watched_tickers, name);
  if (rings && ctx.rings_dropped)
    rings = registry_detail::in_set(store.focus_lock, store.focus_tickers, name);

  std::unique_lock g(store.map_lock);
  if (store.tickers.size() >= kMaxTickers) return std::nullopt;
  auto ticker = std::make_shared<TickerTape>(std::make_shared<const std::string>(name));
  ticker->data.tail = TapeChunk(ArenaAllocator<char>(store.arena));
  if (rings) ensure_ticker_rings(ticker->data, true);
  const auto position = static_cast<uint16_t>(store.tickers.size());
  store.tickers.push_back(std::move(ticker));
  store.ticker_positions.emplace(std::string(name), position);
  return position;
}

void mark_ticker_changed(ChangedTickers& changed, const TickerTape& ticker) { changed.mark(ticker); }

int64_t tape_day_epoch_us(int64_t day) {
  const int64_t five_utc = day * 86'400 + 18'000;
  const int64_t offset = ny_utc_offset(five_utc);
  const int64_t s = offset == -18'000 ? five_utc : day * 86'400 + 14'400;
  return s * 1'000'000;
}

void clear_tape_tickers(TapeStore& store) {
  std::vector<SharedTicker> released;
  {
    std::unique_lock g(store.map_lock);
    store.ticker_positions.clear();
    released.swap(store.tickers);
  }
  released.clear();  // outside the lock: the last holder frees the ticker
  store.arena->release_idle_blocks();
  {
    std::lock_guard g(store.cache_lock);
    for (auto& q : store.tape_answer_caches.queues) q.clear();
  }
  store.chunk_bytes = 0;
  store.index_bytes = 0;
  store.ring_bytes = 0;
  store.cache_bytes = 0;
  auto& c = store.counters;
  for (auto* counter :
       {&c.prints_applied, &c.prints_stored, &c.duplicates, &c.dropped, &c.earlier_day, &c.too_old,
        &c.prints_counted_only, &c.new_contracts, &c.gaps, &c.missing_rows, &c.skipped_rows,
        &c.summary_prints, &c.unplaced_rows, &c.repeated_rows, &c.batches_dropped})
    counter->store(0);
  for (auto& m : store.minute_counts) m.store(0, std::memory_order_relaxed);
  for (auto& r : store.rate_ring) r.store(0, std::memory_order_relaxed);
  store.rate_last_second = -1;
  store.over_budget = false;
}

void reset_stream_statuses(StatusBook& book, int64_t epoch) {
  book.lost_rows.spans.clear();
  std::erase_if(book.statuses,
                [](const StreamStatus& s) { return s.state == StatusState::closed; });
  for (auto& s : book.statuses) {
    s.live_spans.clear();
    s.coverage.spans.clear();
    switch (s.state) {
      case StatusState::live:
        s.value1 = epoch;
        break;
      case StatusState::interrupted:
        s.value1 = epoch;
        s.value2 = epoch;
        break;
      case StatusState::snapshot_complete:
      case StatusState::snapshot_missing:
      case StatusState::other:
        s.value2 = epoch;
        break;
      default:
        break;
    }
  }
}

void reset_tape_day(TapeStore& store, int64_t day) {
  clear_tape_tickers(store);
  const int64_t epoch = tape_day_epoch_us(day);
  {
    std::lock_guard g(store.status_lock);
    reset_stream_statuses(store.status, epoch);
  }
  store.day = day;
  store.epoch_us = epoch;
  store.newest_us = epoch;
  log_tape_event(store, DayStartedEvent{day_text(day)});
}

void raise_newest(TapeStore& store, int64_t t) {
  int64_t cur = store.newest_us.load();
  while (cur < t && !store.newest_us.compare_exchange_weak(cur, t)) {
  }
}

void log_tape_event(TapeStore& store, TapeEventData data) {
  std::lock_guard g(store.event_lock);
  TapeEvent e;
  e.data = std::move(data);
  e.seq = ++store.tape_event_seq;
  e.at_ms = time_math::floor_div(store.newest_us.load(), 1000);
  store.tape_events.push_back(std::move(e));
  if (store.tape_events.size() > kMaxTapeEvents) store.tape_events.pop_front();
}

std::vector<TapeEvent> tape_events_since(const TapeStore& store, uint64_t after) {
  std::lock_guard g(store.event_lock);
  std::vector<TapeEvent> out;
  auto it = std::partition_point(store.tape_events.begin(), store.tape_events.end(),
                                 [&](const TapeEvent& e) { return e.seq <= after; });
  out.assign(it, store.tape_events.end());
  return out;
}

SharedTicker tape_ticker_entry(const TapeStore& store, std::string_view name) {
  std::shared_lock g(store.map_lock);
  auto it = store.ticker_positions.find(name);
  if (it == store.ticker_positions.end()) return nullptr;
  return store.tickers[it->second];
}

std::vector<SharedTicker> tape_all_tickers(const TapeStore& store) {
  std::shared_lock g(store.map_lock);
  return store.tickers;
}

std::set<const TapeChunk*> live_chunk_set(const TapeStore& store) {
  std::set<const TapeChunk*> out;
  for (const auto& t : tape_all_tickers(store)) {
    auto g = lock_ticker(*t);
    for (const auto& c : t->data.closed_chunks) out.insert(c.chunk.get());
  }
  return out;
}

uint64_t estimate_tape_bytes(const TapeStore& store, std::set<const TapeChunk*>& seen) {
  uint64_t total = store.index_bytes.load() + store.ring_bytes.load() + store.cache_bytes.load();
  for (const auto& t : tape_all_tickers(store)) {
    auto g = lock_ticker(*t);
    total += chunk_capacity_bytes(t->data.tail);
    for (const auto& c : t->data.closed_chunks)
      if (seen.insert(c.chunk.get()).second) total += chunk_byte_size(*c.chunk);
  }
  return total;
}

void refresh_ticker_memory(TapeStore& store, TickerTape& ticker) {
  TickerData& t = ticker.data;
  const TickerMemory now = ticker_memory_estimate(t);
  ticker.memory_bytes = now.total();
  // Atomic adds of the difference (wrapping arithmetic makes a decrease work).
  store.chunk_bytes.fetch_add(now.chunk_bytes - t.reported_bytes.chunk_bytes);
  store.index_bytes.fetch_add(now.index_bytes - t.reported_bytes.index_bytes);
  store.ring_bytes.fetch_add(now.ring_bytes - t.reported_bytes.ring_bytes);
  t.reported_bytes = now;
}

}  // namespace kova::tape
