#include "core/tapeq/series.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/tape/chunk.h"
#include "core/tape/tape_scan.h"
#include "core/tapeq/print_record.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/totals.h"

namespace kova::tapeq {

namespace {

constexpr size_t kSeriesRing = 1;

bool earlier(uint64_t key_a, uint32_t seq_a, uint64_t key_b, uint32_t seq_b) {
  return key_a != key_b ? key_a < key_b : seq_a < seq_b;
}

void add_print(SeriesBucket& b, const tape::OptionPrint& p) {
  const uint64_t key = tape::print_time_key(p);
  const unsigned side = p.side > 2 ? 2 : p.side;
  b.size[side] = tape::add_saturating(b.size[side], p.size);
  b.premium[side] += static_cast<uint64_t>(p.premium);
  if (b.prints > 0) {
    if (earlier(key, p.trade_sequence, b.open_key, b.open_sequence)) {
      b.open_key = key;
      b.open_sequence = p.trade_sequence;
      b.open = p.price;
    }
    if (!earlier(key, p.trade_sequence, b.close_key, b.close_sequence)) {
      b.close_key = key;
      b.close_sequence = p.trade_sequence;
      b.close = p.price;
    }
    b.high = std::max(b.high, p.price);
    b.low = std::min(b.low, p.price);
  } else {
    b.open_key = b.close_key = key;
    b.open_sequence = b.close_sequence = p.trade_sequence;
    b.open = b.high = b.low = b.close = p.price;
  }
  b.prints = tape::add_saturating(b.prints, 1);
}

struct SeriesCache {
  std::vector<tape::SharedChunk> chunks;
  MinuteBuckets minutes;
};

uint64_t series_bytes(const SeriesCache& s) {
  return 2 * s.minutes.minutes.capacity() + 88 * s.minutes.buckets.capacity();
}

void fold_contract_chunk(MinuteBuckets& m, const tape::TapeChunk& c, uint32_t index) {
  for (size_t r = 0; r < c.rows(); ++r)
    if (c.contract_index[r] == index) add_print_to_minute_bucket(m, tape::decode_row(c, r));
}

}  // namespace

void add_print_to_minute_bucket(MinuteBuckets& m, const tape::OptionPrint& row) {
  const uint16_t minute = static_cast<uint16_t>(row.time_us / kMinuteUs);
  const auto it = std::lower_bound(m.minutes.begin(), m.minutes.end(), minute);
  const size_t at = static_cast<size_t>(it - m.minutes.begin());
  if (it == m.minutes.end() || *it != minute) {
    m.minutes.insert(it, minute);
    m.buckets.insert(m.buckets.begin() + static_cast<ptrdiff_t>(at), SeriesBucket{});
  }
  add_print(m.buckets[at], row);
}

void merge_series_bucket(SeriesBucket& into, const SeriesBucket& from) {
  if (from.prints == 0) return;
  if (into.prints == 0) {
    const int64_t start = into.start_ms;
    into = from;
    into.start_ms = start;
    return;
  }
  for (size_t k = 0; k < 3; ++k) {
    into.size[k] = tape::add_saturating(into.size[k], from.size[k]);
    into.premium[k] += from.premium[k];
  }
  into.prints = tape::add_saturating(into.prints, from.prints);
  if (earlier(from.open_key, from.open_sequence, into.open_key, into.open_sequence)) {
    into.open_key = from.open_key;
    into.open_sequence = from.open_sequence;
    into.open = from.open;
  }
  if (!earlier(from.close_key, from.close_sequence, into.close_key, into.close_sequence)) {
    into.close_key = from.close_key;
    into.close_sequence = from.close_sequence;
    into.close = from.close;
  }
  into.high = std::max(into.high, from.high);
  into.low = std::min(into.low, from.low);
}

ContractSeries tape_contract_series(const tape::TapeStore& store, std::string_view ticker,
                                    uint64_t contract_key, uint32_t step_secs, int64_t from_ms,
                                    int64_t to_ms) {
  ContractSeries out;
  out.as_of = tape_as_of(store);
  out.step_secs = std::clamp<uint32_t>(step_secs, 1, 86'400);
  out.contract = tape::scan_contract_symbol(ticker, contract_key, true);
  const int64_t epoch = store.epoch_us.load();
  const uint64_t from = tape::tape_offset_from_ms(epoch, from_ms);
  const uint64_t to = tape::tape_offset_from_ms(epoch, to_ms);
  const auto entry = tape::tape_ticker_entry(store, ticker);
  if (!entry) {
    out.coverage = tape::tape_window_coverage(store, ticker, from, to, std::nullopt, true);
    return out;
  }
  const bool by_minutes = out.step_secs >= 60;
  tape::ChunkRange range;
  std::optional<uint32_t> index;
  tape::HeldSpan facts;
  {
    auto lock = tape::lock_ticker(*entry);
    const auto& d = entry->data;
    range = by_minutes ? tape::ticker_all_chunks(d) : tape::chunk_rows_between(d, from, UINT64_MAX);
    index = d.contract_map.find(contract_key);
    facts = tape::held_span_of(d);
  }
  out.coverage = tape::tape_window_coverage(store, ticker, from, to, facts, true);
  if (!index) return out;
  if (by_minutes) {
    const auto& chunks = range.chunks;
    const size_t usable = range.closed_count > 0 ? range.closed_count - 1 : 0;
    std::string key(ticker);
    key.push_back('\x1f');
    key += std::to_string(contract_key);
    std::shared_ptr<const SeriesCache> cached;
    {
      std::lock_guard lock(store.cache_lock);
      for (const auto& e : store.tape_answer_caches.queues[kSeriesRing])
        if (e.key == key) cached = std::static_pointer_cast<const SeriesCache>(e.answer);
    }
    MinuteBuckets m;
    size_t k = 0;
    if (cached && cached->chunks.size() <= usable &&
        std::equal(cached->chunks.begin(), cached->chunks.end(), chunks.begin())) {
      m = cached->minutes;
      k = cached->chunks.size();
    } else {
      cached = nullptr;
    }
    for (size_t i = k; i < usable; ++i) fold_contract_chunk(m, *chunks[i], *index);
    if (!cached || usable > k) {
      auto fresh = std::make_shared<SeriesCache>();
      fresh->chunks.assign(chunks.begin(), chunks.begin() + static_cast<ptrdiff_t>(usable));
      fresh->minutes = m;
      tape::CachedAnswer item{key, fresh, series_bytes(*fresh)};
      std::lock_guard lock(store.cache_lock);
      auto& ring = const_cast<tape::TapeStore&>(store).tape_answer_caches.queues[kSeriesRing];
      std::erase_if(ring, [&](const tape::CachedAnswer& e) { return e.key == key; });
      ring.push_back(std::move(item));
      while (ring.size() > kMaxSeriesCaches) ring.pop_front();
      recount_cache_bytes(store);
    }
    for (size_t i = std::max(usable, k); i < chunks.size(); ++i)
      fold_contract_chunk(m, *chunks[i], *index);
    const uint64_t w = out.step_secs / 60;
    const uint64_t m0 = (from + kMinuteUs - 1) / kMinuteUs, m1 = (to + kMinuteUs - 1) / kMinuteUs;
    std::optional<uint64_t> last_bucket;
    for (size_t i = 0; i < m.minutes.size(); ++i) {
      const uint64_t minute = m.minutes[i];
      if (minute < m0 || minute >= m1) continue;
      const uint64_t b = minute / w;
      if (last_bucket != b) {
        SeriesBucket fresh;
        fresh.start_ms = tape::tape_ms_from_offset(epoch, b * w * kMinuteUs);
        out.buckets.push_back(fresh);
        last_bucket = b;
      }
      merge_series_bucket(out.buckets.back(), m.buckets[i]);
    }
  } else {
    const uint64_t width = uint64_t{out.step_secs} * 1'000'000;
    std::optional<uint64_t> last_bucket;
    for_rows_between(range.chunks, from, to, [&](const tape::TapeChunk& c, size_t r) {
      if (c.contract_index[r] != *index) return;
      const tape::OptionPrint p = tape::decode_row(c, r);
      const uint64_t b = p.time_us / width;
      if (last_bucket != b) {
        SeriesBucket fresh;
        fresh.start_ms = tape::tape_ms_from_offset(epoch, b * width);
        out.buckets.push_back(fresh);
        last_bucket = b;
      }
      add_print(out.buckets.back(), p);
    });
  }
  for (const auto& b : out.buckets) out.prints += b.prints;
  return out;
}

}  // namespace kova::tapeq
