// Store operations for the tape channel's stream and server messages. Each
// journals first and changes the tape second.

#include "core/tape/journal.h"

#include <algorithm>
#include <cmath>

#include "core/tape/agg.h"

namespace kova::tape {

namespace journal_detail {
constexpr int64_t kLostMergeUs = 60'000'000;
constexpr size_t kMaxWatched = 200;
}  // namespace journal_detail

void open_tape_stream(TapeContext& ctx, const StreamSubscription& p) {
  TapeStore& store = *ctx.store;
  if (ctx.vault) ctx.vault->stream_opened(p);
  const int64_t now = store.newest_us.load();
  {
    std::lock_guard g(store.status_lock);
    StatusBook& book = store.status;
    std::optional<std::vector<std::string>> tickers;
    if (!p.tickers.empty()) {
      tickers = p.tickers;
      std::sort(tickers->begin(), tickers->end());
      tickers->erase(std::unique(tickers->begin(), tickers->end()), tickers->end());
    }
    close_stream_status(book.statuses, p.key, now);
    StreamStatus s;
    s.id = book.next_status_id++;
    s.state = StatusState::opened;
    s.stream = p.key;
    s.tickers = std::move(tickers);
    const double cents = std::round(std::max(p.min_premium, 0.0) * 100.0);
    s.premium_floor_cents = cents >= 9.2e18     ? INT64_MAX
                            : std::isnan(cents) ? 0
                                                : static_cast<int64_t>(cents);
    book.statuses.push_back(std::move(s));
  }
  uint64_t resume_from = 0;
  if (auto it = ctx.streams.find(p.key);
      it != ctx.streams.end() && it->second.subscription == p && it->second.last_row != 0) {
    resume_from = it->second.last_row;
  }
  {
    std::lock_guard g(store.run_lock);
    if (resume_from == 0) {
      for (const PendingSubscription& ps : store.run.pending) {
        if (ps.tickers == p.tickers && ps.min_premium == p.min_premium) {
          resume_from = ps.last_row;
          break;
        }
      }
    }
    store.run.last_rows[p.key] = resume_from;
  }
  StreamState state;
  state.subscription = p;
  state.last_row = resume_from;
  state.newest_us = now;
  ctx.streams.insert_or_assign(p.key, std::move(state));
}

void note_server_run(TapeContext& ctx, std::string_view run) {
  TapeStore& store = *ctx.store;
  if (ctx.vault) ctx.vault->server_run(run);
  bool replaced = false;
  {
    std::lock_guard g(store.run_lock);
    RunState& r = store.run;
    if (!r.run_id.empty() && r.run_id != run) {
      replaced = true;
      for (auto& [k, s] : ctx.streams) {
        s.gaps.clear();
        s.last_row = 0;
      }
      for (auto& [k, v] : r.last_rows) v = 0;
      r.pending.clear();
      ctx.status_row_mark.reset();
      ctx.first_snapshot_head.reset();
      ctx.largest_snapshot_head = 0;
      ctx.seen_rows = SeenRows{};
    }
    r.run_id = std::string(run);
  }
  log_tape_event(store, RunSetEvent{replaced});
}

void note_connection_lost(TapeContext& ctx) {
  TapeStore& store = *ctx.store;
  if (ctx.vault) ctx.vault->connection_lost();
  {
    std::lock_guard g(store.status_lock);
    const int64_t now = store.newest_us.load();
    for (StreamStatus& s : store.status.statuses) {
      if (s.state == StatusState::live) {
        s.state = StatusState::interrupted;
        s.value2 = std::max(s.value1, now);
      }
    }
  }
  log_tape_event(store, StreamsInterruptedEvent{});
}

void note_status_row(TapeContext& ctx, std::optional<uint64_t> n) {
  if (!n) return;
  TapeStore& store = *ctx.store;
  if (ctx.vault) ctx.vault->status_row(*n);
  if (ctx.status_row_mark && *n > *ctx.status_row_mark) {
    const uint64_t lost = *n - *ctx.status_row_mark;
    {
      std::lock_guard g(store.status_lock);
      const int64_t now = store.newest_us.load();
      CoverageList& list = store.status.lost_rows;
      if (!list.spans.empty() && list.spans.back().kind == CoverageKind::skipped &&
          now - list.spans.back().end <= journal_detail::kLostMergeUs) {
        list.spans.back().word0 += lost;
        list.spans.back().end = std::max(list.spans.back().end, now);
      } else {
        add_coverage(list, now, now, skipped_span(lost));
      }
    }
    store.counters.lost_rows += lost;
    store.counters.missing_rows += lost;
    log_tape_event(store, PrintsSkippedEvent{lost});
    store.revision.fetch_add(1);
  }
  ctx.status_row_mark = *n;
}

void set_watched_tickers(TapeContext& ctx, std::span<const std::string> first,
                         std::span<const std::string> second) {
  using NameSet = std::set<std::string, std::less<>>;
  TapeStore& store = *ctx.store;
  if (ctx.vault) ctx.vault->watched_lists(first, second);
  NameSet w(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(
                                               first.size(), journal_detail::kMaxWatched)));
  NameSet f;
  for (const auto& name : second)
    if (w.count(name)) f.insert(name);
  NameSet old;
  {
    std::unique_lock g(store.watched_lock);
    old = std::move(store.watched_tickers);
    store.watched_tickers = w;
  }
  {
    std::unique_lock g(store.focus_lock);
    store.focus_tickers = f;
  }
  if (old != w) ctx.rings_dropped = false;

  std::vector<std::string> names;
  for (const auto& n : old)
    if (!w.count(n)) names.push_back(n);
  for (const auto& n : w)
    if (!old.count(n)) names.push_back(n);
  names.insert(names.end(), f.begin(), f.end());
  for (const auto& name : names) {
    SharedTicker t = tape_ticker_entry(store, name);
    if (!t) continue;
    bool wanted = w.count(name) > 0;
    if (wanted && ctx.rings_dropped) wanted = !f.empty() && f.count(name) > 0;
    auto guard = lock_ticker(*t);
    ensure_ticker_rings(t->data, wanted);
    refresh_ticker_memory(store, *t);
  }
}

void mark_stream_gap(TapeContext& ctx, std::string_view key) {
  TapeStore& store = *ctx.store;
  if (ctx.vault) ctx.vault->stream_gap_mark(key);
  store.counters.stream_gaps += 1;
  auto it = ctx.streams.find(key);
  if (it == ctx.streams.end() || !it->second.subscription.gap_tracking) {
    std::lock_guard g(store.status_lock);
    if (StreamStatus* s = newest_open_status(store.status.statuses, key)) {
      const int64_t now = store.newest_us.load();
      add_coverage(s->coverage, now, now, gap_span(kGapUnknown, 0));
    }
  }
  log_tape_event(store, StreamGapEvent{});
}

void close_tape_on_sign_out(TapeContext& ctx) {
  TapeStore& store = *ctx.store;
  if (auto link = std::move(ctx.vault)) link->sign_out();
  ctx.vault.reset();
  clear_tape_tickers(store);
  {
    std::lock_guard g(store.status_lock);
    store.status.statuses.clear();
    store.status.lost_rows.spans.clear();
    store.status.summary_cover.state = 2;
    store.status.summary_cover.waiting = false;
  }
  {
    std::lock_guard g(store.run_lock);
    store.run.run_id.clear();
    store.run.pending.clear();
    store.run.last_rows.clear();
  }
  {
    std::lock_guard g(store.event_lock);
    store.tape_events.clear();
  }
  store.day = kNoDay;
  store.epoch_us = 0;
  store.newest_us = 0;

  ctx.streams.clear();
  ctx.seen_rows = SeenRows{};
  ctx.changed_tickers.clear();
  ctx.status_row_mark.reset();
  ctx.capture.reset();
  ctx.resume_mark.reset();
  ctx.previous_applied.reset();
  ctx.first_snapshot_head.reset();
  ctx.largest_snapshot_head = 0;
  ctx.trim_mark = 0;
  store.revision.fetch_add(1);
}

}  // namespace kova::tape
