#include "core/tape/tape_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/alerts/alert_feed.h"
#include "core/feed/feed_writer.h"
#include "core/live/event_sink.h"
#include "core/tape/journal.h"

namespace kova::tape {
namespace {

std::string json_frame(int n, bool snapshot = false, std::optional<bool> resumed = {}) {
  std::string s = R"({"rows":[{"timestamp":"2026-01-16T15:30:0)" + std::to_string(n % 10) +
                  R"(Z","ticker":"SPY","contract":"SPY260116C00600000","expiry":"2026-01-16","strike":600,)"
                  R"("option_type":"C","side":"ask","size":2,"price":1.5,"premium":300,"n":)" +
                  std::to_string(n) + "}]";
  if (snapshot) s += R"(,"snapshot":true)";
  if (resumed) s += std::string(R"(,"resumed":)") + (*resumed ? "true" : "false");
  return s + "}";
}

// A tape whose messages the test applies itself, in order, on its own thread.
struct TapeRig {
  ManualClock clock;
  live::ChannelEventSink sink;
  TapeHandle handle;
  TapeThreadState st;
  std::unique_ptr<TapeContext> ctx;

  TapeRig() {
    handle.queue = std::make_shared<TapeQueue>();
    handle.store = std::make_shared<TapeStore>(kMinTapeBudget);
    handle.started = true;
    handle.queue->receiver = true;
    ctx = std::make_unique<TapeContext>(handle.store);
    st.queue = handle.queue;
    st.hooks.clock = &clock;
    st.hooks.events = &sink;
  }
  // Applies everything queued, in arrival order, and the lost ids first.
  void pump() {
    std::vector<std::string> lost;
    {
      std::lock_guard lock(handle.queue->lost_mu);
      lost.swap(handle.queue->lost_ids);
    }
    for (auto& k : lost) mark_stream_gap(*ctx, k);
    for (;;) {
      std::optional<TapeMessage> m;
      {
        std::lock_guard lock(handle.queue->mu);
        if (handle.queue->fifo.empty()) return;
        m.emplace(std::move(handle.queue->fifo.front()));
        handle.queue->fifo.pop_front();
        if (m->is_frame()) --handle.queue->frames_queued;
      }
      apply_tape_message(st, *ctx, std::move(*m));
    }
  }
  TapeMessage record(std::vector<uint64_t>& out) {
    TapeMessage m = TapeMessage::of(TapeMessageKind::task);
    m.task = [&out](TapeContext& c) { out.push_back(c.store->counters.prints_applied.load()); };
    return m;
  }
};

TEST(TapeThread, ControlMessagesNeverOvertakeEarlierFrames) {
  TapeRig rig;
  std::vector<uint64_t> seen;
  for (size_t i = 0; i < kTapeQueueMessages; ++i)
    ASSERT_TRUE(tape_send(rig.handle, TapeMessage::core_text("c1", json_frame(static_cast<int>(i) + 1))));
  // The 4097th frame finds the queue full: dropped, counted, its id kept.
  EXPECT_FALSE(tape_send(rig.handle, TapeMessage::core_text("c1", json_frame(9999))));
  EXPECT_EQ(rig.handle.queue->lost_count.load(), 1u);
  EXPECT_EQ(rig.handle.store->counters.batches_dropped.load(), 1u);
  // Control messages still queue, behind the frames.
  ASSERT_TRUE(tape_send(rig.handle, rig.record(seen)));
  ASSERT_TRUE(tape_send(rig.handle, TapeMessage::of(TapeMessageKind::reset)));
  ASSERT_TRUE(tape_send(rig.handle, rig.record(seen)));
  rig.pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], 4096u);  // every earlier frame applied before the task
  EXPECT_EQ(rig.handle.store->counters.stream_gaps.load(), 1u);
  EXPECT_TRUE(tape_all_tickers(*rig.handle.store).empty());  // the reset came after them
  EXPECT_EQ(rig.handle.queue->backlog_bytes.load(), 0u);
}

TEST(TapeThread, BacklogRule) {
  TapeRig rig;
  TapeQueue& q = *rig.handle.queue;
  // With nothing outstanding a single payload above 64 MiB is accepted.
  EXPECT_TRUE(tape_send(rig.handle, TapeMessage::core_text("big", std::string(kTapeBacklogBytes + 10, ' '))));
  rig.pump();
  EXPECT_EQ(q.backlog_bytes.load(), 0u);
  q.backlog_bytes = 60ull << 20;
  EXPECT_FALSE(tape_send(rig.handle, TapeMessage::core_text("c9", std::string(5u << 20, ' '))));
  EXPECT_EQ(q.lost_count.load(), 1u);
  EXPECT_EQ(q.lost_ids, std::vector<std::string>{"c9"});
  EXPECT_EQ(rig.handle.store->counters.batches_dropped.load(), 1u);
  EXPECT_EQ(q.backlog_bytes.load(), 60ull << 20);
  // A bin1 frame goes only to the live tape.
  rig.handle.role = TapeRole::replay;
  EXPECT_FALSE(tape_send(rig.handle, TapeMessage::bin1_frame("c1", "\xB1")));
  EXPECT_EQ(q.lost_count.load(), 1u);
}

TEST(TapeThread, NotStartedHandleDropsAndSaysSo) {
  TapeHandle h;
  h.queue = std::make_shared<TapeQueue>();
  h.store = std::make_shared<TapeStore>(kMinTapeBudget);
  EXPECT_FALSE(tape_send(h, TapeMessage::of(TapeMessageKind::reset)));
  EXPECT_FALSE(tape_send(h, TapeMessage::core_text("c1", "{}")));
  EXPECT_EQ(tape_read_refusal(h), std::string("The tape is not being read yet."));
  h.started = true;
  EXPECT_FALSE(tape_read_refusal(h));
}

std::string bin_frame(bool new_generation, uint64_t generation) {
  feed::ByteWriter w;
  feed::Bin1Header h;
  h.new_generation = new_generation;
  h.generation = generation;
  feed::write_bin1_header(w, h);
  feed::Bin2BlockWriter b;
  b.dictionary.varint(0);
  b.dictionary.varint(1);
  b.dictionary.text("SPY");
  b.dictionary.varint(0);
  b.dictionary.varint(0);
  w.raw(b.finish());
  return w.str();
}

TEST(TapeThread, FailedBinaryFrameWaitsForANewGeneration) {
  TapeRig rig;
  TapeQueue& q = *rig.handle.queue;
  auto send = [&](std::string bytes) {
    ASSERT_TRUE(tape_send(rig.handle, TapeMessage::bin1_frame("c1", std::move(bytes))));
    rig.pump();
  };
  send(bin_frame(false, 1));  // no generation held yet
  EXPECT_EQ(rig.handle.store->counters.stream_gaps.load(), 1u);
  EXPECT_TRUE(q.resync_wanted.exchange(false));
  EXPECT_TRUE(rig.st.needs_generation);
  send(bin_frame(false, 1));  // dropped undecoded while waiting
  EXPECT_EQ(rig.handle.store->counters.stream_gaps.load(), 2u);
  EXPECT_FALSE(q.resync_wanted.load());
  send(bin_frame(true, 2));
  EXPECT_FALSE(rig.st.needs_generation);
  EXPECT_EQ(rig.handle.store->counters.stream_gaps.load(), 2u);
  send(bin_frame(false, 2));
  EXPECT_EQ(rig.handle.store->counters.batches.load(), 2u);
  // A JSON text that is no tape frame marks a gap as well.
  ASSERT_TRUE(tape_send(rig.handle, TapeMessage::core_text("c2", "not json")));
  rig.pump();
  EXPECT_EQ(rig.handle.store->counters.stream_gaps.load(), 3u);
}

TEST(TapeThread, DiscardThrowsFramesAwayUntilTheBacklogDrains) {
  TapeRig rig;
  TapeQueue& q = *rig.handle.queue;
  q.discard = true;
  {
    std::lock_guard lock(q.mu);
    q.fifo.push_back(TapeMessage::core_text("c1", std::string(400, ' ')));
    q.fifo.push_back(TapeMessage::bin1_frame("c1", bin_frame(true, 1) + std::string(600, '\0')));
    q.frames_queued = 2;
  }
  q.backlog_bytes = 1000;
  std::vector<uint64_t> seen;
  tape_send(rig.handle, rig.record(seen));
  // Apply the first frame alone.
  {
    std::optional<TapeMessage> m;
    {
      std::lock_guard lock(q.mu);
      m.emplace(std::move(q.fifo.front()));
      q.fifo.pop_front();
      --q.frames_queued;
    }
    apply_tape_message(rig.st, *rig.ctx, std::move(*m));
  }
  EXPECT_EQ(q.backlog_bytes.load(), 600u);
  EXPECT_TRUE(q.discard.load());
  rig.pump();
  EXPECT_EQ(q.backlog_bytes.load(), 0u);
  EXPECT_FALSE(q.discard.load());
  EXPECT_EQ(rig.handle.store->counters.batches.load(), 0u);
  // The thrown-away binary frame carried dictionary entries.
  EXPECT_TRUE(rig.st.needs_generation);
  EXPECT_TRUE(q.resync_wanted.load());
  EXPECT_EQ(rig.handle.store->counters.stream_gaps.load(), 0u);
}

TEST(TapeThread, TapeChangedFollowsTheShortestPanePeriod) {
  TapeRig rig;
  int64_t period = 0;
  rig.st.hooks.shortest_refresh_ms = [&] { return period; };
  auto events = [&] {
    size_t n = 0;
    while (rig.sink.channel().try_receive()) ++n;
    return n;
  };
  notify_tape_changed(rig.st);
  EXPECT_EQ(events(), 0u);  // no pane reads the tape
  period = 120;
  rig.st.last_notify_ms = rig.clock.monotonic_ms() - 1000;
  notify_tape_changed(rig.st);
  EXPECT_EQ(events(), 1u);
  rig.clock.advance_ms(99);
  notify_tape_changed(rig.st);
  EXPECT_EQ(events(), 0u);
  rig.clock.advance_ms(1);
  notify_tape_changed(rig.st);
  EXPECT_EQ(events(), 1u);
}

TEST(TapeThread, AChangeHeldBackByThePeriodIsToldLater) {
  ManualClock clock;
  live::ChannelEventSink sink;
  TapeThreadHooks hooks;
  hooks.clock = &clock;
  hooks.events = &sink;
  hooks.shortest_refresh_ms = [] { return int64_t{1'000}; };
  TapeHandle h = spawn_tape_thread(kMinTapeBudget, TapeRole::live, hooks);
  ASSERT_TRUE(h.started);
  ASSERT_TRUE(tape_send(h, TapeMessage::core_text("c1", json_frame(1))));
  std::promise<void> applied;
  TapeMessage task = TapeMessage::of(TapeMessageKind::task);
  task.task = [&](TapeContext&) { applied.set_value(); };
  ASSERT_TRUE(tape_send(h, std::move(task)));
  applied.get_future().get();
  // Within the first period nothing is told; once it has passed, the idle
  // thread tells the change it kept (no further print is needed).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(sink.channel().try_receive());
  clock.advance_ms(1'000);
  auto e = sink.channel().receive_for(std::chrono::seconds(10));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, live::CoreEventKind::tape_changed);
  ASSERT_TRUE(tape_send(h, TapeMessage::of(TapeMessageKind::stop)));
}

TEST(TapeThread, SnapshotsFeedAlertsOnlyWhenResumed) {
  TapeRig rig;
  alerts::AlertFeed feed;
  feed.state.rules = {alerts::Rule{.id = "r1", .name = "r1", .enabled = true}};
  feed.state.engine = alerts::build_alert_engine(feed.state.rules);
  rig.st.hooks.alerts = &feed;
  tape_send(rig.handle, TapeMessage::core_text("c1", json_frame(1, true)));
  rig.pump();
  EXPECT_EQ(feed.state.prints_fed, 0u);
  tape_send(rig.handle, TapeMessage::core_text("c1", json_frame(2, true, true)));
  rig.pump();
  EXPECT_EQ(feed.state.prints_fed, 1u);
  tape_send(rig.handle, TapeMessage::core_text("c1", json_frame(3)));
  rig.pump();
  EXPECT_EQ(feed.state.prints_fed, 2u);
  // The replay's start time keeps earlier prints away from the engine.
  feed.start_us = INT64_MAX;
  tape_send(rig.handle, TapeMessage::core_text("c1", json_frame(4)));
  rig.pump();
  EXPECT_EQ(feed.state.prints_fed, 2u);
}

TEST(TapeThread, RunsOnItsOwnThreadUntilStopped) {
  live::ChannelEventSink sink;
  TapeThreadHooks hooks;
  hooks.events = &sink;
  TapeHandle h = spawn_tape_thread(kMinTapeBudget, TapeRole::live, hooks);
  ASSERT_TRUE(h.started);
  ASSERT_TRUE(tape_send(h, TapeMessage::core_text("c1", json_frame(1))));
  std::promise<uint64_t> applied;
  TapeMessage task = TapeMessage::of(TapeMessageKind::task);
  task.task = [&](TapeContext& c) { applied.set_value(c.store->counters.prints_applied.load()); };
  ASSERT_TRUE(tape_send(h, std::move(task)));
  EXPECT_EQ(applied.get_future().get(), 1u);
  ASSERT_TRUE(tape_send(h, TapeMessage::of(TapeMessageKind::stop)));
}

}  // namespace
}  // namespace kova::tape
