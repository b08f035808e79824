#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/tape/journal.h"
#include "core/tape/store.h"
#include "core/tape/tape_test_util.h"

namespace kova::tape {
namespace {

using namespace kova::tape::testing;

TickerData& data_of(TapeContext& ctx, std::string_view name) {
  SharedTicker t = tape_ticker_entry(*ctx.store, name);
  EXPECT_TRUE(t) << name;
  return t->data;
}

std::vector<OptionPrint> all_rows(const TickerData& d) {
  std::vector<OptionPrint> out;
  const ChunkRange r = ticker_all_chunks(d);
  for (const auto& c : r.chunks)
    for (size_t i = 0; i < c->rows(); ++i) out.push_back(decode_row(*c, i));
  return out;
}

// A SPY print carrying row number n, n µs after 01:00.
FeedPrint numbered_spy_print(uint64_t n) {
  FeedPrint p = feed_print("SPY", kHourUs + static_cast<int64_t>(n));
  p.n = n;
  return p;
}

TEST(TapeDay, EpochIsNewYorkMidnight) {
  struct Case {
    int64_t day;
    int64_t epoch_us;
  };
  const Case cases[] = {
      {20'521, 1'773'028'800'000'000},   // Monday after the switch to daylight time
      {20'519, 1'772'859'600'000'000},   // Saturday, standard time
      {20'520, 1'772'946'000'000'000}};  // the day of the switch
  for (const Case& c : cases) EXPECT_EQ(tape_day_epoch_us(c.day), c.epoch_us) << c.day;
}

TEST(TapeIngest, ReplayedBatchAddsNothing) {
  auto ctx = make_context();
  std::vector<FeedPrint> batch;
  for (int i = 0; i < 10; ++i) {
    batch.push_back(feed_print("SPY", kHourUs * 10 + i * 1'000));
    if (i % 2 == 0) batch.back().n = 100 + i;  // half with row numbers, half by key only
    batch.back().trade_sequence = i;
  }
  EXPECT_EQ(ingest(*ctx, batch).applied, 10u);
  const IngestResult again = ingest(*ctx, batch);
  EXPECT_EQ(again.applied, 0u);
  EXPECT_EQ(again.duplicates, 10u);
  EXPECT_EQ(data_of(*ctx, "SPY").print_count, 10u);
  EXPECT_EQ(ctx->store->counters.prints_stored.load(), 10u);
}

TEST(TapeIngest, KeyDuplicatesAndNumberWins) {
  auto ctx = make_context();
  FeedPrint a = feed_print("SPY", kHourUs);
  FeedPrint b = a;
  b.size = 5;  // other fields differ, the row-order key is the same
  b.premium_cents = 5;
  EXPECT_EQ(ingest(*ctx, {a, b}).duplicates, 1u);
  FeedPrint numbered = a;
  numbered.n = 9;  // equal to a held row, but new by number: stored again
  EXPECT_EQ(ingest(*ctx, {numbered}).applied, 1u);
  EXPECT_EQ(data_of(*ctx, "SPY").stored_prints, 2u);
}

TEST(TapeIngest, InvalidPrintsAreDropped) {
  auto ctx = make_context();
  ingest(*ctx, {feed_print("SPY", kHourUs)});
  FeedPrint expiry = feed_print("SPY", kHourUs + 1);
  expiry.expiry_day = 65'536;
  FeedPrint strike = feed_print("SPY", kHourUs + 2, 0.0004);
  FeedPrint no_expiry = feed_print("SPY", kHourUs + 3);
  no_expiry.expiry_day.reset();
  FeedPrint week_later = feed_print("SPY", 8 * 24 * kHourUs);
  const IngestResult r = ingest(*ctx, {expiry, strike, no_expiry, week_later});
  EXPECT_EQ(r.applied, 0u);
  EXPECT_EQ(r.dropped, 4u);
  EXPECT_EQ(ctx->store->day.load(), kDay);

  // Times at the ends of the 64-bit range cannot start a day on an empty tape.
  auto empty = make_context();
  FeedPrint first = feed_print("SPY", 0), last = first;
  first.time_us = INT64_MIN;
  last.time_us = INT64_MAX;
  EXPECT_EQ(ingest(*empty, {first, last}).dropped, 2u);
  EXPECT_EQ(empty->store->day.load(), kNoDay);
}

TEST(TapeIngest, DayWindowAndMidBatchDayChange) {
  auto ctx = make_context();
  ingest(*ctx, {feed_print("SPY", kHourUs)});
  // 22 h + 1 µs after the epoch is still 22:00 New York of the same day.
  EXPECT_EQ(ingest(*ctx, {feed_print("SPY", 22 * kHourUs + 1)}).applied, 1u);
  EXPECT_EQ(ctx->store->day.load(), kDay);

  const int64_t next_day = 24 * kHourUs + kHourUs * 10;  // 10:00 New York the next day
  const IngestResult r = ingest(*ctx, {feed_print("QQQ", kHourUs * 12), feed_print("SPY", next_day),
                                       feed_print("SPY", next_day + 1)});
  EXPECT_EQ(ctx->store->day.load(), kDay + 1);
  EXPECT_EQ(r.applied, 2u);
  EXPECT_EQ(r.dropped, 1u);
  EXPECT_EQ(ctx->store->counters.earlier_day.load(), 1u);
  EXPECT_EQ(tape_ticker_entry(*ctx->store, "QQQ"), nullptr);
  EXPECT_EQ(data_of(*ctx, "SPY").print_count, 2u);
  // A print of the old day now counts as of an earlier day.
  ingest(*ctx, {feed_print("SPY", kHourUs * 13)});
  EXPECT_EQ(ctx->store->counters.earlier_day.load(), 2u);
}

TEST(TapeIngest, TailSplitsAt6144Rows) {
  auto ctx = make_context();
  std::vector<FeedPrint> batch;
  for (int i = 0; i < 6'144; ++i) batch.push_back(feed_print("SPY", kHourUs + i));
  ingest(*ctx, batch);
  const TickerData& d = data_of(*ctx, "SPY");
  ASSERT_EQ(d.closed_chunks.size(), 1u);
  EXPECT_EQ(d.closed_chunks[0]->rows(), 4'096u);
  EXPECT_EQ(d.tail.rows(), 2'048u);
  EXPECT_EQ(d.closed_chunk_bytes, 4'096u * 28);
}

TEST(TapeIngest, LatePrintsAcrossChunkEdgesAndCopyOnWrite) {
  auto ctx = make_context();
  std::vector<FeedPrint> batch;
  for (int i = 0; i < 6'144; ++i) batch.push_back(feed_print("SPY", kHourUs + 10 * i));
  ingest(*ctx, batch);
  SharedTicker t = tape_ticker_entry(*ctx->store, "SPY");
  ChunkRange held;
  {
    auto g = lock_ticker(*t);
    held = ticker_all_chunks(t->data);
  }
  // Equal under the row-order key to the last row of the closed chunk and the
  // first of the tail: both are duplicates found across the edge.
  FeedPrint edge_last = batch[4'095];
  edge_last.size = 2;
  FeedPrint edge_first = batch[4'096];
  edge_first.size = 3;
  EXPECT_EQ(ingest(*ctx, {edge_last, edge_first}).duplicates, 2u);
  // A late print inside the closed chunk goes into a copy; the reader's chunk stays.
  EXPECT_EQ(ingest(*ctx, {feed_print("SPY", kHourUs + 5)}).applied, 1u);
  EXPECT_EQ(held.chunks[0]->rows(), 4'096u);
  auto g = lock_ticker(*t);
  EXPECT_EQ(t->data.closed_chunks[0]->rows(), 4'097u);
  EXPECT_EQ(t->data.closed_chunk_bytes, 4'097u * 28);
  EXPECT_EQ(decode_row(*t->data.closed_chunks[0], 1).time_us, static_cast<uint64_t>(kHourUs + 5));
}

// A batch of late prints, out of order, all into one closed chunk a reader
// holds: the reader's chunk stays, the grown chunk is cut to at most 8,192
// rows, rows stay in order and the byte count follows them.
TEST(TapeIngest, LateBatchIntoHeldClosedChunkSplits) {
  auto ctx = make_context();
  std::vector<FeedPrint> batch;
  for (int i = 0; i < 12'288; ++i) batch.push_back(feed_print("SPY", kHourUs + 10 * i));
  ingest(*ctx, batch);
  SharedTicker t = tape_ticker_entry(*ctx->store, "SPY");
  ChunkRange held;
  {
    auto g = lock_ticker(*t);
    ASSERT_EQ(t->data.closed_chunks.size(), 2u);
    held = ticker_all_chunks(t->data);
  }
  std::vector<FeedPrint> late;
  for (int i = 0; i < 5'000; ++i) late.push_back(feed_print("SPY", kHourUs + 10 * (i % 4'000) + 1 + i / 4'000));
  late.push_back(batch[7]);  // a duplicate of a held row
  late.push_back(late[3]);   // and of a row earlier in the batch
  std::shuffle(late.begin(), late.end(), std::mt19937(11));
  const IngestResult r = ingest(*ctx, late);
  EXPECT_EQ(r.applied, 5'000u);
  EXPECT_EQ(r.duplicates, 2u);
  EXPECT_EQ(held.chunks[0]->rows(), 4'096u);
  auto g = lock_ticker(*t);
  const TickerData& d = t->data;
  uint64_t bytes = 0, rows = 0;
  for (const auto& c : d.closed_chunks) {
    EXPECT_LE(c->rows(), 8'192u);
    bytes += chunk_byte_size(*c);
    rows += c->rows();
  }
  EXPECT_EQ(d.closed_chunk_bytes, bytes);
  EXPECT_EQ(rows + d.tail.rows(), 12'288u + 5'000u);
  const std::vector<OptionPrint> all = all_rows(d);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const OptionPrint& a, const OptionPrint& b) {
    return a.time_us < b.time_us;
  }));
}

TEST(TapeIngest, AnyArrivalOrderGivesTheSameTape) {
  std::mt19937 rng(7);
  std::vector<FeedPrint> prints;
  for (int i = 0; i < 20'000; ++i) {
    FeedPrint p = feed_print(i % 3 ? "SPY" : "QQQ",
                             kHourUs * 9 + static_cast<int64_t>(rng() % 4'000'000'000ULL),
                             100.0 + (rng() % 40), 1 + static_cast<int64_t>(rng() % 50),
                             0.01 * (1 + rng() % 900), rng() % 2);
    p.trade_sequence = i;  // every print has its own row-order key
    p.trade_exchange = static_cast<int64_t>(rng() % 20);
    p.side = static_cast<uint8_t>(rng() % 3);
    if (i % 4 == 0) p.n = 1'000 + static_cast<uint64_t>(i);
    if (i % 97 == 0) p.premium_cents += 1;
    if (i % 89 == 0) p.bid = 0.0001 * (1 + rng() % 10'000);
    if (i % 5 == 0) {  // many prints share a few time keys: the order falls to the later keys
      p.time_us = kHourUs * 9 + static_cast<int64_t>(rng() % 40) * 1'000'000;
      p.trade_exchange = 3;
    }
    prints.push_back(p);
  }
  std::vector<FeedPrint> sorted = prints;
  std::sort(sorted.begin(), sorted.end(),
            [](const FeedPrint& a, const FeedPrint& b) { return a.time_us < b.time_us; });
  auto reference = make_context();
  ingest(*reference, sorted);

  // Shuffled, in uneven batches, with repeats of earlier batches.
  std::vector<FeedPrint> shuffled = prints;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  auto other = make_context();
  std::vector<std::vector<FeedPrint>> batches;
  for (size_t at = 0; at < shuffled.size();) {
    const size_t n = std::min<size_t>(shuffled.size() - at, 1 + rng() % 700);
    batches.emplace_back(shuffled.begin() + at, shuffled.begin() + at + n);
    at += n;
    ingest(*other, batches.back());
    if (rng() % 3 == 0) ingest(*other, batches[rng() % batches.size()]);
  }
  for (const char* name : {"SPY", "QQQ"}) {
    SCOPED_TRACE(name);
    const TickerData& a = data_of(*reference, name);
    const TickerData& b = data_of(*other, name);
    EXPECT_EQ(a.print_count, b.print_count);
    EXPECT_EQ(a.premium_by_right_side, b.premium_by_right_side);
    EXPECT_EQ(a.size_by_right_side, b.size_by_right_side);
    ASSERT_EQ(a.top_prints.size(), b.top_prints.size());
    // Rows compare by content: contract indexes differ with arrival order.
    auto content = [](const TickerData& d) {
      std::vector<std::tuple<uint64_t, uint64_t, uint32_t, int64_t, uint32_t, uint32_t, uint32_t>>
          out;
      for (const OptionPrint& r : all_rows(d))
        out.emplace_back(r.time_us, (*d.contract_keys)[r.contract_index], r.trade_sequence,
                         r.premium, r.size, r.bid, r.ask);
      return out;
    };
    EXPECT_EQ(content(a), content(b));
    for (const auto& c : b.closed_chunks) EXPECT_LE(c->rows(), 8'192u);
  }
}

// Thousands of tickers in one batch, names alike in their first bytes: past
// the batch's own lookup table and through its clashes, every print still
// lands on its own ticker, and the changed set holds each name once.
TEST(TapeIngest, ManyTickersInOneBatchLandOnTheirOwn) {
  auto ctx = make_context();
  std::vector<FeedPrint> batch;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3'500; ++i) {
      batch.push_back(feed_print("TICKERS" + std::to_string(i), kHourUs * 10 + round * 1'000'000 + i));
      batch.back().size = i + 1;
    }
  EXPECT_EQ(ingest(*ctx, batch).applied, 7'000u);
  EXPECT_EQ(ctx->store->tickers.size(), 3'500u);
  EXPECT_EQ(ctx->changed_tickers.size(), 3'500u);
  for (int i : {0, 1, 2'999, 3'499}) {
    const TickerData& d = data_of(*ctx, "TICKERS" + std::to_string(i));
    EXPECT_EQ(d.print_count, 2u) << i;
    EXPECT_EQ(d.size_by_right_side[0] + d.size_by_right_side[1] + d.size_by_right_side[2], 2u * (i + 1)) << i;
  }
  ctx->changed_tickers.clear();
  ASSERT_EQ(ingest(*ctx, {feed_print("TICKERS7", kHourUs * 11)}).applied, 1u);
  EXPECT_EQ(ctx->changed_tickers.size(), 1u);
}

TEST(TapeIngest, GapTrackingAndLateFill) {
  auto ctx = make_context();
  open_tape_stream(*ctx, StreamSubscription{"s1", {"SPY"}, 0, true});
  ingest(*ctx, {numbered_spy_print(100)});
  EXPECT_EQ(ingest(*ctx, {numbered_spy_print(105)}).missing_rows, 4u);
  auto gap_count = [&] {
    std::lock_guard g(ctx->store->status_lock);
    const StreamStatus* s = newest_open_status(ctx->store->status.statuses, "s1");
    for (const CoverageSpan& span : s->coverage.spans)
      if (span.kind == CoverageKind::gap && span.word0 == kGapMissingRows) return span.word1;
    return uint64_t{0};
  };
  EXPECT_EQ(gap_count(), 4u);
  ingest(*ctx, {numbered_spy_print(102)});
  EXPECT_EQ(gap_count(), 3u);
  EXPECT_EQ(ctx->store->counters.missing_rows.load(), 3u);
}

// Rows missing between two snapshot heads belong to the store's counters and
// the restart event; the batch's own result counts only jumps inside the stream.
TEST(TapeIngest, SnapshotHeadGapStaysOutOfTheResult) {
  auto ctx = make_context();
  open_tape_stream(*ctx, StreamSubscription{"s1", {"SPY"}, 0, true});
  ingest(*ctx, {numbered_spy_print(100)});
  BatchInfo snapshot;
  snapshot.snapshot = true;
  snapshot.resumed = false;
  snapshot.head_n = 110;
  // Rows 101-110 lie between the heads; the snapshot carries 104 and 108.
  const IngestResult r = ingest(*ctx, {numbered_spy_print(104), numbered_spy_print(108)}, snapshot);
  EXPECT_EQ(r.applied, 2u);
  EXPECT_EQ(r.missing_rows, 0u);
  EXPECT_EQ(ctx->store->counters.missing_rows.load(), 8u);
  EXPECT_EQ(ctx->store->counters.gaps.load(), 1u);
  // The next row after the head opens no gap; a jump past it counts in the result.
  EXPECT_EQ(ingest(*ctx, {numbered_spy_print(111)}).missing_rows, 0u);
  EXPECT_EQ(ingest(*ctx, {numbered_spy_print(115)}).missing_rows, 3u);
  EXPECT_EQ(ctx->store->counters.missing_rows.load(), 11u);
}

TEST(TapeIngest, LateFillAfterFoldTouchesNoOtherSpan) {
  auto ctx = make_context();
  open_tape_stream(*ctx, StreamSubscription{"s1", {}, 0, true});
  ingest(*ctx, {numbered_spy_print(100)});
  ingest(*ctx, {numbered_spy_print(105)});  // gap A: 101-104
  ingest(*ctx, {numbered_spy_print(110)});  // gap B: 106-109
  {
    // Fill the coverage so that gap A folds away and every position shifts.
    std::lock_guard g(ctx->store->status_lock);
    StreamStatus* s = newest_open_status(ctx->store->status.statuses, "s1");
    for (int i = 0; i < 1'999; ++i) add_coverage(s->coverage, 0, 0, skipped_span(1));
  }
  ingest(*ctx, {numbered_spy_print(102)});  // fills A, which no longer exists
  std::lock_guard g(ctx->store->status_lock);
  const StreamStatus* s = newest_open_status(ctx->store->status.statuses, "s1");
  uint64_t counted = 0;
  for (const CoverageSpan& span : s->coverage.spans)
    if (span.kind == CoverageKind::gap && span.word0 == kGapMissingRows) counted += span.word1;
  EXPECT_EQ(counted, 0u);  // B folded too: nothing was decremented in its place
  for (const CoverageSpan& span : s->coverage.spans)
    if (span.kind == CoverageKind::skipped) {
      ASSERT_EQ(span.word0, 1u);
    }
}

TEST(TapeIngest, RowNumbersFarAheadDoNotGrowTheBitmap) {
  auto ctx = make_context();
  FeedPrint a = feed_print("SPY", kHourUs);
  a.n = 1;
  FeedPrint far = feed_print("SPY", kHourUs + 1);
  far.n = 1'000'000'000'000ULL;
  ingest(*ctx, {a});  // starts the day (a day start clears the day's counters)
  EXPECT_EQ(ingest(*ctx, {far}).applied, 1u);
  EXPECT_LE(ctx->seen_rows.words.size(), 1u);
  EXPECT_EQ(ctx->store->counters.unplaced_rows.load(), 1u);
  EXPECT_EQ(ctx->store->counters.gaps.load(), 0u);  // no row is missing
  EXPECT_EQ(ingest(*ctx, {far}).duplicates, 1u);  // still caught by its key
  EXPECT_EQ(ctx->store->counters.gaps.load(), 0u);
  // Within the window the bitmap grows as needed.
  SeenRows seen;
  EXPECT_TRUE(mark_seen_row(seen, 1'000));
  EXPECT_TRUE(mark_seen_row(seen, 10));
  EXPECT_FALSE(mark_seen_row(seen, 10));
  EXPECT_EQ(seen.base, 0u);
  bool placed = true;
  EXPECT_TRUE(mark_seen_row(seen, 64ULL * kMaxSeenWords, &placed));
  EXPECT_FALSE(placed);
}

TEST(TapeIngest, TrimmedTimeOnlyCountsNewNumberedPrints) {
  auto ctx = make_context();
  ingest(*ctx, {feed_print("SPY", kHourUs * 10)});
  {
    auto& d = data_of(*ctx, "SPY");
    d.trimmed_before_us = kHourUs * 11;
  }
  FeedPrint old_numbered = feed_print("SPY", kHourUs * 5);
  old_numbered.n = 77;
  FeedPrint old_plain = feed_print("SPY", kHourUs * 5 + 1);
  ingest(*ctx, {old_numbered, old_plain});
  const TickerData& d = data_of(*ctx, "SPY");
  EXPECT_EQ(d.print_count, 2u);
  EXPECT_EQ(d.stored_prints, 1u);
  EXPECT_EQ(d.unstored_prints, 1u);
  EXPECT_EQ(ctx->store->counters.too_old.load(), 1u);
}

}  // namespace
}  // namespace kova::tape
