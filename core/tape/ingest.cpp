// Print ingest: batches of feed prints become tape rows and figures.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/round.h"
#include "core/tape/journal.h"
#include "core/tape/store.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::tape {

namespace ingest_detail {

constexpr int64_t kDayWindowUs = 79'200'000'000;  // 22 hours
constexpr uint64_t kSeenBelowBaseLimit = 268'435'455;
// Days whose epoch in microseconds (plus the day window) fits 64 bits, with room.
constexpr int64_t kMaxTapeDay = 100'000'000;

enum class ByNumber : uint8_t { unknown, fresh, duplicate };

// The contract index of a print that gives no row.
constexpr uint32_t kDroppedRow = UINT32_MAX;

// Dollars to 1/10,000 dollar, rounded to nearest and clamped to 32 bits.
uint32_t price_units(double dollars) {
  if (!(dollars > 0)) return 0;
  const double v = round_nonnegative(dollars * 10'000.0);
  if (v >= 4'294'967'295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

std::optional<uint32_t> strike_thousandths(double strike) {
  if (!std::isfinite(strike)) return std::nullopt;
  // A strike below a half thousandth rounds below 1 (or is negative).
  if (!(strike > 0)) return std::nullopt;
  const double v = round_nonnegative(strike * 1'000.0);
  if (v < 1.0 || v > 4'294'967'295.0) return std::nullopt;
  return static_cast<uint32_t>(v);
}

struct Work {
  uint16_t ticker;
  uint32_t position;
};

struct PendingGap {
  uint64_t first;
  uint64_t last;
  int64_t from_us;
  int64_t to_us;
  uint64_t missing;
};

struct NotedFill {
  uint64_t status_id;
  uint64_t span_id;
  bool applied = false;
};

// What the per-ticker application hands back to the batch.
struct BatchTally {
  uint64_t applied = 0;
  uint64_t stored = 0;
  uint64_t counted_only = 0;
  uint64_t duplicates = 0;
  uint64_t dropped = 0;
  uint64_t too_old = 0;
  int64_t earliest_us = INT64_MAX;
  int64_t newest_us = INT64_MIN;
};

struct Place {
  bool in_tail = true;
  size_t chunk = 0;  // closed chunk index when !in_tail
  size_t row = 0;
};

// The room a tail of `rows` rows grows to: doubling from 64 rows to 512, then
// one arena piece size at a time (an eighth of a power of two, so the pieces
// hold no unused bytes), never beyond the rows at which it splits. The small
// steps keep the unused room of the many tails small; a row is copied a few
// times on its way, which costs far less than placing it.
size_t tail_room_for(size_t rows) {
  if (rows < 512) return std::max<size_t>(64, 2 * rows);
  return std::min(TapeArena::piece_size((rows + 1) * sizeof(uint64_t)) / sizeof(uint64_t),
                  std::max(rows + 1, kTailSplitAbove + 1));
}

void grow_tail(TapeChunk& tail) { reserve_chunk_rows(tail, tail_room_for(tail.rows())); }

// Splits the tail's front off while it is too long; the rows left keep only
// the room of their next growth step, not the room of the rows gone.
void split_tail(TickerData& d) {
  TapeChunk& tail = d.tail;
  if (tail.rows() <= kTailSplitAbove) return;
  while (tail.rows() > kTailSplitAbove) {
    auto front = std::make_shared<TapeChunk>(split_chunk_front(tail));
    ++d.tail_reshapes;
    shrink_chunk(*front);
    d.closed_chunk_bytes += chunk_byte_size(*front);
    d.closed_chunks.push_back(ClosedChunk{std::move(front)});
  }
  refit_chunk(tail, tail_room_for(tail.rows()));
}

// The batch's ticker positions by name, so that a name already met in the
// batch costs neither the map's hash nor its lock. Open addressing on a cheap
// mix of the name, sized for a few thousand tickers; once it is three
// quarters full a new name just asks the store. Its names point into the
// batch's prints, so every batch (and every new day, which has new tickers)
// starts a new round and the entries of older rounds read as empty.
class BatchTickers {
 public:
  BatchTickers() : round_(next_round()) {}
  std::optional<uint16_t> index_of(TapeContext& ctx, std::string_view name) {
    Table& t = table();
    if (t.round != round_) {
      t.round = round_;
      t.filled = 0;
    }
    size_t i = slot_of(name);
    for (;; i = (i + 1) & (kSlots - 1)) {
      const Entry& e = t.entries[i];
      if (e.round != round_) break;
      if (e.name == name) return e.index;
    }
    const auto index = tape_ticker_index(ctx, name);
    if (index && t.filled < kSlots / 4 * 3) {
      ++t.filled;
      t.entries[i] = Entry{name, round_, *index};
    }
    return index;
  }
  void forget() { round_ = next_round(); }

 private:
  static constexpr size_t kSlots = 4096;
  struct Entry {
    std::string_view name;
    uint64_t round = 0;
    uint16_t index = 0;
  };
  struct Table {
    std::vector<Entry> entries = std::vector<Entry>(kSlots);
    uint64_t round = 0;
    size_t filled = 0;
  };
  // One table per thread, reused by every batch it ingests.
  static Table& table() {
    thread_local Table t;
    return t;
  }
  static uint64_t next_round() {
    thread_local uint64_t rounds = 0;
    return ++rounds;
  }
  // The first seven bytes and the length, multiplied: ticker names are short.
  static size_t slot_of(std::string_view name) {
    uint64_t h = name.size();
    std::memcpy(&h, name.data(), std::min<size_t>(name.size(), 7));
    h ^= uint64_t{name.size()} << 56;
    return static_cast<size_t>((h * 0x9E3779B97F4A7C15ULL) >> 52);
  }
  uint64_t round_;
};

// Orders the work by ticker index, keeping batch order within a ticker: a
// counting sort over the tickers the batch touches.
void group_work_by_ticker(std::vector<Work>& work) {
  if (work.size() < 2) return;
  thread_local std::vector<uint32_t> start_of;  // by ticker index; all zero between calls
  thread_local std::vector<uint16_t> tickers;
  thread_local std::vector<Work> sorted;
  uint16_t largest = 0;
  for (const Work& w : work) largest = std::max(largest, w.ticker);
  if (start_of.size() <= largest) start_of.resize(size_t{largest} + 1, 0);
  tickers.clear();
  for (const Work& w : work)
    if (start_of[w.ticker]++ == 0) tickers.push_back(w.ticker);
  if (tickers.size() == 1) {
    start_of[tickers[0]] = 0;
    return;
  }
  std::sort(tickers.begin(), tickers.end());
  uint32_t at = 0;
  for (const uint16_t t : tickers) at += std::exchange(start_of[t], at);
  sorted.resize(work.size());
  for (const Work& w : work) sorted[start_of[w.ticker]++] = w;
  for (const uint16_t t : tickers) start_of[t] = 0;
  work.swap(sorted);
}

void count_rate(TapeStore& store, uint64_t time_us) {
  const int64_t s = static_cast<int64_t>(time_us / 1'000'000);
  int64_t last = store.rate_last_second.load(std::memory_order_relaxed);
  if (s > last) {
    for (int64_t x = std::max(s - 127, last + 1); x <= s; ++x)
      store.rate_ring[static_cast<size_t>(x % kRateSlots)].store(0, std::memory_order_relaxed);
    store.rate_last_second.store(s, std::memory_order_relaxed);
    last = s;
  }
  if (s > last - 128)
    store.rate_ring[static_cast<size_t>(s % kRateSlots)].fetch_add(1, std::memory_order_relaxed);
}

// The stored row for a feed print, its contract interned; nothing when the
// print cannot be stored (no expiry, a bad strike, outside the day window).
// The print's contract key, or 0 when the print cannot be stored (no expiry,
// a bad strike, outside the day window).
uint64_t storable_contract_key(const FeedPrint& fp, int64_t epoch) {
  const int64_t rel = fp.time_us - epoch;
  const auto strike = strike_thousandths(fp.strike);
  if (!fp.expiry_day || *fp.expiry_day < 0 || *fp.expiry_day > 65'535 || !strike || rel < 0 ||
      rel > static_cast<int64_t>(kMaxRowTimeUs))
    return 0;
  return make_contract_key(static_cast<uint32_t>(*fp.expiry_day), fp.right != 0, *strike);
}

// `key` is the print's `storable_contract_key`.
std::optional<OptionPrint> option_print_of(TickerData& d, const FeedPrint& fp, int64_t epoch, uint64_t key) {
  if (key == 0) return std::nullopt;
  OptionPrint op;
  op.time_us = static_cast<uint64_t>(fp.time_us - epoch);
  op.premium = fp.premium_cents;
  op.contract_index = intern_contract(d, key);
  if (op.contract_index == d.contract_stats.size()) d.contract_stats.emplace_back();
  op.trade_sequence = fp.trade_sequence < 0 ? UINT32_MAX : static_cast<uint32_t>(fp.trade_sequence & 0xffffffff);
  op.size = static_cast<uint32_t>(std::clamp<int64_t>(fp.size, 1, UINT32_MAX));
  op.price = price_units(fp.price);
  op.bid = price_units(fp.bid);
  op.ask = price_units(fp.ask);
  op.trade_condition = (fp.trade_condition < 0 || fp.trade_condition >= 511)
                           ? uint16_t{511}
                           : static_cast<uint16_t>(fp.trade_condition);
  op.trade_exchange = fp.trade_exchange < 0      ? uint8_t{255}
                      : fp.trade_exchange >= 254 ? uint8_t{254}
                                                 : static_cast<uint8_t>(fp.trade_exchange);
  op.side = fp.side > 2 ? 2 : fp.side;
  return op;
}

enum class Landing : uint8_t { row, too_old, counted_only };

// Where the row goes in row order: the tail, or a closed chunk when it sorts
// before the tail. A row older than the trimmed part is only counted when
// its print number says it is new.
Landing place_print(const TickerData& d, const OptionPrint& op, bool fresh_by_number, Place& place) {
  const ContractKeys& keys = *d.contract_keys;
  const TapeChunk& tail = d.tail;
  const auto& closed = d.closed_chunks;
  auto below = [&](const TapeChunk& c, size_t r) { return compare_print_full(keys, op, c, r) < 0; };
  if (!tail.empty()) {
    if (!below(tail, tail.rows() - 1)) {
      place = {true, 0, tail.rows()};
      return Landing::row;
    }
    if (!below(tail, 0)) {
      place = {true, 0, row_insert_position(keys, tail, op)};
      return Landing::row;
    }
  } else if (closed.empty() || !below(*closed.back(), closed.back()->rows() - 1)) {
    place = {true, 0, 0};
    return Landing::row;
  }
  if (op.time_us < d.trimmed_before_us) return fresh_by_number ? Landing::counted_only : Landing::too_old;
  if (closed.empty()) {
    place = {true, 0, 0};
    return Landing::row;
  }
  const size_t p = static_cast<size_t>(
      std::partition_point(closed.begin(), closed.end(), [&](const auto& c) { return c->empty() || !below(*c, 0); }) -
      closed.begin());
  const size_t k = p == 0 ? 0 : p - 1;
  place = {false, k, row_insert_position(keys, *closed[k], op)};
  return Landing::row;
}

// Whether a row equal to `op` sits beside `place`, across chunk edges.
bool duplicate_beside(const TickerData& d, const OptionPrint& op, const Place& place) {
  const ContractKeys& keys = *d.contract_keys;
  const TapeChunk& tail = d.tail;
  const auto& closed = d.closed_chunks;
  const TapeChunk& here = place.in_tail ? tail : *closed[place.chunk];
  const TapeChunk* prev = nullptr;
  size_t prev_row = 0;
  if (place.row > 0) {
    prev = &here;
    prev_row = place.row - 1;
  } else {
    const TapeChunk* c = nullptr;
    if (place.in_tail && !closed.empty()) c = closed.back().chunk.get();
    if (!place.in_tail && place.chunk > 0) c = closed[place.chunk - 1].chunk.get();
    if (c && !c->empty()) {
      prev = c;
      prev_row = c->rows() - 1;
    }
  }
  const TapeChunk* at = nullptr;
  if (place.row < here.rows()) {
    at = &here;
  } else if (!place.in_tail) {
    if (place.chunk + 1 < closed.size())
      at = closed[place.chunk + 1].chunk.get();
    else if (!tail.empty())
      at = &tail;
  }
  const size_t at_row = at == &here ? place.row : 0;
  return (prev && compare_print_to_row(keys, op, *prev, prev_row) == 0) ||
         (at && !at->empty() && compare_print_to_row(keys, op, *at, at_row) == 0);
}

// Puts the row in its place and splits the chunk it went into when it grew too long.
void store_row(TickerData& d, const OptionPrint& op, const Place& place) {
  TapeChunk& tail = d.tail;
  auto& closed = d.closed_chunks;
  if (place.in_tail) {
    if (tail.rows() == tail.words.capacity()) grow_tail(tail);
    if (place.row != tail.rows()) ++d.tail_reshapes;
    append_row(tail, place.row, op);
  } else {
    ClosedChunk& held = closed[place.chunk];
    // A reader holds it, or did: change a copy and leave theirs alone.
    if (held.lent || held.chunk.use_count() > 1) {
      held.chunk = std::make_shared<TapeChunk>(clone_chunk(*held.chunk));
      held.lent = false;
    }
    TapeChunk* chunk = held.chunk.get();
    const uint64_t before = chunk_byte_size(*chunk);
    append_row(*chunk, place.row, op);
    d.closed_chunk_bytes += chunk_byte_size(*chunk) - before;
  }
  if (!place.in_tail && closed[place.chunk]->rows() > kClosedSplitAbove) {
    auto front = std::make_shared<TapeChunk>(split_chunk_front(*closed[place.chunk]));
    shrink_chunk(*front);
    shrink_chunk(*closed[place.chunk]);
    closed.insert(closed.begin() + static_cast<std::ptrdiff_t>(place.chunk), ClosedChunk{std::move(front)});
  } else if (place.in_tail) {
    split_tail(d);
  }
}

// Puts rows already in row order into their chunks in one pass per chunk:
// those below the tail's first row (with no tail, below the last closed row)
// into the closed chunk whose first row they do not sort below, the rest into
// the tail; then splits what grew too long, as `store_row` would have.
void store_sorted_rows(TickerData& d, std::span<const OptionPrint> rows) {
  if (rows.empty()) return;
  const ContractKeys& keys = *d.contract_keys;
  TapeChunk& tail = d.tail;
  auto& closed = d.closed_chunks;
  auto below = [&](const OptionPrint& op, const TapeChunk& c, size_t r) {
    return compare_print_full(keys, op, c, r) < 0;
  };
  size_t to_closed = 0;
  if (!closed.empty()) {
    const TapeChunk* edge = tail.empty() ? closed.back().chunk.get() : &tail;
    const size_t edge_row = tail.empty() ? edge->rows() - 1 : 0;
    if (!edge->empty())
      to_closed = static_cast<size_t>(
          std::partition_point(rows.begin(), rows.end(),
                               [&](const OptionPrint& op) { return below(op, *edge, edge_row); }) -
          rows.begin());
  }

  // Closed chunks first, each found from the chunks' first rows as they were.
  auto chunk_of = [&](const OptionPrint& op) {
    const size_t p = static_cast<size_t>(
        std::partition_point(closed.begin(), closed.end(),
                             [&](const auto& c) { return c->empty() || !below(op, *c, 0); }) -
        closed.begin());
    return p == 0 ? size_t{0} : p - 1;
  };
  // A later row (not below an earlier one) stays in chunk k while it sorts
  // below the next chunk's first row, and always in the last chunk.
  auto stays_in = [&](const OptionPrint& op, size_t k) {
    return k + 1 == closed.size() || (!closed[k + 1]->empty() && below(op, *closed[k + 1], 0));
  };
  bool split = false;
  for (size_t a = 0; a < to_closed;) {
    const size_t k = chunk_of(rows[a]);
    size_t b = a + 1;
    while (b < to_closed && (stays_in(rows[b], k) || chunk_of(rows[b]) == k)) ++b;
    ClosedChunk& held = closed[k];
    // A reader holds it, or did: change a copy and leave theirs alone.
    if (held.lent || held.chunk.use_count() > 1) {
      held.chunk = std::make_shared<TapeChunk>(clone_chunk(*held.chunk));
      held.lent = false;
    }
    const uint64_t before = chunk_byte_size(*held);
    // Room up to the arena piece the columns take anyway: later late rows of
    // the same stretch mostly fit without moving the chunk again.
    const size_t total = held->rows() + (b - a);
    const size_t room = TapeArena::takes(total * sizeof(uint64_t))
                            ? TapeArena::piece_size(total * sizeof(uint64_t)) / sizeof(uint64_t)
                            : total;
    merge_rows(*held, keys, rows.subspan(a, b - a), room);
    d.closed_chunk_bytes += chunk_byte_size(*held) - before;
    split = split || held->rows() > kClosedSplitAbove;
    a = b;
  }
  if (split) {
    for (size_t k = closed.size(); k-- > 0;) {
      if (closed[k]->rows() <= kClosedSplitAbove) continue;
      while (closed[k]->rows() > kClosedSplitAbove) {
        auto front = std::make_shared<TapeChunk>(split_chunk_front(*closed[k]));
        shrink_chunk(*front);
        closed.insert(closed.begin() + static_cast<std::ptrdiff_t>(k), ClosedChunk{std::move(front)});
        ++k;  // the rest of the chunk is now one further on
      }
      shrink_chunk(*closed[k]);
    }
  }

  const std::span<const OptionPrint> to_tail = rows.subspan(to_closed);
  if (to_tail.empty()) return;
  if (merge_rows(tail, keys, to_tail, tail_room_for(tail.rows() + to_tail.size() - 1))) ++d.tail_reshapes;
  split_tail(d);
}

// Stores a ticker's share of a batch by sorting it and merging it into the
// chunks, when no row of it is older than the trimmed part; gives false,
// storing nothing, otherwise. `stored[i]` then tells whether row i was stored (else it was a
// duplicate or dropped, marked by kDroppedRow). The outcome is the one of
// placing the rows one by one in batch order: a row without a new print
// number is a duplicate when a row equal under the row-order key is held, or
// came earlier in the batch.
bool merge_rows_in(TickerData& d, std::span<const OptionPrint> rows, std::span<const Work> work,
                   const std::vector<ByNumber>& by_number, std::vector<uint8_t>& stored) {
  const ContractKeys& keys = *d.contract_keys;
  for (const OptionPrint& op : rows)
    if (op.contract_index != kDroppedRow && op.time_us < d.trimmed_before_us) return false;

  // Sorted by time key and batch position as plain integers; the few runs
  // that share a time key are then put in full order (batch order on ties).
  // A share in order (the common case) is only checked.
  thread_local std::vector<std::pair<uint64_t, uint32_t>> keyed;
  thread_local std::vector<uint32_t> order;
  thread_local std::vector<OptionPrint> sorted;
  keyed.clear();
  bool in_order = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].contract_index == kDroppedRow) continue;
    const uint64_t k = print_time_key(rows[i]);
    in_order = in_order && (keyed.empty() || keyed.back().first <= k);
    keyed.emplace_back(k, static_cast<uint32_t>(i));
  }
  if (!in_order) std::sort(keyed.begin(), keyed.end());
  order.resize(keyed.size());
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  for (size_t g = 0; g < keyed.size();) {
    size_t h = g + 1;
    while (h < keyed.size() && keyed[h].first == keyed[g].first) ++h;
    if (h - g > 1)
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(g), order.begin() + static_cast<std::ptrdiff_t>(h),
                [&](uint32_t a, uint32_t b) {
                  const auto c = compare_prints_full(keys, rows[a], rows[b]);
                  return c != 0 ? c < 0 : a < b;
                });
    g = h;
  }
  stored.assign(rows.size(), 0);
  sorted.clear();
  for (size_t g = 0; g < order.size();) {
    size_t h = g + 1;
    uint32_t first = order[g];
    while (h < order.size() && compare_prints(keys, rows[order[h]], rows[order[g]]) == 0)
      first = std::min(first, order[h++]);
    for (size_t x = g; x < h; ++x) {
      const uint32_t i = order[x];
      bool keep = by_number[work[i].position] == ByNumber::fresh;
      if (!keep && i == first) {
        Place place;
        place_print(d, rows[i], false, place);
        keep = !duplicate_beside(d, rows[i], place);
      }
      if (keep) {
        stored[i] = 1;
        sorted.push_back(rows[i]);
      }
    }
    g = h;
  }
  store_sorted_rows(d, sorted);
  return true;
}

// The figures an applied print moves: the batch's tally, the capture, the minute and rate counts.
void note_applied_print(TapeContext& ctx, const TickerData& d, uint16_t ticker_index, const FeedPrint& fp,
                        const OptionPrint& op, BatchTally& tally) {
  TapeStore& store = *ctx.store;
  ++tally.applied;
  tally.earliest_us = std::min(tally.earliest_us, fp.time_us);
  tally.newest_us = std::max(tally.newest_us, fp.time_us);
  if (ctx.capture && fp.n) {
    if (ctx.capture->rows.size() >= kMaxCaptureRows) {
      ctx.capture->overflowed = true;
    } else {
      const uint64_t key = (*d.contract_keys)[op.contract_index];
      ctx.capture->rows.push_back(CaptureRow{*fp.n, op.time_us, op.premium, op.contract_index, op.size, ticker_index,
                                             op.side, static_cast<uint8_t>(contract_is_put(key) ? 1 : 0)});
    }
  }
  const uint64_t minute = op.time_us / 60'000'000;
  if (minute < kMinuteCounts) store.minute_counts[minute].fetch_add(1, std::memory_order_relaxed);
  count_rate(store, op.time_us);
}

// Applies one ticker's share of the batch; the caller holds the map's read lock.
void apply_ticker_prints(TapeContext& ctx, TickerTape& ticker, uint16_t ticker_index,
                         std::span<const Work> work, std::span<const FeedPrint> prints,
                         const std::vector<ByNumber>& by_number,
                         const std::vector<int32_t>& fill_of, std::vector<NotedFill>& fills,
                         BatchTally& tally) {
  TapeStore& store = *ctx.store;
  const int64_t epoch = store.epoch_us.load();
  auto guard = lock_ticker(ticker);
  TickerData& d = ticker.data;
  const size_t contracts_before = d.contract_keys->size();
  bool any_applied = false;

  // First the rows and contracts of all the ticker's prints, then the writes:
  // the contracts' figures are fetched ahead while the rows go in.
  thread_local std::vector<OptionPrint> rows;
  thread_local std::vector<uint64_t> keys;
  rows.resize(work.size());
  keys.resize(work.size());
  // The keys first, their slots of the contract map fetched while the rest
  // are worked out (a ticker's share of a batch is a few hundred at most).
  for (size_t i = 0; i < work.size(); ++i) {
    keys[i] = storable_contract_key(prints[work[i].position], epoch);
    d.contract_map.prefetch(keys[i]);
  }
  for (size_t i = 0; i < work.size(); ++i) {
    const std::optional<OptionPrint> row = option_print_of(d, prints[work[i].position], epoch, keys[i]);
    if (row)
      rows[i] = *row;
    else
      rows[i].contract_index = kDroppedRow;
  }
  constexpr size_t kAhead = 8;
  // Inlined by force: a call that only prefetches reads to the compiler as
  // one without effect, and it drops the call.
  auto fetch_ahead = [&](size_t i) __attribute__((always_inline)) {
    if (i < rows.size() && rows[i].contract_index != kDroppedRow)
      prefetch_contract_stats(d, rows[i].contract_index);
  };
  for (size_t i = 0; i < kAhead; ++i) fetch_ahead(i);

  auto apply_stats = [&](size_t i, bool stored) {
    const FeedPrint& fp = prints[work[i].position];
    const uint32_t oi = static_cast<uint32_t>(std::min<uint64_t>(fp.oi, UINT32_MAX));
    record_print_stats(d, rows[i], keys[i], oi, stored);
    ++(stored ? tally.stored : tally.counted_only);
    any_applied = true;
    note_applied_print(ctx, d, ticker_index, fp, rows[i], tally);
    if (fill_of[work[i].position] >= 0) fills[static_cast<size_t>(fill_of[work[i].position])].applied = true;
  };

  thread_local std::vector<uint8_t> stored;
  if (merge_rows_in(d, rows, work, by_number, stored)) {
    for (size_t i = 0; i < work.size(); ++i) {
      fetch_ahead(i + kAhead);
      if (rows[i].contract_index == kDroppedRow)
        ++tally.dropped;
      else if (!stored[i])
        ++tally.duplicates;
      else
        apply_stats(i, true);
    }
  } else {
    for (size_t i = 0; i < work.size(); ++i) {
      fetch_ahead(i + kAhead);
      const bool fresh_by_number = by_number[work[i].position] == ByNumber::fresh;
      const OptionPrint& op = rows[i];
      if (op.contract_index == kDroppedRow) {
        ++tally.dropped;
        continue;
      }
      Place place;
      const Landing landing = place_print(d, op, fresh_by_number, place);
      if (landing == Landing::too_old) {
        ++tally.too_old;
        continue;
      }
      if (landing == Landing::row) {
        if (!fresh_by_number && duplicate_beside(d, op, place)) {
          ++tally.duplicates;
          continue;
        }
        store_row(d, op, place);
      }
      apply_stats(i, landing == Landing::row);
    }
  }

  store.counters.new_contracts += d.contract_keys->size() - contracts_before;
  if (any_applied) {
    refresh_ticker_memory(store, ticker);
    ticker.revision.fetch_add(1);
    mark_ticker_changed(ctx.changed_tickers, ticker);
  }
}

// Drops the words below the word of `smallest` (the base moves up by whole words).
void trim_seen_rows(SeenRows& seen, uint64_t smallest) {
  if (seen.words.empty() || smallest < seen.base) return;
  const uint64_t k = (smallest - seen.base) / 64;
  if (k > seen.words.size()) return;
  seen.words.erase(seen.words.begin(), seen.words.begin() + static_cast<std::ptrdiff_t>(k));
  seen.base += k * 64;
}

bool same_tickers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a == b;
}

}  // namespace ingest_detail

bool mark_seen_row(SeenRows& seen, uint64_t n, bool* placed) {
  if (placed) *placed = true;
  auto unplaced = [&] {
    if (placed) *placed = false;
    return true;
  };
  if (seen.words.empty()) {
    seen.base = n & ~uint64_t{63};
    seen.words.assign(1, 0);
  }
  if (n < seen.base) {
    if (seen.base - n > ingest_detail::kSeenBelowBaseLimit) return unplaced();
    const uint64_t new_base = n & ~uint64_t{63};
    const uint64_t extra = (seen.base - new_base) / 64;
    if (seen.words.size() + extra > kMaxSeenWords) return unplaced();
    seen.words.insert(seen.words.begin(), extra, 0);
    seen.base = new_base;
  }
  const uint64_t w = (n - seen.base) / 64;
  if (w >= seen.words.size()) {
    if (w >= kMaxSeenWords) return unplaced();
    seen.words.resize(w + 1, 0);
  }
  const uint64_t bit = uint64_t{1} << ((n - seen.base) % 64);
  const bool fresh = (seen.words[w] & bit) == 0;
  seen.words[w] |= bit;
  return fresh;
}

void ingest_print_batch(IngestResult& result, TapeContext& ctx, std::string_view key,
                        std::span<const FeedPrint> prints, const BatchInfo& info) {
  using namespace ingest_detail;
  TapeStore& store = *ctx.store;
  auto& counters = store.counters;
  counters.batches += 1;
  counters.rows_received += prints.size();
  result = IngestResult{};

  if (info.min_premium && *info.min_premium > 0) {
    std::lock_guard g(store.status_lock);
    if (StreamStatus* s = newest_open_status(store.status.statuses, key)) {
      const double cents = std::round(*info.min_premium * 100.0);
      const int64_t floor = cents >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(cents);
      s->premium_floor_cents = std::max(s->premium_floor_cents, floor);
    }
  }
  const bool plain_snapshot = info.snapshot && info.resumed != true;
  if (plain_snapshot && info.head_n) {
    if (!ctx.first_snapshot_head) ctx.first_snapshot_head = *info.head_n;
    ctx.largest_snapshot_head = std::max(ctx.largest_snapshot_head, *info.head_n);
  }

  const int64_t newest_at_start = store.newest_us.load();
  std::string run_id;
  {
    std::lock_guard g(store.run_lock);
    run_id = store.run.run_id;
  }
  auto st_it = ctx.streams.find(key);
  StreamState* st = st_it == ctx.streams.end() ? nullptr : &st_it->second;

  // First pass: row numbers.
  std::vector<ByNumber> by_number(prints.size(), ByNumber::unknown);
  std::vector<int32_t> fill_of(prints.size(), -1);
  std::vector<NotedFill> fills;
  std::vector<PendingGap> gaps;
  for (size_t i = 0; i < prints.size(); ++i) {
    const FeedPrint& p = prints[i];
    if (!p.n) continue;
    const uint64_t n = *p.n;
    if (ctx.resume_mark && ctx.resume_mark->run == run_id && n <= ctx.resume_mark->n) {
      by_number[i] = ByNumber::duplicate;
      continue;
    }
    ctx.largest_snapshot_head = std::max(ctx.largest_snapshot_head, n);
    bool placed = true;
    const bool fresh = mark_seen_row(ctx.seen_rows, n, &placed);
    if (!placed) {
      // Beyond the window: not a duplicate by number, but still tested by key.
      // No row is missing, so the gap counters are left alone.
      counters.unplaced_rows += 1;
    } else {
      by_number[i] = fresh ? ByNumber::fresh : ByNumber::duplicate;
    }
    if (!st || plain_snapshot) continue;
    if (st->subscription.gap_tracking) {
      const uint64_t last = st->last_row;
      if (last != 0 && n != last + 1) {
        if (n > last) {
          gaps.push_back({last + 1, n - 1, st->newest_us, p.time_us, n - last - 1});
          result.missing_rows += n - last - 1;
          st->last_row = n;
        } else if (by_number[i] == ByNumber::fresh) {
          for (const GapRecord& g : st->gaps) {
            if (g.taken && g.first <= n && n <= g.last) {
              fill_of[i] = static_cast<int32_t>(fills.size());
              fills.push_back({g.status_id, g.span_id});
              break;
            }
          }
        }
      } else {
        st->last_row = n;
      }
      st->newest_us = std::max(st->newest_us, p.time_us);
    } else {
      st->last_row = std::max(st->last_row, n);
    }
  }

  // Second pass: duplicates by number, the day, the ticker.
  std::vector<Work> work;
  work.reserve(prints.size());
  BatchTickers batch_tickers;
  bool day_changed = false;
  for (size_t i = 0; i < prints.size(); ++i) {
    const FeedPrint& p = prints[i];
    if (by_number[i] == ByNumber::duplicate) {
      ++result.duplicates;
      counters.duplicates += 1;
      counters.repeated_rows += 1;
      continue;
    }
    const int64_t day = store.day.load();
    const int64_t epoch = store.epoch_us.load();
    if (!(day != kNoDay && p.time_us >= epoch && p.time_us <= epoch + kDayWindowUs)) {
      const int64_t d = ny_day_from_ms(time_math::floor_div(p.time_us, 1000));
      if (day != kNoDay && d < day) {
        counters.earlier_day += 1;
        ++result.dropped;
        continue;
      }
      if (day != kNoDay && d > day + 7) {
        counters.dropped += 1;
        ++result.dropped;
        continue;
      }
      if (day == kNoDay || d > day) {
        // A time at the ends of the 64-bit range would overflow the new epoch.
        if (d < -kMaxTapeDay || d > kMaxTapeDay) {
          counters.dropped += 1;
          ++result.dropped;
          continue;
        }
        const size_t dropped_earlier = work.size();
        work.clear();
        reset_tape_day(store, d);
        batch_tickers.forget();
        // Counted after the reset, which clears the day's counters.
        counters.earlier_day += dropped_earlier;
        result.dropped += static_cast<uint32_t>(dropped_earlier);
        ctx.trim_mark = 0;
        if (day != kNoDay) {
          ctx.resume_mark.reset();
          if (ctx.capture) ctx.capture->overflowed = true;
        }
        for (auto& [k, s] : ctx.streams) s.gaps.clear();
        for (auto& f : fills) f = NotedFill{0, 0};
        std::fill(fill_of.begin(), fill_of.end(), -1);
        uint64_t smallest = UINT64_MAX;
        for (size_t j = i; j < prints.size(); ++j)
          if (prints[j].n) smallest = std::min(smallest, *prints[j].n);
        if (smallest != UINT64_MAX) trim_seen_rows(ctx.seen_rows, smallest);
        day_changed = true;
      }
    }
    const auto index = batch_tickers.index_of(ctx, p.ticker);
    if (!index) {
      counters.dropped += 1;
      ++result.dropped;
      continue;
    }
    work.push_back({*index, static_cast<uint32_t>(i)});
  }
  group_work_by_ticker(work);

  // The store's newest time before this batch; none when the batch began the day.
  const int64_t newest_before = day_changed ? 0 : newest_at_start;
  BatchTally tally;
  {
    std::shared_lock map_guard(store.map_lock);
    for (size_t a = 0; a < work.size();) {
      size_t b = a;
      while (b < work.size() && work[b].ticker == work[a].ticker) ++b;
      const SharedTicker& ticker = store.tickers[work[a].ticker];
      apply_ticker_prints(ctx, *ticker, work[a].ticker,
                          std::span<const Work>(work).subspan(a, b - a), prints, by_number, fill_of,
                          fills, tally);
      a = b;
    }
  }
  result.applied = static_cast<uint32_t>(tally.applied);
  result.duplicates += static_cast<uint32_t>(tally.duplicates);
  result.dropped += static_cast<uint32_t>(tally.dropped);
  counters.prints_applied += tally.applied;
  counters.prints_stored += tally.stored;
  counters.prints_counted_only += tally.counted_only;
  counters.duplicates += tally.duplicates;
  counters.dropped += tally.dropped;
  counters.too_old += tally.too_old;
  if (tally.applied > 0) raise_newest(store, tally.newest_us);

  // The batch's own span and smallest premium (every print it carried).
  int64_t batch_first = INT64_MAX, batch_last = INT64_MIN;
  int64_t smallest_premium = INT64_MAX;
  for (const FeedPrint& p : prints) {
    batch_first = std::min(batch_first, p.time_us);
    batch_last = std::max(batch_last, p.time_us);
    smallest_premium = std::min(smallest_premium, p.premium_cents);
  }

  // Stream bookkeeping.
  uint64_t heads_missing = 0;
  bool heads_gap = false;
  {
    std::lock_guard g(store.status_lock);
    StatusBook& book = store.status;
    const int64_t newest_now = store.newest_us.load();
    if (st) {
      if (st->subscription.gap_tracking && plain_snapshot && info.head_n) {
        const uint64_t last = st->last_row;
        const uint64_t head = *info.head_n;
        if (last != 0 && last < head) {
          heads_gap = true;
          uint64_t carried = 0;
          for (const FeedPrint& p : prints)
            if (p.n && *p.n > last && *p.n <= head) ++carried;
          heads_missing = (head - last) > carried ? (head - last) - carried : 0;
        }
        st->last_row = std::max(last, head);
      }
      st->newest_us = std::max(st->newest_us, newest_before);
    }
    StreamStatus* s = newest_open_status(book.statuses, key);
    if (s) {
      if (info.snapshot && s->state == StatusState::interrupted) {
        if (info.resumed == true) {
          s->state = StatusState::live;
        } else {
          s->live_spans.emplace_back(s->value1, s->value2);
          s->state =
              heads_missing > 0 ? StatusState::snapshot_missing : StatusState::snapshot_complete;
          s->value1 = static_cast<int64_t>(heads_missing);
        }
      } else if (s->state == StatusState::opened) {
        std::optional<int64_t> since;
        if (newest_before != 0) since = newest_before;
        if (tally.applied > 0)
          since = since ? std::min(*since, tally.earliest_us) : tally.earliest_us;
        if (since) {
          s->state = StatusState::live;
          s->value1 = time_math::floor_div(*since, 1000) * 1000;
        }
      }
    }
    if (tally.applied > 0) {
      for (StreamStatus& o : book.statuses) {
        if ((o.state == StatusState::snapshot_complete ||
             o.state == StatusState::snapshot_missing) &&
            o.value2 < newest_now) {
          const int64_t end = std::min(tally.earliest_us, newest_now);
          add_coverage(o.coverage, o.value2, end,
                       gap_span(static_cast<uint64_t>(o.state), static_cast<uint64_t>(o.value1)));
          o.state = StatusState::live;
          o.value1 = end;
        }
      }
    }
    if (heads_missing > 0) {
      counters.gaps += 1;
      counters.missing_rows += heads_missing;
    }
    for (const PendingGap& gap : gaps) {
      uint64_t span_id = 0;
      if (s)
        span_id = add_coverage(s->coverage, gap.from_us, gap.to_us,
                               gap_span(kGapMissingRows, gap.missing));
      counters.gaps += 1;
      counters.missing_rows += gap.missing;
      if (st) {
        st->gaps.push_back(GapRecord{gap.first, gap.last, s != nullptr, s ? s->id : 0, span_id});
        if (st->gaps.size() > kMaxGapRecords) st->gaps.pop_front();
      }
    }
    for (const NotedFill& f : fills) {
      if (!f.applied || f.status_id == 0) continue;
      StreamStatus* fs = find_status(book.statuses, f.status_id);
      CoverageSpan* span = fs ? find_coverage(fs->coverage, f.span_id) : nullptr;
      if (span && span->kind == CoverageKind::gap && span->word0 == kGapMissingRows &&
          span->word1 > 0)
        span->word1 -= 1;
      uint64_t m = counters.missing_rows.load();
      while (m > 0 && !counters.missing_rows.compare_exchange_weak(m, m - 1)) {
      }
    }
    if (info.skipped != 0) {
      counters.skipped_rows += info.skipped;
      if (s) {
        const int64_t a = prints.empty() ? newest_now : batch_first;
        const int64_t b = prints.empty() ? newest_now : batch_last;
        const double floor = prints.empty() ? 0.0 : static_cast<double>(smallest_premium) / 100.0;
        add_coverage(s->coverage, a, b, left_out_span(info.skipped, floor));
      }
    }
  }
  // Rows missing between snapshot heads are told by the restart event below and
  // kept in the store's counters; the result counts the stream's own jumps only.
  if (result.missing_rows > 0) log_tape_event(store, SequenceGapsEvent{result.missing_rows});
  if (st && info.snapshot && info.resumed == true)
    log_tape_event(store, StreamResumedEvent{tally.applied});
  if (st && info.snapshot && info.resumed == false)
    log_tape_event(store, StreamRestartedEvent{heads_gap, heads_gap ? heads_missing : 0});

  if (st) {
    std::lock_guard g(store.run_lock);
    store.run.last_rows[std::string(key)] = st->last_row;
    if (st->last_row != 0) {
      auto& pending = store.run.pending;
      auto it = std::find_if(pending.begin(), pending.end(), [&](const PendingSubscription& p) {
        return same_tickers(p.tickers, st->subscription.tickers) &&
               p.min_premium == st->subscription.min_premium;
      });
      if (it != pending.end()) pending.erase(it);
    }
  }
  if (tally.applied > 0 || result.missing_rows > 0 || info.skipped != 0 || info.snapshot)
    counters.batches_to_tell += 1;
  if (store.memory_total() > store.memory_budget.load()) refresh_tape_aggregates(ctx);
}

IngestResult start_tape_day(TapeContext& ctx, std::string_view key,
                            std::span<const FeedPrint> prints, const BatchInfo& info,
                            uint64_t refused) {
  TapeStore& store = *ctx.store;
  store.counters.rows_received += refused;
  store.counters.refused_rows += refused;
  const int64_t day_before = store.day.load();
  IngestResult result;
  ingest_print_batch(result, ctx, key, prints, info);
  if (!ctx.vault) return result;
  const int64_t day = store.day.load();
  if (day != day_before && day != kNoDay) ctx.vault->begin_day(day, collect_day_carryover(ctx));
  ctx.vault->print_batch(key, info, refused, prints);
  return result;
}

void close_tape_stream(TapeContext& ctx, std::string_view key) {
  TapeStore& store = *ctx.store;
  if (ctx.vault) ctx.vault->stream_closed(key);
  {
    std::lock_guard g(store.status_lock);
    close_stream_status(store.status.statuses, key, store.newest_us.load());
  }
  if (auto it = ctx.streams.find(key); it != ctx.streams.end()) ctx.streams.erase(it);
  std::lock_guard g(store.run_lock);
  if (auto it = store.run.last_rows.find(key); it != store.run.last_rows.end())
    store.run.last_rows.erase(it);
}

void close_replayed_streams(TapeContext& ctx) {
  if (ctx.vault) ctx.vault->streams_closed();
  std::vector<std::string> keys;
  std::vector<PendingSubscription> pending;
  for (const auto& [k, s] : ctx.streams) {
    keys.push_back(k);
    if (s.last_row != 0)
      pending.push_back({s.subscription.tickers, s.subscription.min_premium, s.last_row});
  }
  auto link = std::move(ctx.vault);
  ctx.vault.reset();
  for (const auto& k : keys) close_tape_stream(ctx, k);
  ctx.vault = std::move(link);
  std::lock_guard g(ctx.store->run_lock);
  ctx.store->run.pending = std::move(pending);
}

DayCarryover collect_day_carryover(TapeContext& ctx) {
  TapeStore& store = *ctx.store;
  DayCarryover out;
  {
    std::lock_guard g(store.run_lock);
    out.run_id = store.run.run_id;
  }
  for (const auto& [k, s] : ctx.streams) out.streams.push_back(s.subscription);
  {
    std::shared_lock g(store.watched_lock);
    out.watched.assign(store.watched_tickers.begin(), store.watched_tickers.end());
  }
  {
    std::shared_lock g(store.focus_lock);
    out.focus.assign(store.focus_tickers.begin(), store.focus_tickers.end());
  }
  return out;
}

}  // namespace kova::tape
