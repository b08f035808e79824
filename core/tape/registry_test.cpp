#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/tape/journal.h"
#include "core/tape/refs.h"
#include "core/tape/store.h"
#include "core/tape/tape_test_util.h"

namespace kova::tape {
namespace {

using namespace kova::tape::testing;

bool data_rings(TapeContext& ctx, std::string_view name) {
  SharedTicker t = tape_ticker_entry(*ctx.store, name);
  auto g = lock_ticker(*t);
  return t->data.rings != nullptr;
}

TEST(TapeEvents, RingKeeps4096AndNumbersOnward) {
  TapeStore store(kLiveTapeBudget);
  for (int i = 0; i < 4'097; ++i) log_tape_event(store, StreamGapEvent{});
  const auto all = tape_events_since(store, 0);
  ASSERT_EQ(all.size(), 4'096u);
  EXPECT_EQ(all.front().seq, 2u);
  EXPECT_EQ(all.back().seq, 4'097u);
  EXPECT_TRUE(tape_events_since(store, 4'097).empty());
  EXPECT_EQ(tape_events_since(store, 4'095).size(), 2u);
}

TEST(TapeDayReset, ClearsTickersAndMovesStatusesToTheNewDay) {
  auto ctx = make_context();
  open_tape_stream(*ctx, StreamSubscription{"live", {}, 0, false});
  open_tape_stream(*ctx, StreamSubscription{"gone", {}, 0, false});
  ingest(*ctx, {feed_print("SPY", kHourUs)}, {}, "live");
  close_tape_stream(*ctx, "gone");
  {
    std::lock_guard g(ctx->store->cache_lock);
    ctx->store->tape_answer_caches.queues[0].push_back(CachedAnswer{"k", nullptr, 10});
  }
  SharedTicker kept = tape_ticker_entry(*ctx->store, "SPY");
  const uint64_t events_before = ctx->store->tape_event_seq;

  reset_tape_day(*ctx->store, kDay + 1);
  TapeStore& s = *ctx->store;
  EXPECT_TRUE(tape_all_tickers(s).empty());
  EXPECT_EQ(s.memory_total(), 0u);
  EXPECT_TRUE(s.tape_answer_caches.queues[0].empty());
  EXPECT_EQ(s.counters.prints_applied.load(), 0u);
  EXPECT_EQ(s.counters.batches.load(), 1u);  // runs on across days
  const int64_t epoch = tape_day_epoch_us(kDay + 1);
  EXPECT_EQ(s.epoch_us.load(), epoch);
  const auto events = tape_events_since(s, events_before);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<DayStartedEvent>(events[0].data).day, "2026-03-10");
  EXPECT_EQ(events[0].at_ms, epoch / 1'000);
  ASSERT_EQ(s.status.statuses.size(), 1u);
  EXPECT_EQ(s.status.statuses[0].stream, "live");
  EXPECT_EQ(s.status.statuses[0].state, StatusState::live);
  EXPECT_EQ(s.status.statuses[0].value1, epoch);
  // A reader that held the old ticker still reads the old day.
  auto g = lock_ticker(*kept);
  EXPECT_EQ(kept->data.print_count, 1u);
}

TEST(TapeRegistry, WatchedTickersGetRingsUnlessDropped) {
  auto ctx = make_context();
  const std::vector<std::string> watched = {"SPY", "QQQ"}, focus = {"QQQ", "IWM"};
  set_watched_tickers(*ctx, watched, focus);
  EXPECT_EQ(ctx->store->focus_tickers, (std::set<std::string, std::less<>>{"QQQ"}));
  ingest(*ctx, {feed_print("SPY", kHourUs)});
  EXPECT_TRUE(data_rings(*ctx, "SPY"));
  ctx->rings_dropped = true;  // as the memory trim leaves it
  const std::vector<std::string> more = {"SPY", "QQQ"};
  set_watched_tickers(*ctx, more, focus);  // same set: the flag stays
  EXPECT_TRUE(ctx->rings_dropped);
  ingest(*ctx, {feed_print("QQQ", kHourUs), feed_print("DIA", kHourUs)});
  EXPECT_TRUE(data_rings(*ctx, "QQQ"));
  EXPECT_FALSE(data_rings(*ctx, "DIA"));
  const std::vector<std::string> fewer = {"SPY"};
  set_watched_tickers(*ctx, fewer, {});  // the set changed: the flag clears
  EXPECT_FALSE(ctx->rings_dropped);
  EXPECT_FALSE(data_rings(*ctx, "QQQ"));
  EXPECT_TRUE(data_rings(*ctx, "SPY"));
}

TEST(TapeRegistry, FirstListIsCutAt200) {
  auto ctx = make_context();
  std::vector<std::string> many;
  for (int i = 0; i < 250; ++i) many.push_back("T" + std::to_string(1000 + i));
  const std::vector<std::string> focus = {"T1249", "T1000"};
  set_watched_tickers(*ctx, many, focus);
  EXPECT_EQ(ctx->store->watched_tickers.size(), 200u);
  EXPECT_EQ(ctx->store->focus_tickers, (std::set<std::string, std::less<>>{"T1000"}));
}

TEST(TapeConcurrency, ReadersSeeOrderedRowsWhileTheWriterIngests) {
  auto ctx = make_context();
  constexpr int kBatches = 200, kPerBatch = 100;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> reads{0};
  auto reader = [&] {
    while (!done.load()) {
      for (const SharedTicker& t : tape_all_tickers(*ctx->store)) {
        ChunkRange r;
        {
          auto g = lock_ticker(*t);
          r = chunk_rows_between(t->data, 0, UINT64_MAX);
        }
        uint64_t last = 0, rows = 0;
        for (const auto& c : r.chunks)
          for (size_t i = 0; i < c->rows(); ++i) {
            const OptionPrint p = decode_row(*c, i);
            ASSERT_GE(p.time_us, last);
            ASSERT_LT(p.contract_index, r.contract_keys->size());
            last = p.time_us;
            ++rows;
          }
        ASSERT_LE(rows, uint64_t{kBatches} * kPerBatch);
        reads.fetch_add(1);
      }
    }
  };
  std::thread r1(reader), r2(reader);
  for (int b = 0; b < kBatches; ++b) {
    std::vector<FeedPrint> batch;
    for (int i = 0; i < kPerBatch; ++i) {
      // Every tenth print is late, so closed chunks are copied while shared.
      const int64_t t = (i % 10 == 0) ? kHourUs + b * 7 + i : kHourUs * 2 + b * 1'000 + i;
      batch.push_back(feed_print(i % 2 ? "SPY" : "QQQ", t, 100.0 + b % 17));
      batch.back().trade_sequence = b * kPerBatch + i;
    }
    ingest(*ctx, batch);
  }
  done = true;
  r1.join();
  r2.join();
  EXPECT_EQ(ctx->store->counters.prints_stored.load(), uint64_t{kBatches} * kPerBatch);
}

}  // namespace
}  // namespace kova::tape

namespace kova::tape {
namespace {

using namespace kova::tape::testing;

// Closed chunks count once over every tape summed with one seen set; a
// tape's own counters and its tail's room always count.
TEST(TapeRegistry, TapeBytesCountEachClosedChunkOnce) {
  auto ctx = make_context();
  std::vector<FeedPrint> prints;
  for (int i = 0; i < 6'200; ++i) {
    prints.push_back(feed_print("SPY", kHourUs * 10 + i * 1'000));
    prints.back().trade_sequence = i;
  }
  ingest(*ctx, prints);
  const TapeStore& store = *ctx->store;
  const TickerData& spy = tape_ticker_entry(store, "SPY")->data;
  ASSERT_EQ(spy.closed_chunks.size(), 1u);
  const uint64_t own = store.index_bytes + store.ring_bytes + store.cache_bytes +
                       chunk_capacity_bytes(spy.tail);
  std::set<const TapeChunk*> seen;
  EXPECT_EQ(estimate_tape_bytes(store, seen), own + 4'096u * 28);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(estimate_tape_bytes(store, seen), own);
  std::set<const TapeChunk*> live = live_chunk_set(store);
  EXPECT_EQ(estimate_tape_bytes(store, live), own);
}

TEST(TapeRegistry, The65536thTickerOfADayIsDropped) {
  auto ctx = make_context();
  std::vector<FeedPrint> batch;
  for (int i = 0; i <= 65'535; ++i) batch.push_back(feed_print("T" + std::to_string(i), kHourUs));
  const IngestResult r = ingest(*ctx, batch);
  EXPECT_EQ(r.applied, 65'535u);
  EXPECT_EQ(r.dropped, 1u);
  EXPECT_EQ(tape_ticker_entry(*ctx->store, "T65535"), nullptr);
  EXPECT_EQ(ingest(*ctx, {feed_print("T0", kHourUs + 1)}).applied, 1u);  // the others go on
  EXPECT_FALSE(tape_ticker_index(*ctx, "NEW"));
}

TEST(TapeRegistry, ReferenceSamplesFromRows) {
  auto ctx = make_context();
  // A call and a put at the 100 strike, mids 2.00 and 1.50: parity 100.50.
  FeedPrint call = feed_print("SPY", kHourUs * 12, 100.0, 1, 2.0, false);
  FeedPrint put = feed_print("SPY", kHourUs * 12 + 1, 100.0, 1, 1.5, true);
  FeedPrint stale = feed_print("SPY", kHourUs * 11, 100.0, 1, 9.0, false);
  ingest(*ctx, {stale, call, put});
  SharedTicker t = tape_ticker_entry(*ctx->store, "SPY");
  ChunkRange rows;
  {
    auto g = lock_ticker(*t);
    rows = ticker_all_chunks(t->data);
  }
  RefSamples samples;
  samples.today = kDay;
  samples.ref_class = 1;
  const RefLevel level = build_ref_samples(samples, rows, kHourUs * 12 + 2);
  EXPECT_EQ(level.state, RefState::computed);
  EXPECT_DOUBLE_EQ(level.level, 100.5);
  EXPECT_EQ(level.expiry, kExpiry);
  EXPECT_DOUBLE_EQ(level.strike, 100.0);
}

}  // namespace
}  // namespace kova::tape
