// The source cache under eight evaluating threads: one read at a time per
// key, evictions and revision changes without lost or stale entries. Built
// and run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "core/playground/data/source_cache.h"
#include "testing/playground/scripted_source_reader.h"

namespace kova::playground {
namespace {

constexpr int kKeys = 60;
constexpr int kThreads = 8;

struct CountingFetch {
  std::mutex mu;
  std::map<std::string, int> running;
  int most_at_once = 0;
  std::atomic<int> fetches{0};
};

SourceArgs key_args(int k) { return {{"symbol", "K" + std::to_string(k)}}; }

void run_phase(SourceCache& cache, const std::shared_ptr<kova::testing::ScriptedSourceReader>& reader,
               bool change_revisions, int rounds) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t * 7919 + change_revisions));
      for (int i = 0; i < rounds; ++i) {
        const int k = static_cast<int>(rng() % kKeys);
        const SourceView view = cache.request_source(reader, SourceKind::quote, key_args(k),
                                                     {SourceRefresh::Mode::live, 0}, static_cast<int64_t>(rng() % 3));
        if (view.table) {
          // A shared table is only read, never changed under its readers.
          EXPECT_EQ(view.table->columns.at(0).numbers().at(0), k);
        }
        if (rng() % 16 == 0) reader->advance_clock_ms(500);
        if (change_revisions && t == 0 && i % 40 == 0) reader->bump_revision();
      }
    });
  for (auto& th : threads) th.join();
  for (int i = 0; i < 10000 && cache.live_reads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(cache.live_reads(), 0u);
}

TEST(SourceCacheConcurrency, EightThreadsSixtyKeysWithEvictionsAndRevisionChanges) {
  auto counting = std::make_shared<CountingFetch>();
  auto reader = std::make_shared<kova::testing::ScriptedSourceReader>();
  auto fetch = [counting](SourceReader& r, SourceKind, const SourceArgs& args) -> ReaderResult<SourceRead> {
    const std::string& symbol = args.at("symbol");
    {
      std::lock_guard g(counting->mu);
      counting->most_at_once = std::max(counting->most_at_once, ++counting->running[symbol]);
    }
    ++counting->fetches;
    const double revision_at_start = static_cast<double>(r.data_revision());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    {
      std::lock_guard g(counting->mu);
      --counting->running[symbol];
    }
    SourceRead read;
    EXPECT_TRUE(table_set_column(read.table, "k", std::vector<double>{std::stod(symbol.substr(1))}));
    EXPECT_TRUE(table_set_column(read.table, "rev", std::vector<double>{revision_at_start}));
    return read;
  };
  auto cache = std::make_shared<SourceCache>(fetch, system_clock());

  // Steady revision: never two reads of one key at once; 60 keys in 48 places.
  run_phase(*cache, reader, false, 400);
  EXPECT_EQ(counting->most_at_once, 1);
  EXPECT_LE(cache->size(), kSourceCacheMostEntries);

  // Revision changes while reading: nothing stale is kept or shown.
  run_phase(*cache, reader, true, 400);
  const uint64_t final_revision = reader->data_revision();
  for (int k = 0; k < kKeys; ++k) {
    const auto entry = cache->entry(make_source_cache_key(SourceKind::quote, key_args(k)));
    if (!entry || !entry->table || entry->revision != final_revision) continue;
    EXPECT_EQ(entry->table->columns.at(1).numbers().at(0), static_cast<double>(final_revision)) << k;
  }
  // Every key can still be read under the final revision.
  for (int k = 0; k < kKeys; ++k) {
    const SourceView view =
        cache->request_source(reader, SourceKind::quote, key_args(k), {SourceRefresh::Mode::live, 0}, 5'000);
    ASSERT_EQ(view.state, SourceViewState::ready) << k;
    EXPECT_EQ(view.table->columns.at(0).numbers().at(0), k);
    EXPECT_EQ(view.table->columns.at(1).numbers().at(0), static_cast<double>(final_revision));
  }
  for (int i = 0; i < 10000 && cache->live_reads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace
}  // namespace kova::playground
