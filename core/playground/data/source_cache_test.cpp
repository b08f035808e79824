// The shared source cache: sharing, staleness, failures, eviction, revision
// races, the cap on read threads and waits on the monotonic clock.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

#include "core/playground/data/source_cache.h"
#include "testing/fake_clock.h"
#include "testing/playground/scripted_fetch.h"
#include "testing/playground/scripted_source_reader.h"

namespace kova::playground {
namespace {

using kova::testing::FakeClock;
using kova::testing::ScriptedFetch;
using kova::testing::ScriptedSourceReader;

ToolTable one_column(double v, size_t rows = 1) {
  ToolTable t;
  EXPECT_TRUE(table_set_column(t, "v", std::vector<double>(rows, v)));
  return t;
}

double first_value(const SourceView& view) {
  return view.table ? view.table->columns.at(0).numbers().at(0) : -1;
}

// Waits (really) until no read thread runs.
void settle(const SourceCache& cache) {
  for (int i = 0; i < 5000 && cache.live_reads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(cache.live_reads(), 0u);
}

const SourceRefresh kLive{SourceRefresh::Mode::live, 0};
const SourceRefresh kOnce{SourceRefresh::Mode::once, 0};
const SourceArgs kSpx{{"symbol", "SPX"}};

struct CacheFixture : ::testing::Test {
  ManualClock clock;
  ScriptedFetch fetch{clock};
  std::shared_ptr<ScriptedSourceReader> reader = std::make_shared<ScriptedSourceReader>();
  std::shared_ptr<SourceCache> cache = std::make_shared<SourceCache>(fetch.fetcher(), clock);

  SourceView ask(const SourceArgs& args = kSpx, SourceRefresh refresh = kLive, int64_t wait_ms = 0,
                 SourceKind kind = SourceKind::quote) {
    return cache->request_source(reader, kind, args, refresh, wait_ms);
  }
};

TEST_F(CacheFixture, TwoToolsShareOneReadAndTable) {
  fetch.script_table("quote|symbol=SPX", one_column(5));
  const SourceView first = ask();
  const SourceView second = ask();
  EXPECT_EQ(first.state, SourceViewState::loading);
  EXPECT_EQ(second.state, SourceViewState::loading);
  settle(*cache);
  const SourceView a = ask(), b = ask();
  ASSERT_EQ(a.state, SourceViewState::ready);
  EXPECT_EQ(a.table, b.table);  // shared, not copied
  EXPECT_EQ(a.origin, "live");
  EXPECT_EQ(fetch.calls("quote|symbol=SPX"), 1u);
}

TEST_F(CacheFixture, StaleByRefreshKeepsShowingTheLastTable) {
  fetch.script_table("quote|symbol=SPX", one_column(1));
  fetch.script_table("quote|symbol=SPX", one_column(2));
  ask();
  settle(*cache);
  reader->advance_clock_ms(1'999);
  EXPECT_EQ(first_value(ask()), 1);
  EXPECT_EQ(fetch.calls("quote|symbol=SPX"), 1u);
  reader->advance_clock_ms(1);
  const SourceView refreshing = ask();  // starts the second read
  EXPECT_EQ(refreshing.state, SourceViewState::ready);
  EXPECT_EQ(first_value(refreshing), 1);
  EXPECT_EQ(refreshing.fetch_age_ms, 2'000u);
  settle(*cache);
  EXPECT_EQ(first_value(ask()), 2);
  EXPECT_EQ(fetch.calls("quote|symbol=SPX"), 2u);

  // Every 10 s: reused at 9 s, read again at 10 s.
  const SourceRefresh every10{SourceRefresh::Mode::every, 10};
  fetch.script_table("quote|symbol=QQQ", one_column(3));
  ask({{"symbol", "QQQ"}}, every10);
  settle(*cache);
  reader->advance_clock_ms(9'000);
  ask({{"symbol", "QQQ"}}, every10);
  EXPECT_EQ(fetch.calls("quote|symbol=QQQ"), 1u);
  reader->advance_clock_ms(1'000);
  ask({{"symbol", "QQQ"}}, every10);
  settle(*cache);
  EXPECT_EQ(fetch.calls("quote|symbol=QQQ"), 2u);
}

TEST_F(CacheFixture, OnceSourceRetriesAFailureAfterThirtySecondsOnly) {
  fetch.script_error("quote|symbol=SPX", "down");
  fetch.script_table("quote|symbol=SPX", one_column(7));
  ask(kSpx, kOnce);
  settle(*cache);
  const SourceView failed = ask(kSpx, kOnce);
  EXPECT_EQ(failed.state, SourceViewState::failed);
  EXPECT_EQ(failed.error, "down");
  reader->advance_clock_ms(29'999);
  ask(kSpx, kOnce);
  EXPECT_EQ(fetch.calls("quote|symbol=SPX"), 1u);
  reader->advance_clock_ms(1);
  ask(kSpx, kOnce);
  settle(*cache);
  EXPECT_EQ(first_value(ask(kSpx, kOnce)), 7);
  reader->advance_clock_ms(3'600'000);
  ask(kSpx, kOnce);
  EXPECT_EQ(fetch.calls("quote|symbol=SPX"), 2u);
}

TEST_F(CacheFixture, FailedRefreshKeepsTheTableWithANote) {
  fetch.script_table("quote|symbol=SPX", one_column(1));
  fetch.script_error("quote|symbol=SPX", "the platform did not answer");
  fetch.script_table("quote|symbol=SPX", one_column(3));
  ask();
  settle(*cache);
  reader->advance_clock_ms(2'000);
  ask();
  settle(*cache);
  const SourceView view = ask();
  EXPECT_EQ(view.state, SourceViewState::ready);
  EXPECT_EQ(first_value(view), 1);
  EXPECT_EQ(view.text, "last refresh failed: the platform did not answer");
  reader->advance_clock_ms(2'000);
  ask();
  settle(*cache);
  const SourceView mended = ask();
  EXPECT_EQ(first_value(mended), 3);
  EXPECT_EQ(mended.text, "");
}

TEST_F(CacheFixture, TotalsAddUpOverSuccessfulReadsAndAgesUseTheDataTime) {
  SourceRead read;
  read.table = one_column(1);
  read.rows_pulled = 500;
  read.requests = 2;
  read.data_time_ms = reader->clock_ms() - 60'000;
  read.detail = "from the bundle";
  read.note_en = "last session";
  fetch.script("backtest|symbol=SPX", {0, read});
  ask(kSpx, kOnce, 0, SourceKind::backtest);
  settle(*cache);
  reader->advance_clock_ms(5'000);
  const SourceView view = ask(kSpx, kOnce, 0, SourceKind::backtest);
  EXPECT_EQ(view.rows_pulled, 500u);
  EXPECT_EQ(view.requests, 2u);
  EXPECT_EQ(view.data_age_ms, 65'000u);
  EXPECT_EQ(view.fetch_age_ms, 5'000u);
  EXPECT_EQ(view.text, "from the bundle");
  EXPECT_EQ(view.note_en, "last session");
  EXPECT_EQ(view.origin, "history");
  EXPECT_EQ(fetch.calls("backtest|symbol=SPX"), 1u);  // once: read once per revision
}

TEST_F(CacheFixture, KeyIsAStructureNotItsText) {
  // Both display as "quote|a=x&to=y" but are different reads.
  fetch.script_table("quote|a=x&to=y", one_column(1));
  ask({{"a", "x&to=y"}});
  ask({{"a", "x"}, {"to", "y"}});
  settle(*cache);
  EXPECT_EQ(cache->size(), 2u);
  EXPECT_EQ(fetch.calls("quote|a=x&to=y"), 2u);
  EXPECT_EQ(source_cache_key(make_source_cache_key(SourceKind::bars, {{"to", "2026-03-31"}, {"symbol", "SPX"},
                                                                      {"from", "2026-03-01"}})),
            "bars|from=2026-03-01&symbol=SPX&to=2026-03-31");
}

TEST_F(CacheFixture, AThrowingFetchDoesNotLeaveTheKeyInFlight) {
  auto throwing = std::make_shared<SourceCache>(
      [](SourceReader&, SourceKind, const SourceArgs&) -> ReaderResult<SourceRead> {
        throw std::runtime_error("bad answer");
      },
      clock);
  throwing->request_source(reader, SourceKind::quote, kSpx, kLive, 0);
  settle(*throwing);
  const SourceView view = throwing->request_source(reader, SourceKind::quote, kSpx, kLive, 0);
  EXPECT_EQ(view.state, SourceViewState::failed);
  EXPECT_EQ(view.error, "the read failed: bad answer");
}

TEST_F(CacheFixture, WaitIsMeasuredOnTheMonotonicClockNotTheReaderClock) {
  std::latch release(1);
  auto blocked = std::make_shared<SourceCache>(
      [&release](SourceReader&, SourceKind, const SourceArgs&) -> ReaderResult<SourceRead> {
        release.wait();
        return tl::unexpected(std::string("late"));
      },
      clock);
  // The reader's clock never moves; the wait still ends.
  const SourceView view = blocked->request_source(reader, SourceKind::quote, kSpx, kLive, 500);
  EXPECT_EQ(view.state, SourceViewState::loading);
  EXPECT_EQ(clock.sleeps().size(), 13u);  // 40 ms polls until 520 ms
  release.count_down();
  settle(*blocked);
}

// A cache whose fetches sleep on a clock the test moves.
struct ThreadedCache : ::testing::Test {
  FakeClock clock;
  ScriptedFetch fetch{clock};
  std::shared_ptr<ScriptedSourceReader> reader = std::make_shared<ScriptedSourceReader>();
  std::shared_ptr<SourceCache> cache = std::make_shared<SourceCache>(fetch.fetcher(), clock);
  static SourceArgs args(int i) { return SourceArgs{{"symbol", "S" + std::to_string(i)}}; }
  void TearDown() override { clock.release_all(); }
};

TEST_F(ThreadedCache, SixteenReadsAtMostThenCouldNotStart) {
  for (int i = 0; i < 17; ++i)
    fetch.script_table("quote|symbol=S" + std::to_string(i), one_column(i), i < 16 ? 1'000 : 0);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(cache->request_source(reader, SourceKind::quote, {{"symbol", "S" + std::to_string(i)}}, kLive, 0).state,
              SourceViewState::loading);
  const SourceArgs last{{"symbol", "S16"}};
  const SourceView refused = cache->request_source(reader, SourceKind::quote, last, kLive, 0);
  EXPECT_EQ(refused.state, SourceViewState::failed);
  EXPECT_EQ(refused.error, "could not start the read");
  ASSERT_TRUE(clock.wait_for_sleepers(16, std::chrono::seconds(10)));
  clock.advance_ms(1'000);
  settle(*cache);
  // Never read: tried again at once.
  cache->request_source(reader, SourceKind::quote, last, kLive, 0);
  settle(*cache);
  EXPECT_EQ(first_value(cache->request_source(reader, SourceKind::quote, last, kLive, 0)), 16);
  clock.release_all();
}

TEST_F(ThreadedCache, EvictsTheIdleEntryUsedLongestAgo) {
  for (int i = 0; i < 49; ++i) fetch.script_table("quote|symbol=S" + std::to_string(i), one_column(i));
  fetch.script_table("quote|symbol=S0", one_column(0), 60'000);  // S0 is still reading when the cache is full
  for (int i = 0; i < 48; ++i) {
    cache->request_source(reader, SourceKind::quote, args(i), kLive, 0);
    clock.advance_ms(1);
  }
  // S0 reads again (its use becomes the newest), so S1 is the oldest.
  settle(*cache);
  reader->advance_clock_ms(2'000);
  cache->request_source(reader, SourceKind::quote, args(0), kLive, 0);
  ASSERT_TRUE(clock.wait_for_sleepers(1, std::chrono::seconds(10)));
  cache->request_source(reader, SourceKind::quote, args(48), kLive, 0);
  EXPECT_EQ(cache->size(), 48u);
  EXPECT_FALSE(cache->entry(make_source_cache_key(SourceKind::quote, args(1))));
  EXPECT_TRUE(cache->entry(make_source_cache_key(SourceKind::quote, args(0))));
  clock.release_all();
  settle(*cache);
}

TEST_F(ThreadedCache, InFlightEntriesAreNeverEvicted) {
  fetch.script_table("quote|symbol=S0", one_column(0), 60'000);
  for (int i = 1; i < 49; ++i) fetch.script_table("quote|symbol=S" + std::to_string(i), one_column(i));
  cache->request_source(reader, SourceKind::quote, args(0), kLive, 0);  // oldest, in flight
  clock.advance_ms(1);
  for (int i = 1; i < 48; ++i) {
    cache->request_source(reader, SourceKind::quote, args(i), kLive, 0);
    clock.advance_ms(1);
  }
  for (int i = 0; i < 5000 && cache->live_reads() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  cache->request_source(reader, SourceKind::quote, args(48), kLive, 0);
  EXPECT_TRUE(cache->entry(make_source_cache_key(SourceKind::quote, args(0))));
  EXPECT_FALSE(cache->entry(make_source_cache_key(SourceKind::quote, args(1))));
  clock.release_all();
  settle(*cache);
}

TEST_F(ThreadedCache, RevisionRaces) {
  const auto key = make_source_cache_key(SourceKind::quote, kSpx);

  // A read that finishes after the revision changed, before anyone asked
  // again: its entry goes and its outcome is dropped.
  fetch.script_table("quote|symbol=SPX", one_column(1), 1'000);
  fetch.script_table("quote|symbol=SPX", one_column(2));
  cache->request_source(reader, SourceKind::quote, kSpx, kLive, 0);
  ASSERT_TRUE(clock.wait_for_sleepers(1, std::chrono::seconds(10)));
  reader->bump_revision();
  clock.advance_ms(1'000);
  settle(*cache);
  EXPECT_FALSE(cache->entry(key));

  // A read of the old revision finishing after a newer read began leaves the
  // newer entry alone.
  fetch.script_table("quote|symbol=QQQ", one_column(10), 1'000);
  fetch.script_table("quote|symbol=QQQ", one_column(20), 2'000);
  const SourceArgs qqq{{"symbol", "QQQ"}};
  cache->request_source(reader, SourceKind::quote, qqq, kLive, 0);
  ASSERT_TRUE(clock.wait_for_sleepers(1, std::chrono::seconds(10)));
  reader->bump_revision();
  const SourceView fresh = cache->request_source(reader, SourceKind::quote, qqq, kLive, 0);
  EXPECT_EQ(fresh.state, SourceViewState::loading);  // the old revision's results are not shown
  ASSERT_TRUE(clock.wait_for_sleepers(2, std::chrono::seconds(10)));
  clock.advance_ms(1'000);  // the old read ends first
  for (int i = 0; i < 5000 && cache->live_reads() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto entry = cache->entry(make_source_cache_key(SourceKind::quote, qqq));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->in_flight);
  EXPECT_FALSE(entry->table);
  clock.advance_ms(1'000);
  settle(*cache);
  EXPECT_EQ(first_value(cache->request_source(reader, SourceKind::quote, qqq, kLive, 0)), 20);
  clock.release_all();
}

}  // namespace
}  // namespace kova::playground
