#include "core/playground/data/source_cache.h"

#include <algorithm>
#include <exception>

#include "core/diag/named_thread.h"

namespace kova::playground {
namespace {

constexpr std::string_view kCouldNotStart = "could not start the read";

uint64_t age_between(int64_t now, int64_t then) { return now > then ? static_cast<uint64_t>(now - then) : 0; }

}  // namespace

std::string bilingual_part(std::string_view text, bool arabic) {
  const size_t sep = text.find('\x1f');
  if (sep == std::string_view::npos) return std::string(text);
  return std::string(arabic ? text.substr(sep + 1) : text.substr(0, sep));
}

SourceCacheKey make_source_cache_key(SourceKind kind, const SourceArgs& args) {
  SourceCacheKey key{kind, {}};
  key.args.assign(args.begin(), args.end());
  return key;
}

std::string source_cache_key(const SourceCacheKey& key) {
  std::string text(source_kind_name(key.kind));
  text += '|';
  for (size_t i = 0; i < key.args.size(); ++i) {
    if (i > 0) text += '&';
    text += key.args[i].first;
    text += '=';
    text += key.args[i].second;
  }
  return text;
}

int64_t refresh_interval_ms(const SourceRefresh& refresh) {
  switch (refresh.mode) {
    case SourceRefresh::Mode::live: return 2'000;
    case SourceRefresh::Mode::once: return 30'000;
    case SourceRefresh::Mode::every: return static_cast<int64_t>(refresh.seconds) * 1'000;
  }
  return 2'000;
}

SourceCache::SourceCache(FetchDataSource fetch, Clock& clock) : fetch_(std::move(fetch)), clock_(clock) {}

SourceView SourceCache::request_source(const std::shared_ptr<SourceReader>& reader, SourceKind kind,
                                       const SourceArgs& args, const SourceRefresh& refresh, int64_t wait_ms) {
  const int64_t start_ns = clock_.monotonic_ns();
  const SourceCacheKey key = make_source_cache_key(kind, args);
  const int64_t now = reader->clock_ms();
  const uint64_t revision = reader->data_revision();
  const int64_t interval = refresh_interval_ms(refresh);
  const bool once = refresh.mode == SourceRefresh::Mode::once;

  std::unique_lock lock(mu_);
  for (;;) {
    auto it = entries_.find(key);
    bool read = false;
    if (it == entries_.end() || it->second.revision != revision) {
      read = true;
    } else if (!it->second.in_flight) {
      const SourceCacheEntry& e = it->second;
      if (e.table || e.error) {
        const bool kept = (once && !e.error) || (e.fetched && now - e.fetched_at < interval);
        read = !kept;
      } else {
        read = true;
      }
    }
    if (read) {
      if (it == entries_.end()) {
        evict_for_new_key();
        it = entries_.emplace(key, SourceCacheEntry{}).first;
      } else if (it->second.revision != revision) {
        it->second = SourceCacheEntry{};  // another revision's results are not used
      }
      SourceCacheEntry& e = it->second;
      e.in_flight = true;
      e.revision = revision;
      e.last_use_ns = clock_.monotonic_ns();
      if (!start_read(key, reader, revision)) {
        e.in_flight = false;
        e.error = std::string(kCouldNotStart);
      }
    }
    const int64_t mono = clock_.monotonic_ns();
    const bool waited_enough = (mono - start_ns) / 1'000'000 >= wait_ms;
    it = entries_.find(key);
    if (it != entries_.end()) {
      SourceCacheEntry& e = it->second;
      e.last_use_ns = mono;
      if (e.table || (e.error && !e.in_flight) || waited_enough) return view_of(e, kind, now);
    } else if (waited_enough) {
      return view_of(SourceCacheEntry{}, kind, now);
    }
    lock.unlock();
    clock_.sleep_ms(kSourcePollMs);
    lock.lock();
  }
}

bool SourceCache::start_read(const SourceCacheKey& key, const std::shared_ptr<SourceReader>& reader,
                             uint64_t revision) {
  if (live_reads_ >= kMostLiveSourceReads) return false;
  ++live_reads_;
  auto self = shared_from_this();
  auto started = spawn_detached_named_thread("pg-read", [self, reader, key, revision] {
    struct Done {
      SourceCache& cache;
      ~Done() {
        std::lock_guard guard(cache.mu_);
        --cache.live_reads_;
      }
    } done{*self};
    self->finish_source_read(key, *reader, revision);
  });
  if (!started) {
    --live_reads_;
    return false;
  }
  return true;
}

void SourceCache::finish_source_read(const SourceCacheKey& key, SourceReader& reader, uint64_t started_revision) {
  ReaderResult<SourceRead> read = tl::unexpected(ReaderError("the read failed"));
  try {
    const SourceArgs args(key.args.begin(), key.args.end());
    read = fetch_(reader, key.kind, args);
  } catch (const std::exception& e) {
    // A fetch that throws must still clear the in-flight mark, or the key
    // would never be read again.
    read = tl::unexpected(ReaderError(std::string("the read failed: ") + e.what()));
  }
  const int64_t now = reader.clock_ms();
  const uint64_t current_revision = reader.data_revision();

  std::lock_guard guard(mu_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;                         // evicted
  if (it->second.revision != started_revision) return;      // a newer read owns the entry
  if (current_revision != started_revision) {               // the data changed under the read
    entries_.erase(it);
    return;
  }
  SourceCacheEntry& e = it->second;
  e.in_flight = false;
  e.fetched_at = now;
  e.fetched = true;
  if (!read) {
    e.error = std::move(read.error());
    return;
  }
  e.table = std::make_shared<const ToolTable>(std::move(read->table));
  e.error.reset();
  e.rows_pulled += read->rows_pulled;
  e.requests += read->requests;
  e.detail = std::move(read->detail);
  e.note_en = std::move(read->note_en);
  e.note_ar = std::move(read->note_ar);
  e.data_time_ms = read->data_time_ms;
}

void SourceCache::evict_for_new_key() {
  if (entries_.size() < kSourceCacheMostEntries) return;
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.in_flight) continue;
    if (oldest == entries_.end() || it->second.last_use_ns < oldest->second.last_use_ns) oldest = it;
  }
  if (oldest != entries_.end()) entries_.erase(oldest);
}

SourceView SourceCache::view_of(const SourceCacheEntry& e, SourceKind kind, int64_t now_ms) const {
  SourceView v;
  v.origin = std::string(source_origin(kind));
  v.table = e.table;
  if (e.table) v.fetch_age_ms = age_between(now_ms, e.fetched_at);
  if (e.data_time_ms) v.data_age_ms = age_between(now_ms, *e.data_time_ms);
  v.text = e.table && e.error ? "last refresh failed: " + *e.error : e.detail;
  v.note_en = e.note_en;
  v.note_ar = e.note_ar;
  if (e.table) {
    v.state = SourceViewState::ready;
  } else if (e.error && !e.in_flight) {
    v.state = SourceViewState::failed;
    v.error = *e.error;
  } else {
    v.state = SourceViewState::loading;
  }
  v.rows_pulled = e.rows_pulled;
  v.requests = e.requests;
  return v;
}

std::optional<SourceCacheEntry> SourceCache::entry(const SourceCacheKey& key) const {
  std::lock_guard guard(mu_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

size_t SourceCache::size() const {
  std::lock_guard guard(mu_);
  return entries_.size();
}

size_t SourceCache::live_reads() const {
  std::lock_guard guard(mu_);
  return live_reads_;
}

}  // namespace kova::playground
