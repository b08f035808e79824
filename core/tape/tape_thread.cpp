#include "core/tape/tape_thread.h"

#include <algorithm>
#include <chrono>

#include "core/alerts/alert_feed.h"
#include "core/diag/named_thread.h"
#include "core/feed/tape_frame.h"
#include "core/feed/wire_frame.h"
#include "core/live/alert_rows.h"
#include "core/live/event_sink.h"
#include "core/tape/ingest_ids.h"
#include "core/tape/journal.h"

namespace kova::tape {

TapeMessage TapeMessage::core_text(std::string id, std::string text) {
  TapeMessage m;
  m.kind = TapeMessageKind::core_text;
  m.id = std::move(id);
  m.payload = std::move(text);
  return m;
}

TapeMessage TapeMessage::bin1_frame(std::string id, std::string bytes) {
  TapeMessage m;
  m.kind = TapeMessageKind::bin1_frame;
  m.id = std::move(id);
  m.payload = std::move(bytes);
  return m;
}

TapeMessage TapeMessage::of(TapeMessageKind kind) {
  TapeMessage m;
  m.kind = kind;
  return m;
}

std::optional<std::string> tape_read_refusal(const TapeHandle& handle) {
  if (!handle.started || !handle.store) return std::string(kTapeNotReadText);
  return std::nullopt;
}

namespace {

std::span<const uint8_t> tape_bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

void tape_note_lost(TapeQueue& q, const TapeMessage& m) {
  q.lost_count.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(q.lost_mu);
    q.lost_ids.push_back(m.id);
  }
  if (m.kind == TapeMessageKind::bin1_frame && feed::bin1_scan_parts(tape_bytes_of(m.payload)))
    q.resync_wanted.store(true);
}

// Takes a frame's length off the backlog without going below 0; gives the
// backlog as it was.
uint64_t tape_take_backlog(TapeQueue& q, uint64_t len) {
  uint64_t cur = q.backlog_bytes.load();
  while (!q.backlog_bytes.compare_exchange_weak(cur, cur - std::min(len, cur))) {
  }
  return cur;
}

Clock& tape_clock(const TapeThreadState& st) { return st.hooks.clock ? *st.hooks.clock : system_clock(); }

void tape_post(const TapeThreadState& st, live::CoreEventKind kind) {
  if (st.hooks.events) st.hooks.events->post(live::CoreEvent{kind});
}

}  // namespace

bool tape_send(const TapeHandle& handle, TapeMessage message) {
  if (!handle.queue) return false;
  TapeQueue& q = *handle.queue;
  if (message.is_frame()) {
    const bool routable = message.kind == TapeMessageKind::core_text || handle.role == TapeRole::live;
    const uint64_t len = message.payload.size();
    bool accepted = false;
    {
      std::lock_guard lock(q.mu);
      const uint64_t pending = q.backlog_bytes.load();
      if (routable && handle.started && q.receiver && q.frames_queued < kTapeQueueMessages &&
          (pending == 0 || pending + len <= kTapeBacklogBytes)) {
        q.backlog_bytes.fetch_add(len);
        ++q.frames_queued;
        q.fifo.push_back(std::move(message));
        accepted = true;
      }
    }
    if (!accepted) {
      // A bin1 frame for a tape that was never started is simply dropped.
      if (routable) {
        tape_note_lost(q, message);
        // The store's intake counter reports the same drop to status readers.
        if (handle.store) handle.store->counters.batches_dropped.fetch_add(1, std::memory_order_relaxed);
      }
      return false;
    }
    q.ready.notify_one();
    return true;
  }
  {
    std::lock_guard lock(q.mu);
    if (!q.receiver) return false;
    if (q.fifo.size() - q.frames_queued >= kTapeControlCap) {
      q.lost_controls.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    q.fifo.push_back(std::move(message));
  }
  q.ready.notify_one();
  return true;
}

bool notify_tape_changed(TapeThreadState& st) {
  const int64_t period = st.hooks.shortest_refresh_ms ? st.hooks.shortest_refresh_ms() : 0;
  if (period <= 0) return true;
  const int64_t now = tape_clock(st).monotonic_ms();
  if (now - st.last_notify_ms >= std::max<int64_t>(period - 20, 0)) {
    st.last_notify_ms = now;
    tape_post(st, live::CoreEventKind::tape_changed);
    return true;
  }
  return false;
}

void notify_tape_batch(TapeThreadState& st, std::string_view key, std::span<const FeedPrint> prints,
                       const BatchInfo& info) {
  alerts::AlertFeed* feed = st.hooks.alerts;
  if (!feed || prints.empty()) return;
  const std::vector<std::string> symbols =
      st.hooks.stream_symbols ? st.hooks.stream_symbols(key) : std::vector<std::string>{};
  bool fired = false;
  {
    std::lock_guard lock(feed->lock);
    const std::optional<int64_t> start = feed->start_us;
    int64_t floor_cents = INT64_MAX;
    size_t kept = 0;
    for (const FeedPrint& p : prints)
      if (!start || p.time_us >= *start) {
        floor_cents = std::min(floor_cents, p.premium_cents);
        ++kept;
      }
    if (kept == 0) return;
    alerts::note_skipped_prints(feed->state, symbols, info.skipped, true,
                                static_cast<double>(floor_cents) / 100.0);
    const int64_t now = tape_clock(st).monotonic_ms();
    for (const FeedPrint& p : prints) {
      if (start && p.time_us < *start) continue;
      ++feed->state.prints_fed;
      fired |= alerts::alert_feed_print(feed->state, live::alert_print_of(p), false, now);
    }
  }
  if (fired) tape_post(st, live::CoreEventKind::alerts_fired);
}

namespace {

// Whether the alert engine will read the batch's prints: a feed with a rule
// enabled, for a batch that is not a plain snapshot. Asked before the prints
// are made so that their texts and identities are made only for it.
bool tape_alerts_read(const TapeThreadState& st, const BatchInfo& info) {
  if (info.snapshot && info.resumed != true) return false;
  alerts::AlertFeed* feed = st.hooks.alerts;
  if (!feed) return false;
  std::lock_guard lock(feed->lock);
  return alerts::alerts_any_enabled(feed->state);
}

// A decoded frame into the tape and the alert engine. `dict` is given for a
// binary frame (decoded to compact prints against it), null for a JSON one.
void tape_apply_batch(TapeThreadState& st, TapeContext& ctx, const std::string& key,
                      feed::DecodedTapeFrame& frame, const feed::TapeDictionary* dict) {
  // A rule enabled after this point first sees the next batch.
  const bool alerts_read = tape_alerts_read(st, frame.info);
  if (dict)
    start_tape_day_compact(ctx, key, frame, *dict,
                           alerts_read ? feed::PrintTexts::full : feed::PrintTexts::for_ingest);
  else
    start_tape_day(ctx, key, frame.prints, frame.info, frame.refused);
  if (alerts_read) notify_tape_batch(st, key, frame.prints, frame.info);
}

void tape_apply_json(TapeThreadState& st, TapeContext& ctx, TapeMessage& msg) {
  const uint64_t before = tape_take_backlog(*st.queue, msg.payload.size());
  if (st.queue->discard.load()) {
    if (before <= msg.payload.size()) st.queue->discard.store(false);
    return;
  }
  // Decoded over the thread's batch buffer, whose prints keep their texts' room.
  if (!feed::decode_json_tape_frame_into(msg.payload, st.scratch)) {
    // The frame claimed data the tape never got: its stream has a gap.
    mark_stream_gap(ctx, msg.id);
    return;
  }
  tape_apply_batch(st, ctx, msg.id, st.scratch, nullptr);
}

void tape_apply_binary(TapeThreadState& st, TapeContext& ctx, TapeMessage& msg) {
  TapeQueue& q = *st.queue;
  const auto bytes = tape_bytes_of(msg.payload);
  if (q.discard.load()) {
    if (feed::bin1_scan_parts(bytes)) {
      st.needs_generation = true;
      q.resync_wanted.store(true);
    }
    const uint64_t before = tape_take_backlog(q, bytes.size());
    if (before <= bytes.size()) q.discard.store(false);
    return;
  }
  tape_take_backlog(q, bytes.size());
  if (st.needs_generation) {
    feed::ByteCursor c(bytes);
    auto head = feed::read_bin1_record(c);
    if (!head || !head->new_generation) {
      mark_stream_gap(ctx, msg.id);
      return;
    }
  }
  auto decoded = feed::decode_tape_frame_compact(bytes, st.dictionary, st.scratch);
  if (!decoded) {
    st.scratch.compact.clear();
    st.scratch.prints.clear();
    st.needs_generation = true;
    q.resync_wanted.store(true);
    mark_stream_gap(ctx, msg.id);
    return;
  }
  st.needs_generation = false;
  tape_apply_batch(st, ctx, msg.id, st.scratch, &st.dictionary);
}

}  // namespace

bool apply_tape_message(TapeThreadState& st, TapeContext& ctx, TapeMessage msg) {
  switch (msg.kind) {
    case TapeMessageKind::core_text:
      tape_apply_json(st, ctx, msg);
      return true;
    case TapeMessageKind::bin1_frame:
      tape_apply_binary(st, ctx, msg);
      return true;
    case TapeMessageKind::stream_completeness:
      open_tape_stream(ctx, msg.stream);
      return true;
    case TapeMessageKind::stream_dropped:
      close_tape_stream(ctx, msg.id);
      return true;
    case TapeMessageKind::server_run:
      note_server_run(ctx, msg.id);
      return true;
    case TapeMessageKind::connection_ended:
      note_connection_lost(ctx);
      return true;
    case TapeMessageKind::feed_lost:
      note_status_row(ctx, msg.row);
      return true;
    case TapeMessageKind::held_streams:
      set_watched_tickers(ctx, msg.first, msg.second);
      return true;
    case TapeMessageKind::memory_budget:
      ctx.store->memory_budget.store(std::max(msg.budget, kMinTapeBudget));
      ctx.trim_mark = 0;
      refresh_tape_aggregates(ctx);
      return true;
    case TapeMessageKind::held_symbols:
      st.held_symbols = std::move(msg.first);
      return true;
    case TapeMessageKind::reset:
      close_tape_on_sign_out(ctx);
      return true;
    case TapeMessageKind::task:
      if (msg.task) msg.task(ctx);
      return true;
    case TapeMessageKind::stop:
      return false;
  }
  return true;
}

void run_tape_thread(TapeThreadState st, TapeContext ctx) {
  TapeQueue& q = *st.queue;
  const int64_t start = tape_clock(st).monotonic_ms();
  st.flush_ms = start;
  st.last_notify_ms = start;
  for (;;) {
    std::vector<std::string> lost;
    {
      std::lock_guard lock(q.lost_mu);
      lost.swap(q.lost_ids);
    }
    for (const std::string& key : lost) mark_stream_gap(ctx, key);

    std::optional<TapeMessage> msg;
    {
      std::unique_lock lock(q.mu);
      // A bounded real wait so that lost ids and tape-changed flushes are
      // served without traffic; every decision about time reads the clock.
      q.ready.wait_for(lock, std::chrono::milliseconds(100), [&] { return !q.fifo.empty(); });
      if (!q.fifo.empty()) {
        msg.emplace(std::move(q.fifo.front()));
        q.fifo.pop_front();
        if (msg->is_frame()) --q.frames_queued;
      }
    }
    if (msg) {
      if (!apply_tape_message(st, ctx, std::move(*msg))) break;
    } else if (st.queue.use_count() == 1) {
      break;  // every sender is gone
    }
    const int64_t now = tape_clock(st).monotonic_ms();
    // Changes are kept until the application has been told of them: a flush
    // that the notification period holds back is told at a later turn.
    if (now - st.flush_ms >= 250 && !ctx.changed_tickers.empty() && notify_tape_changed(st)) {
      ctx.changed_tickers.clear();
      st.flush_ms = now;
    }
  }
  std::lock_guard lock(q.mu);
  q.receiver = false;
  q.fifo.clear();
  q.frames_queued = 0;
}

TapeHandle spawn_tape_thread(uint64_t budget, TapeRole role, TapeThreadHooks hooks) {
  TapeHandle h;
  h.role = role;
  h.queue = std::make_shared<TapeQueue>();
  h.store = std::make_shared<TapeStore>(budget);
  {
    std::lock_guard lock(h.queue->mu);
    h.queue->receiver = true;
  }
  auto parts = std::make_shared<std::pair<TapeThreadState, TapeContext>>(TapeThreadState{}, TapeContext(h.store));
  parts->first.queue = h.queue;
  parts->first.hooks = std::move(hooks);
  auto started = spawn_detached_named_thread("tape", [parts]() mutable {
    auto owned = std::move(parts);
    run_tape_thread(std::move(owned->first), std::move(owned->second));
  });
  if (!started) {
    std::lock_guard lock(h.queue->mu);
    h.queue->receiver = false;
    return h;
  }
  h.started = true;
  return h;
}

}  // namespace kova::tape
