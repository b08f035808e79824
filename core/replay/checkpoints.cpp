#include "core/replay/checkpoints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "core/tape/agg.h"
#include "core/time/market_calendar.h"

namespace kova::replay {

namespace {

bool replay_log_on() {
  const char* v = std::getenv("KOVA_TERMINAL_REPLAY_LOG");
  return v != nullptr;
}

std::vector<std::atomic<uint64_t>*> counters_of(tape::TapeCounters& c) {
  return {&c.rows_received, &c.refused_rows,  &c.batches,      &c.batches_to_tell,
          &c.prints_applied, &c.prints_stored, &c.prints_counted_only, &c.duplicates,
          &c.dropped,       &c.earlier_day,   &c.too_old,      &c.new_contracts,
          &c.gaps,          &c.missing_rows,  &c.skipped_rows, &c.stream_gaps,
          &c.lost_rows,     &c.unplaced_rows};
}

uint64_t list_estimate(const std::vector<ReplayCheckpoint>& list, const tape::TapeStore& store) {
  std::set<const tape::TapeChunk*> seen = tape::live_chunk_set(store);
  uint64_t total = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it) total += estimate_checkpoint_bytes(*it, seen);
  return total;
}

}  // namespace

void thin_checkpoints(std::vector<ReplayCheckpoint>& list, const CheckpointEstimate& estimate) {
  if (list.empty()) return;
  const int64_t newest = list.back().time_ms;
  while (!list.empty()) {
    const size_t n = list.size();
    if (n <= kMaxCheckpoints && estimate(list) <= kCheckpointBytes) return;
    std::optional<size_t> a150, a330;
    for (size_t i = 0; i < n; ++i) {
      if (list[i].time_ms <= newest - 150'000) a150 = i;
      if (list[i].time_ms <= newest - 330'000) a330 = i;
    }
    size_t victim = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
      if (i != a150 && i != a330) {
        victim = i;
        break;
      }
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(victim));
  }
}

tape::TickerData copy_ticker_data(const tape::TickerData& d) {
  tape::TickerData c;
  c.contract_stats = d.contract_stats;
  for (const tape::ClosedChunk& cc : d.closed_chunks) cc.lent = true;
  c.closed_chunks = d.closed_chunks;
  c.tail = tape::clone_chunk(d.tail);
  c.minute_keys = d.minute_keys;
  c.minute_slots = d.minute_slots;
  c.top_prints = d.top_prints;
  c.contract_map = d.contract_map;
  d.contract_keys_lent = true;
  c.contract_keys = d.contract_keys;
  c.contract_keys_lent = true;
  c.trimmed_before_us = d.trimmed_before_us;
  c.unstored_prints = d.unstored_prints;
  c.size_by_right_side = d.size_by_right_side;
  c.premium_by_right_side = d.premium_by_right_side;
  c.print_count = d.print_count;
  c.expiries = d.expiries;
  if (d.rings) c.rings = std::make_unique<tape::TickerRings>(*d.rings);
  c.stored_prints = d.stored_prints;
  c.first_us = d.first_us;
  c.newest_us = d.newest_us;
  c.closed_chunk_bytes = d.closed_chunk_bytes;
  c.reported_bytes = d.reported_bytes;
  c.summary_part = d.summary_part;
  return c;
}

uint64_t estimate_checkpoint_bytes(const ReplayCheckpoint& cp, std::set<const tape::TapeChunk*>& seen) {
  uint64_t total = cp.own_bytes;
  for (const TickerCopy& t : cp.tickers)
    for (const tape::ClosedChunk& c : t.data.closed_chunks)
      if (seen.insert(c.chunk.get()).second) total += tape::chunk_byte_size(*c.chunk);
  return total;
}

std::string ny_clock_text(int64_t ms) {
  const int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const int64_t t = (((s + ny_utc_offset(s)) % 86'400) + 86'400) % 86'400;
  return fmt::format("{:02}:{:02}:{:02}", t / 3600, t % 3600 / 60, t % 60);
}

std::shared_ptr<CheckpointList> make_checkpoint_list() { return std::make_shared<CheckpointList>(); }

void save_replay_checkpoint(CheckpointList& checkpoints, tape::TapeContext& ctx, const std::string& day,
                            uint64_t minute, int64_t time_ms, Clock& clock) {
  const int64_t start = clock.monotonic_ms();
  tape::TapeStore& s = *ctx.store;
  ReplayCheckpoint cp;
  cp.day = day;
  cp.minute = minute;
  cp.time_ms = time_ms;
  cp.own_bytes = 8 * uint64_t{ctx.seen_rows.words.size()};
  for (const tape::SharedTicker& t : tape::tape_all_tickers(s)) {
    auto g = tape::lock_ticker(*t);
    TickerCopy copy{*t->name, copy_ticker_data(t->data)};
    cp.own_bytes += copy.data.reported_bytes.index_bytes + copy.data.reported_bytes.ring_bytes +
                    tape::chunk_byte_size(copy.data.tail);
    cp.tickers.push_back(std::move(copy));
  }
  {
    std::lock_guard g(s.event_lock);
    cp.events = s.tape_events;
    cp.event_seq = s.tape_event_seq;
  }
  {
    std::lock_guard run(s.run_lock);
    std::lock_guard status(s.status_lock);
    cp.statuses = s.status;
    cp.tape_day = s.day.load();
    cp.epoch_us = s.epoch_us.load();
    cp.newest_us = s.newest_us.load();
    for (auto* c : counters_of(s.counters)) cp.counters.push_back(c->load());
    for (const auto& m : s.minute_counts) cp.minute_counts.push_back(m.load());
    for (const auto& r : s.rate_ring) cp.rate_ring.push_back(r.load());
    cp.rate_last_second = s.rate_last_second.load();
    cp.run_text = s.run.run_id;
    cp.last_rows = s.run.last_rows;
    cp.streams = ctx.streams;
    cp.status_row_mark = ctx.status_row_mark;
    cp.seen_rows = ctx.seen_rows;
    cp.rings_dropped = ctx.rings_dropped;
  }
  std::lock_guard g(checkpoints.mu_);
  auto& list = checkpoints.list_;
  std::erase_if(list, [&](const ReplayCheckpoint& c) { return c.day != day || c.minute == minute; });
  list.push_back(std::move(cp));
  std::stable_sort(list.begin(), list.end(), [](const ReplayCheckpoint& a, const ReplayCheckpoint& b) {
    return a.time_ms < b.time_ms;
  });
  thin_checkpoints(list, [&s](const std::vector<ReplayCheckpoint>& l) { return list_estimate(l, s); });
  if (replay_log_on()) {
    std::string line = fmt::format("replay: checkpoint at minute {} ({}) in {} ms; kept {} ({} MB beyond the core):",
                                   minute, ny_clock_text(time_ms), clock.monotonic_ms() - start,
                                   list.size(), list_estimate(list, s) >> 20);
    for (const auto& c : list) line += " " + ny_clock_text(c.time_ms);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

std::optional<uint64_t> restore_replay_checkpoint(
    CheckpointList& checkpoints, tape::TapeContext& ctx, const std::string& day, int64_t target_ms, Clock& clock,
    const std::function<void(std::optional<uint64_t>)>& answer) {
  const int64_t start = clock.monotonic_ms();
  tape::TapeStore& s = *ctx.store;
  std::lock_guard cg(checkpoints.mu_);
  const auto& list = checkpoints.list_;
  const ReplayCheckpoint* chosen = nullptr;
  for (const ReplayCheckpoint& c : list)
    if (c.day == day && c.time_ms <= target_ms && (!chosen || c.time_ms >= chosen->time_ms)) chosen = &c;
  std::optional<uint64_t> result;
  if (chosen) {
    const ReplayCheckpoint& c = *chosen;
    std::map<std::string, uint64_t, std::less<>> revisions;
    for (const tape::SharedTicker& t : tape::tape_all_tickers(s)) revisions[*t->name] = t->revision.load();
    tape::clear_tape_tickers(s);
    std::set<std::string, std::less<>> watched, focus;
    {
      std::shared_lock g(s.watched_lock);
      watched = s.watched_tickers;
    }
    {
      std::shared_lock g(s.focus_lock);
      focus = s.focus_tickers;
    }
    {
      std::unique_lock g(s.map_lock);
      for (const TickerCopy& tc : c.tickers) {
        auto t = std::make_shared<tape::TickerTape>(std::make_shared<const std::string>(tc.name));
        auto it = revisions.find(tc.name);
        t->revision = it == revisions.end() ? 1 : it->second + 1;
        t->summary_to_us = tc.data.summary_part ? tc.data.summary_part->to_us : 0;
        t->data = copy_ticker_data(tc.data);
        t->data.reported_bytes = {};
        s.ticker_positions[tc.name] = static_cast<uint16_t>(s.tickers.size());
        s.tickers.push_back(std::move(t));
      }
    }
    {
      std::lock_guard g(s.status_lock);
      s.status = c.statuses;
      s.day = c.tape_day;
      s.epoch_us = c.epoch_us;
      s.newest_us = c.newest_us;
    }
    const auto counters = counters_of(s.counters);
    for (size_t i = 0; i < counters.size() && i < c.counters.size(); ++i) counters[i]->store(c.counters[i]);
    {
      std::lock_guard g(s.event_lock);
      s.tape_events = c.events;
      s.tape_event_seq = std::max(s.tape_event_seq, c.event_seq);
    }
    for (size_t i = 0; i < s.minute_counts.size() && i < c.minute_counts.size(); ++i)
      s.minute_counts[i].store(c.minute_counts[i]);
    for (size_t i = 0; i < s.rate_ring.size() && i < c.rate_ring.size(); ++i)
      s.rate_ring[i].store(c.rate_ring[i]);
    s.rate_last_second = c.rate_last_second;
    {
      std::lock_guard g(s.run_lock);
      s.run.run_id = c.run_text;
      s.run.last_rows = c.last_rows;
      s.run.pending.clear();
    }
    ctx.streams = c.streams;
    ctx.status_row_mark = c.status_row_mark;
    ctx.seen_rows = c.seen_rows;
    ctx.rings_dropped = c.rings_dropped;
    ctx.trim_mark = 0;
    ctx.changed_tickers.clear();
    for (const tape::SharedTicker& t : tape::tape_all_tickers(s)) {
      auto g = tape::lock_ticker(*t);
      bool wanted = watched.count(*t->name) > 0;
      if (wanted && ctx.rings_dropped) wanted = focus.count(*t->name) > 0;
      tape::ensure_ticker_rings(t->data, wanted);
      const tape::TickerMemory m = tape::ticker_memory_estimate(t->data);
      t->memory_bytes = m.total();
      s.chunk_bytes += m.chunk_bytes;
      s.index_bytes += m.index_bytes;
      s.ring_bytes += m.ring_bytes;
      t->data.reported_bytes = m;
      tape::mark_ticker_changed(ctx.changed_tickers, *t);
    }
    s.revision.fetch_add(1);
    if (s.memory_total() > s.memory_budget.load()) tape::refresh_tape_aggregates(ctx);
    result = c.minute;
  }
  if (replay_log_on()) {
    std::string line = fmt::format("replay: restore for {}: {} in {} ms; held", ny_clock_text(target_ms),
                                   result ? fmt::format("Some({})", *result) : std::string("None"),
                                   clock.monotonic_ms() - start);
    for (const auto& c : list) line += " " + c.day + "@" + ny_clock_text(c.time_ms);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (answer) answer(result);
  return result;
}

std::vector<std::pair<std::string, int64_t>> CheckpointList::times() const {
  std::lock_guard g(mu_);
  std::vector<std::pair<std::string, int64_t>> out;
  for (const auto& c : list_) out.emplace_back(c.day, c.time_ms);
  return out;
}

void CheckpointList::clear() {
  std::lock_guard g(mu_);
  list_.clear();
}

}  // namespace kova::replay
