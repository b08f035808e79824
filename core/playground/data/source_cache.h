#pragma once
// The one source cache of the Playground: each data source of every tool is
// read once per refresh interval on a "pg-read" thread of its own, and every
// evaluation (pane refreshes, agent previews) takes what the cache holds
// within the wait it may spend.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/playground/data/source_reader.h"
#include "platform/clock.h"

namespace kova::playground {

// What identifies one read: the kind and the arguments in name order. Two
// sources of any tools with the same key share an entry.
struct SourceCacheKey {
  SourceKind kind = SourceKind::quote;
  std::vector<std::pair<std::string, std::string>> args;
  auto operator<=>(const SourceCacheKey&) const = default;
};

SourceCacheKey make_source_cache_key(SourceKind kind, const SourceArgs& args);

// The key as shown to people: "bars|step=1m&symbol=QQQ" (values unescaped;
// for display only, never for lookups).
std::string source_cache_key(const SourceCacheKey& key);

struct SourceCacheEntry {
  std::optional<int64_t> data_time_ms;  // of the last successful read
  std::string detail;
  std::string note_en;
  std::string note_ar;
  std::optional<std::string> error;  // of the last read; cleared by a success
  int64_t last_use_ns = 0;           // monotonic
  std::shared_ptr<const ToolTable> table;
  int64_t fetched_at = 0;  // reader's clock when the last read finished
  bool fetched = false;    // a read has finished at least once
  uint64_t rows_pulled = 0;
  uint64_t requests = 0;
  uint64_t revision = 0;  // the reader's data revision when the last read started
  bool in_flight = false;
};

enum class SourceViewState : uint8_t { ready, loading, failed };

// What an evaluation receives for one source.
struct SourceView {
  std::optional<uint64_t> fetch_age_ms;  // with a table
  std::optional<uint64_t> data_age_ms;   // when the data time is known
  std::string text;  // "last refresh failed: <error>" with a table, else the detail
  std::string note_en;
  std::string note_ar;
  SourceViewState state = SourceViewState::loading;
  std::string error;  // failed only
  std::string origin;
  std::shared_ptr<const ToolTable> table;
  uint64_t rows_pulled = 0;
  uint64_t requests = 0;
};

// Interval after which a finished read is stale: live 2 s, N seconds, once
// 30 s (and only after a failure).
int64_t refresh_interval_ms(const SourceRefresh& refresh);

inline constexpr size_t kSourceCacheMostEntries = 48;
inline constexpr size_t kMostLiveSourceReads = 16;
inline constexpr int64_t kSourcePollMs = 40;

// Thread-safe. Make it once with make_shared and share it; each read worker
// holds the cache and the reader alive until its read is stored.
class SourceCache : public std::enable_shared_from_this<SourceCache> {
 public:
  // `clock` (monotonic time for waits and last use) must outlive the cache
  // and every read worker it starts.
  SourceCache(FetchDataSource fetch, Clock& clock);

  // The cached outcome of one source, starting a read when the entry is
  // absent, of another revision, or stale; waits (40 ms polls on the clock's
  // monotonic time) at most `wait_ms` for an outcome. Never fails: problems
  // are in the view. With 16 reads running, a new read is not started and the
  // entry fails with "could not start the read" until a later request.
  SourceView request_source(const std::shared_ptr<SourceReader>& reader, SourceKind kind,
                            const SourceArgs& args, const SourceRefresh& refresh, int64_t wait_ms);

  // The worker's part: fetch (no lock held) and store the outcome under the
  // revision the read was started with. A read finishing after its entry was
  // evicted or taken over by a read of a newer revision is dropped; one whose
  // revision is no longer the reader's removes its entry.
  void finish_source_read(const SourceCacheKey& key, SourceReader& reader, uint64_t started_revision);

  // Copies for inspection (tests, diagnostics).
  std::optional<SourceCacheEntry> entry(const SourceCacheKey& key) const;
  size_t size() const;
  size_t live_reads() const;

 private:
  bool start_read(const SourceCacheKey& key, const std::shared_ptr<SourceReader>& reader, uint64_t revision);
  void evict_for_new_key();
  SourceView view_of(const SourceCacheEntry& entry, SourceKind kind, int64_t now_ms) const;

  FetchDataSource fetch_;
  Clock& clock_;
  mutable std::mutex mu_;
  std::map<SourceCacheKey, SourceCacheEntry> entries_;
  size_t live_reads_ = 0;
};

}  // namespace kova::playground
