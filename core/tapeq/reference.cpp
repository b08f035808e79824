#include "core/tapeq/reference.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "core/market/market_kind.h"
#include "core/tapeq/print_record.h"

namespace kova::tapeq {

uint8_t underlying_class(std::string_view root) {
  return static_cast<uint8_t>(kova::underlying_class(root));
}

ReferenceState make_reference_state(std::string_view ticker, int64_t day, uint32_t bucket_secs) {
  ReferenceState s;
  s.bucket_secs = bucket_secs == 0 ? 1 : bucket_secs;
  s.refs.today = day;
  s.refs.next_expiry = ticker == "SPXW" || ticker == "SPX";
  s.refs.ref_class = underlying_class(ticker);
  return s;
}

std::optional<uint32_t> row_quote_mid(const tape::TapeChunk& c, size_t row) {
  if (c.words[row] & tape::kRowQuoteException) {
    const auto it = std::lower_bound(
        c.quote_exceptions.begin(), c.quote_exceptions.end(), row,
        [](const tape::QuoteException& e, size_t r) { return e.row < r; });
    if (it == c.quote_exceptions.end() || it->row != row) return std::nullopt;
    if (it->bid == 0 || it->ask < it->bid) return std::nullopt;
    return static_cast<uint32_t>((uint64_t{it->bid} + it->ask) / 2);
  }
  const int16_t bo = c.bid_offset[row], ao = c.ask_offset[row];
  if (bo == tape::kAbsentOffset || ao == tape::kAbsentOffset || ao < bo) return std::nullopt;
  // Signed throughout: a negative offset below the price must not wrap.
  const int64_t bid = static_cast<int64_t>(c.price[row]) + int64_t{bo} * 100;
  if (bid <= 0) return std::nullopt;
  const int64_t mid = bid + (int64_t{ao} - int64_t{bo}) * 50;
  if (mid > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(mid);
}

namespace {

void add_reference_sample(ReferenceState& s, uint64_t boundary_us) {
  const tape::RefLevel lvl = tape::reference_level_from_refs(s.refs, boundary_us);
  ReferenceSample out;
  out.start_s = static_cast<uint32_t>(boundary_us / 1'000'000);
  out.computed_s = out.start_s;
  if (lvl.state == tape::RefState::computed && s.refs.has_held_level) {
    out.kind = 0;
    out.level_cents = static_cast<uint32_t>(s.refs.held_level / 100);
  } else if (lvl.state == tape::RefState::held && s.refs.has_held_level) {
    out.kind = 1;
    out.level_cents = static_cast<uint32_t>(s.refs.held_level / 100);
    out.computed_s = s.refs.held_time_s;
  } else {
    out.kind = 2;
    out.level_cents = 0;
  }
  if (!s.samples.empty() && s.samples.back().level_cents == out.level_cents &&
      s.samples.back().kind == out.kind)
    return;
  s.samples.push_back(out);
}

}  // namespace

void fold_reference_chunk(ReferenceState& s, const tape::TapeChunk& c,
                          const tape::ContractKeys& keys) {
  const uint64_t width = s.bucket_secs == 0 ? 1 : s.bucket_secs;
  for (size_t r = 0; r < c.rows(); ++r) {
    const uint64_t t = tape::row_time_us(c, r);
    const uint64_t b = t / 1'000'000 / width;
    if (s.has_bucket && b > s.bucket) add_reference_sample(s, b * width * 1'000'000);
    s.bucket = s.has_bucket ? std::max(s.bucket, b) : b;
    s.has_bucket = true;

    const auto mid = row_quote_mid(c, r);
    const uint32_t ci = c.contract_index[r];
    if (!mid || ci >= keys.size()) continue;
    const uint64_t key = keys[ci];
    const uint32_t expiry = tape::contract_expiry(key);
    if (static_cast<int64_t>(expiry) < s.refs.today) continue;
    auto& by_expiry = s.refs.by_expiry;
    auto it = by_expiry.find(expiry);
    if (it == by_expiry.end()) {
      if (by_expiry.size() >= kMaxRefExpiries) {
        auto latest = std::prev(by_expiry.end());
        if (expiry > latest->first) continue;
        by_expiry.erase(latest);
      }
      it = by_expiry.emplace(expiry, std::map<uint32_t, tape::RefSample>{}).first;
    }
    tape::RefSample& slot = it->second[tape::contract_strike(key)];
    const uint64_t order = tape::row_time_key(c, r);
    const uint64_t at = std::max<uint64_t>(t, 1);
    if (tape::contract_is_put(key)) {
      if (slot.put_time_us == 0 || order >= slot.put_order) {
        slot.put_time_us = at;
        slot.put_order = order;
        slot.put_mid = *mid;
      }
    } else if (slot.call_time_us == 0 || order >= slot.call_order) {
      slot.call_time_us = at;
      slot.call_order = order;
      slot.call_mid = *mid;
    }
  }
}

namespace {

// A cached fold: the state after the first `folded.size()` sealed chunks.
// Chunks are remembered weakly: a freed chunk never matches, and its control
// block stays reserved so no new chunk can take its identity.
struct ReferenceCacheEntry {
  ReferenceState state;
  std::vector<std::weak_ptr<const tape::TapeChunk>> folded;
};

constexpr size_t kReferenceRing = 2;

std::string reference_cache_key(std::string_view ticker, uint32_t bucket_secs) {
  std::string k(ticker);
  k.push_back('\x1f');
  k += std::to_string(bucket_secs);
  return k;
}

uint64_t reference_state_bytes(const ReferenceState& s) {
  uint64_t strikes = 0;
  for (const auto& [e, m] : s.refs.by_expiry) strikes += m.size();
  return 16 * s.samples.size() + 64 * strikes;
}

bool same_chunk(const std::weak_ptr<const tape::TapeChunk>& w, const tape::SharedChunk& c) {
  return !w.owner_before(c) && !c.owner_before(w) && !w.expired();
}

}  // namespace

void recount_cache_bytes(const tape::TapeStore& store) {
  uint64_t total = 0;
  for (const auto& q : store.tape_answer_caches.queues)
    for (const auto& e : q) total += e.bytes;
  const_cast<tape::TapeStore&>(store).cache_bytes.store(total);
}

ReferenceAnswer tape_reference_level(const tape::TapeStore& store, std::string_view ticker,
                                     int64_t from_ms, int64_t to_ms) {
  ReferenceAnswer out;
  const int64_t epoch = store.epoch_us.load();
  const uint64_t from = tape::tape_offset_from_ms(epoch, from_ms);
  const uint64_t to = tape::tape_offset_from_ms(epoch, to_ms);
  {
    std::shared_lock lock(store.watched_lock);
    out.bucket_secs = store.watched_tickers.count(ticker) ? 1 : 60;
  }
  out.as_of = tape_as_of(store);
  const int64_t day = store.day.load();
  tape::SharedTicker entry = day == tape::kNoDay ? nullptr : tape::tape_ticker_entry(store, ticker);
  if (!entry) {
    out.coverage = tape::tape_window_coverage(store, ticker, from, to, std::nullopt, true);
    return out;
  }
  tape::ChunkRange range;
  tape::HeldSpan facts;
  {
    auto lock = tape::lock_ticker(*entry);
    range = tape::ticker_all_chunks(entry->data);
    facts = tape::held_span_of(entry->data);
  }
  static const tape::ContractKeys kNoKeys;
  const tape::ContractKeys& keys = range.contract_keys ? *range.contract_keys : kNoKeys;
  const size_t limit = range.closed_count >= 2 ? range.closed_count - 2 : 0;
  const std::string cache_key = reference_cache_key(ticker, out.bucket_secs);

  std::shared_ptr<const ReferenceCacheEntry> cached;
  {
    std::lock_guard lock(store.cache_lock);
    for (const auto& e : store.tape_answer_caches.queues[kReferenceRing])
      if (e.key == cache_key) cached = std::static_pointer_cast<const ReferenceCacheEntry>(e.answer);
  }
  auto work = std::make_shared<ReferenceCacheEntry>();
  bool reused = false;
  if (cached && cached->folded.size() <= limit) {
    reused = true;
    for (size_t i = 0; i < cached->folded.size() && reused; ++i)
      reused = same_chunk(cached->folded[i], range.chunks[i]);
  }
  if (reused && cached->state.refs.today == day) {
    *work = *cached;
  } else {
    reused = false;
    work->state = make_reference_state(ticker, day, out.bucket_secs);
  }
  const size_t start = work->folded.size();
  for (size_t i = start; i < limit; ++i) {
    fold_reference_chunk(work->state, *range.chunks[i], keys);
    work->folded.push_back(range.chunks[i]);
  }
  if (!reused || limit > start) {
    tape::CachedAnswer fresh{cache_key, work, reference_state_bytes(work->state)};
    std::lock_guard lock(store.cache_lock);
    auto& ring = const_cast<tape::TapeStore&>(store).tape_answer_caches.queues[kReferenceRing];
    std::erase_if(ring, [&](const tape::CachedAnswer& e) { return e.key == cache_key; });
    ring.push_back(std::move(fresh));
    while (ring.size() > kMaxReferenceStates) ring.pop_front();
    recount_cache_bytes(store);
  }
  ReferenceState state = work->state;  // the cached copy stays as it is
  for (size_t i = limit; i < range.chunks.size(); ++i)
    fold_reference_chunk(state, *range.chunks[i], keys);

  out.level = tape::reference_level_from_refs(state.refs,
                                              std::max<uint64_t>(facts.newest, tape_now_offset(store)));
  if (out.level.has_expiry) out.expiry = expiry_text(out.level.expiry);

  const auto& samples = state.samples;
  size_t first = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (uint64_t{samples[i].start_s} * 1'000'000 < from) first = i;
  for (size_t i = first; i < samples.size(); ++i) {
    const ReferenceSample& s = samples[i];
    if (uint64_t{s.start_s} * 1'000'000 >= to) break;
    ReferenceStep step;
    step.kind = s.kind;
    step.has_level = s.kind != 2;
    step.level_usd = s.level_cents / 100.0;
    step.start_ms = tape::tape_ms_from_offset(epoch, uint64_t{s.start_s} * 1'000'000);
    step.computed_ms = tape::tape_ms_from_offset(epoch, uint64_t{s.computed_s} * 1'000'000);
    out.series.push_back(step);
  }
  out.coverage = tape::tape_window_coverage(store, ticker, from, to, facts, true);
  return out;
}

}  // namespace kova::tapeq
