#include "core/tape/chunk.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <optional>
#include <span>
#include <vector>

namespace kova::tape {

namespace chunk_detail {

// Cent offset of a quote from the price, or nullopt when it cannot be stored
// as one (not whole cents away, or further than ±327.67 dollars).
std::optional<int16_t> quote_offset(uint32_t value, uint32_t price) {
  const int64_t diff = static_cast<int64_t>(value) - static_cast<int64_t>(price);
  if (diff % 100 != 0) return std::nullopt;
  const int64_t q = diff / 100;
  if (q < -32767 || q > 32767) return std::nullopt;
  return static_cast<int16_t>(q);
}

uint32_t offset_value(int16_t offset, uint32_t price) {
  if (offset == kAbsentOffset) return 0;
  const int64_t v = static_cast<int64_t>(price) + static_cast<int64_t>(offset) * 100;
  return v > 0 ? static_cast<uint32_t>(v) : 0;
}

template <class List>
auto first_entry_not_below(List& list, uint32_t row) {
  return std::lower_bound(list.begin(), list.end(), row,
                          [](const auto& e, uint32_t r) { return e.row < r; });
}

template <class List>
const auto* find_entry(const List& list, uint32_t row) {
  using Entry = typename List::value_type;
  auto it = std::lower_bound(list.begin(), list.end(), row,
                             [](const Entry& e, uint32_t r) { return e.row < r; });
  return (it != list.end() && it->row == row) ? &*it : static_cast<const Entry*>(nullptr);
}

template <class Column, class T>
void insert_at(Column& v, size_t index, T value) {
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(index), value);
}

}  // namespace chunk_detail

namespace chunk_detail {

// A row's column values and whether it needs exception entries.
struct EncodedRow {
  uint64_t word = 0;
  int16_t bid_offset = kAbsentOffset;
  int16_t ask_offset = kAbsentOffset;
  bool premium_exception = false;
  bool quote_exception = false;
};

EncodedRow encode_row(const OptionPrint& p) {
  const uint64_t t = std::min<uint64_t>(p.time_us, kMaxRowTimeUs);
  const uint64_t cond = std::min<uint16_t>(p.trade_condition, 511);
  const uint64_t side = p.side > 2 ? 2 : p.side;
  EncodedRow e;
  e.word = t << 27 | uint64_t{p.trade_exchange} << 19 | cond << 10 | side << 8;

  // A quote too far from the price for an offset makes the row an exception.
  auto offset_of = [&](auto quote) -> int16_t {
    if (quote == 0) return kAbsentOffset;
    if (auto o = quote_offset(quote, p.price)) return *o;
    e.quote_exception = true;
    return kAbsentOffset;
  };
  e.bid_offset = offset_of(p.bid);
  e.ask_offset = offset_of(p.ask);
  if (e.quote_exception) {
    e.bid_offset = kAbsentOffset;
    e.ask_offset = kAbsentOffset;
    e.word |= kRowQuoteException;
  }
  e.premium_exception = p.premium != static_cast<int64_t>(uint64_t{p.price} * uint64_t{p.size});
  if (e.premium_exception) e.word |= kRowPremiumException;
  return e;
}

}  // namespace chunk_detail

void append_row(TapeChunk& chunk, size_t index, const OptionPrint& p) {
  using namespace chunk_detail;
  const EncodedRow e = encode_row(p);
  const uint32_t row = static_cast<uint32_t>(index);
  if (index < chunk.rows()) {
    for (auto& x : chunk.premium_exceptions)
      if (x.row >= row) ++x.row;
    for (auto& x : chunk.quote_exceptions)
      if (x.row >= row) ++x.row;
  }
  if (e.premium_exception) {
    auto it = first_entry_not_below(chunk.premium_exceptions, row);
    chunk.premium_exceptions.insert(it, PremiumException{row, p.premium});
  }
  if (e.quote_exception) {
    auto it = first_entry_not_below(chunk.quote_exceptions, row);
    chunk.quote_exceptions.insert(it, QuoteException{row, p.bid, p.ask});
  }
  insert_at(chunk.words, index, e.word);
  insert_at(chunk.contract_index, index, p.contract_index);
  insert_at(chunk.trade_sequence, index, p.trade_sequence);
  insert_at(chunk.size, index, p.size);
  insert_at(chunk.price, index, p.price);
  insert_at(chunk.bid_offset, index, e.bid_offset);
  insert_at(chunk.ask_offset, index, e.ask_offset);
}

namespace chunk_detail {

// Opens a gap before each held row `at[j]` and fills it with `value(j)`: the
// held rows move once each, from the end. A column without room for the new
// rows is copied once into new storage for max(room, rows) rows, gaps and
// all, rather than grown first and spread after.
template <class T, class Value>
void spread_column(ArenaVector<T>& v, std::span<const uint32_t> at, size_t room, Value value) {
  static_assert(std::is_trivially_copyable_v<T>);
  const size_t m = at.size();
  const size_t n = v.size();
  if (v.capacity() < n + m) {
    ArenaVector<T> out(v.get_allocator());
    out.reserve(std::max(room, n + m));
    out.resize(n + m);
    const T* from = v.data();
    T* to = out.data();
    size_t held = 0;
    for (size_t j = 0; j < m; ++j) {
      const size_t a = at[j];
      if (a > held) std::memcpy(to + held + j, from + held, (a - held) * sizeof(T));
      to[a + j] = value(j);
      held = a;
    }
    if (n > held) std::memcpy(to + held + m, from + held, (n - held) * sizeof(T));
    v = std::move(out);
    return;
  }
  size_t end = n;
  v.resize(n + m);
  T* data = v.data();
  size_t j = m;
  // The rows that go past the held ones (most, when a batch comes in order)
  // need no move.
  for (; j > 0 && at[j - 1] == end; --j) data[end + j - 1] = value(j - 1);
  for (; j-- > 0;) {
    const size_t a = at[j];
    if (a < end) std::memmove(data + a + j + 1, data + a, (end - a) * sizeof(T));
    data[a + j] = value(j);
    end = a;
  }
}

// The held entries renumbered past the rows put before them, merged with the
// new rows' entries (`fresh`, already numbered), all by row.
template <class List>
void merge_entries(List& list, std::span<const uint32_t> at,
                   const std::vector<typename List::value_type>& fresh) {
  if (list.empty() && fresh.empty()) return;
  using Entry = typename List::value_type;
  thread_local std::vector<Entry> out;
  out.clear();
  out.reserve(list.size() + fresh.size());
  size_t before = 0, f = 0;
  for (Entry e : list) {
    while (before < at.size() && at[before] <= e.row) ++before;
    e.row += static_cast<uint32_t>(before);
    while (f < fresh.size() && fresh[f].row < e.row) out.push_back(fresh[f++]);
    out.push_back(e);
  }
  while (f < fresh.size()) out.push_back(fresh[f++]);
  list.assign(out.begin(), out.end());
}

}  // namespace chunk_detail

namespace chunk_detail {

// Upper bound of `print` among rows [lo, hi) under the full order. The rows'
// time keys (the first key of the order) narrow the range without leaving
// the row words; the full comparison settles only the rows that share the
// print's time key, most often none.
size_t upper_bound_between(const ContractKeys& keys, const TapeChunk& chunk, const OptionPrint& print,
                           size_t lo, size_t hi) {
  const uint64_t key = print_time_key(print);
  const uint64_t* words = chunk.words.data();
  if (lo < hi && (words[hi - 1] >> 19) < key) return hi;
  size_t e = lo, b = hi;
  while (e < b) {  // first row whose key is above
    const size_t mid = e + (b - e) / 2;
    if ((words[mid] >> 19) <= key)
      e = mid + 1;
    else
      b = mid;
  }
  // Back over the rows of the same key: rarely more than one, so a few steps
  // first and a search only for a long run.
  size_t a = e;
  for (int steps = 0; steps < 8 && a > lo && (words[a - 1] >> 19) == key; ++steps) --a;
  if (a > lo && (words[a - 1] >> 19) == key) {
    size_t c = lo;
    b = a;
    while (c < b) {  // first row whose key is not below
      const size_t mid = c + (b - c) / 2;
      if ((words[mid] >> 19) < key)
        c = mid + 1;
      else
        b = mid;
    }
    a = c;
  }
  while (a < e) {
    const size_t mid = a + (e - a) / 2;
    if (compare_print_full(keys, print, chunk, mid) < 0)
      e = mid;
    else
      a = mid + 1;
  }
  return a;
}

}  // namespace chunk_detail

bool merge_rows(TapeChunk& chunk, const ContractKeys& keys, std::span<const OptionPrint> rows,
                size_t room) {
  using namespace chunk_detail;
  const size_t n = chunk.rows(), m = rows.size();
  if (m == 0) return false;
  thread_local std::vector<uint32_t> at;
  thread_local std::vector<EncodedRow> encoded;
  thread_local std::vector<PremiumException> premiums;
  thread_local std::vector<QuoteException> quotes;
  at.resize(m);
  encoded.resize(m);
  premiums.clear();
  quotes.clear();

  // Upper bounds in the held rows; the new rows are in order, so each search
  // starts where the last one ended, and rows past the end skip it.
  // The search's end comes from doubling steps on the time keys: the rows of
  // a batch mostly fall close after one another, so the range stays short.
  const uint64_t* words = chunk.words.data();
  size_t lo = 0;
  for (size_t j = 0; j < m; ++j) {
    const uint64_t key = print_time_key(rows[j]);
    size_t hi = n;
    for (size_t step = 8; lo + step < n; step *= 2) {
      if ((words[lo + step] >> 19) > key) {
        hi = lo + step;
        break;
      }
    }
    lo = upper_bound_between(keys, chunk, rows[j], lo, hi);
    at[j] = static_cast<uint32_t>(lo);
    encoded[j] = encode_row(rows[j]);
    const uint32_t row = static_cast<uint32_t>(lo + j);
    if (encoded[j].premium_exception) premiums.push_back({row, rows[j].premium});
    if (encoded[j].quote_exception) quotes.push_back({row, rows[j].bid, rows[j].ask});
  }

  const std::span<const uint32_t> spots(at);
  merge_entries(chunk.premium_exceptions, spots, premiums);
  merge_entries(chunk.quote_exceptions, spots, quotes);
  spread_column(chunk.words, spots, room, [&](size_t j) { return encoded[j].word; });
  spread_column(chunk.contract_index, spots, room, [&](size_t j) { return rows[j].contract_index; });
  spread_column(chunk.trade_sequence, spots, room, [&](size_t j) { return rows[j].trade_sequence; });
  spread_column(chunk.size, spots, room, [&](size_t j) { return rows[j].size; });
  spread_column(chunk.price, spots, room, [&](size_t j) { return rows[j].price; });
  spread_column(chunk.bid_offset, spots, room, [&](size_t j) { return encoded[j].bid_offset; });
  spread_column(chunk.ask_offset, spots, room, [&](size_t j) { return encoded[j].ask_offset; });
  return at[0] < n;
}

int64_t row_premium(const TapeChunk& chunk, size_t row) {
  if (chunk.words[row] & kRowPremiumException) {
    if (auto* e = chunk_detail::find_entry(chunk.premium_exceptions, static_cast<uint32_t>(row)))
      return e->premium;
  }
  return static_cast<int64_t>(uint64_t{chunk.size[row]} * uint64_t{chunk.price[row]});
}

OptionPrint decode_row(const TapeChunk& chunk, size_t row) {
  const uint64_t w = chunk.words[row];
  OptionPrint p;
  p.time_us = w >> 27;
  p.trade_exchange = static_cast<uint8_t>((w >> 19) & 0xff);
  p.trade_condition = static_cast<uint16_t>((w >> 10) & 0x1ff);
  const uint64_t s = (w >> 8) & 3;
  p.side = s == 0 ? 0 : s == 1 ? 1 : 2;
  p.contract_index = chunk.contract_index[row];
  p.trade_sequence = chunk.trade_sequence[row];
  p.size = chunk.size[row];
  p.price = chunk.price[row];
  if (w & kRowQuoteException) {
    if (auto* e = chunk_detail::find_entry(chunk.quote_exceptions, static_cast<uint32_t>(row))) {
      p.bid = e->bid;
      p.ask = e->ask;
    }
  } else {
    p.bid = chunk_detail::offset_value(chunk.bid_offset[row], p.price);
    p.ask = chunk_detail::offset_value(chunk.ask_offset[row], p.price);
  }
  p.premium = row_premium(chunk, row);
  return p;
}

std::strong_ordering compare_print_to_row(const ContractKeys& keys, const OptionPrint& print,
                                          const TapeChunk& chunk, size_t row) {
  if (auto c = print_time_key(print) <=> row_time_key(chunk, row); c != 0) return c;
  if (auto c = print.trade_sequence <=> chunk.trade_sequence[row]; c != 0) return c;
  const uint32_t other = chunk.contract_index[row];
  if (print.contract_index == other) return std::strong_ordering::equal;
  const uint64_t a = print.contract_index < keys.size() ? keys[print.contract_index] : 0;
  const uint64_t b = other < keys.size() ? keys[other] : 0;
  return a <=> b;
}

std::strong_ordering compare_print_full(const ContractKeys& keys, const OptionPrint& print,
                                        const TapeChunk& chunk, size_t row) {
  if (auto c = compare_print_to_row(keys, print, chunk, row); c != 0) return c;
  const OptionPrint r = decode_row(chunk, row);
  if (auto c = print.size <=> r.size; c != 0) return c;
  if (auto c = print.price <=> r.price; c != 0) return c;
  if (auto c = print.premium <=> r.premium; c != 0) return c;
  if (auto c = print.side <=> r.side; c != 0) return c;
  if (auto c = std::min<uint16_t>(print.trade_condition, 511) <=> r.trade_condition; c != 0)
    return c;
  if (auto c = print.bid <=> r.bid; c != 0) return c;
  return print.ask <=> r.ask;
}

std::strong_ordering compare_prints(const ContractKeys& keys, const OptionPrint& a,
                                    const OptionPrint& b) {
  if (auto c = print_time_key(a) <=> print_time_key(b); c != 0) return c;
  if (auto c = a.trade_sequence <=> b.trade_sequence; c != 0) return c;
  if (a.contract_index != b.contract_index) {
    const uint64_t ka = a.contract_index < keys.size() ? keys[a.contract_index] : 0;
    const uint64_t kb = b.contract_index < keys.size() ? keys[b.contract_index] : 0;
    if (auto c = ka <=> kb; c != 0) return c;
  }
  return std::strong_ordering::equal;
}

std::strong_ordering compare_prints_full(const ContractKeys& keys, const OptionPrint& a,
                                         const OptionPrint& b) {
  if (auto c = compare_prints(keys, a, b); c != 0) return c;
  if (auto c = a.size <=> b.size; c != 0) return c;
  if (auto c = a.price <=> b.price; c != 0) return c;
  if (auto c = a.premium <=> b.premium; c != 0) return c;
  if (auto c = std::min<uint8_t>(a.side, 2) <=> std::min<uint8_t>(b.side, 2); c != 0) return c;
  if (auto c = std::min<uint16_t>(a.trade_condition, 511) <=> std::min<uint16_t>(b.trade_condition, 511);
      c != 0)
    return c;
  if (auto c = a.bid <=> b.bid; c != 0) return c;
  return a.ask <=> b.ask;
}

size_t row_insert_position(const ContractKeys& keys, const TapeChunk& chunk,
                           const OptionPrint& print) {
  return chunk_detail::upper_bound_between(keys, chunk, print, 0, chunk.rows());
}

namespace chunk_detail {
template <class Column>
void move_front(Column& from, Column& to, size_t n) {
  to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
  from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
}
template <class List>
void split_entries(List& from, List& to, size_t n) {
  using Entry = typename List::value_type;
  auto cut = std::lower_bound(from.begin(), from.end(), static_cast<uint32_t>(n),
                              [](const Entry& e, uint32_t r) { return e.row < r; });
  to.assign(from.begin(), cut);
  from.erase(from.begin(), cut);
  for (auto& e : from) e.row -= static_cast<uint32_t>(n);
}
}  // namespace chunk_detail

TapeChunk split_chunk_front(TapeChunk& chunk) {
  using namespace chunk_detail;
  const size_t n = std::min(chunk.rows(), kChunkSplitRows);
  TapeChunk front(chunk.memory());
  move_front(chunk.words, front.words, n);
  move_front(chunk.contract_index, front.contract_index, n);
  move_front(chunk.trade_sequence, front.trade_sequence, n);
  move_front(chunk.size, front.size, n);
  move_front(chunk.price, front.price, n);
  move_front(chunk.bid_offset, front.bid_offset, n);
  move_front(chunk.ask_offset, front.ask_offset, n);
  split_entries(chunk.premium_exceptions, front.premium_exceptions, n);
  split_entries(chunk.quote_exceptions, front.quote_exceptions, n);
  return front;
}

void shrink_chunk(TapeChunk& c) {
  c.words.shrink_to_fit();
  c.contract_index.shrink_to_fit();
  c.trade_sequence.shrink_to_fit();
  c.size.shrink_to_fit();
  c.price.shrink_to_fit();
  c.bid_offset.shrink_to_fit();
  c.ask_offset.shrink_to_fit();
  c.premium_exceptions.shrink_to_fit();
  c.quote_exceptions.shrink_to_fit();
}

namespace chunk_detail {

// A copy of `from` with room for max(room, its length) values, copied as
// bytes: the vector's own copy and growth go value by value through the
// allocator, several times slower on the long columns.
template <class T>
ArenaVector<T> column_copy(const ArenaVector<T>& from, size_t room) {
  static_assert(std::is_trivially_copyable_v<T>);
  ArenaVector<T> out(from.get_allocator());
  out.reserve(std::max(room, from.size()));
  out.resize(from.size());
  if (!from.empty()) std::memcpy(out.data(), from.data(), from.size() * sizeof(T));
  return out;
}

template <class T>
void grow_column(ArenaVector<T>& v, size_t room) {
  if (v.capacity() < room) v = column_copy(v, room);
}

}  // namespace chunk_detail

void reserve_chunk_rows(TapeChunk& c, size_t rows) {
  using chunk_detail::grow_column;
  grow_column(c.words, rows);
  grow_column(c.contract_index, rows);
  grow_column(c.trade_sequence, rows);
  grow_column(c.size, rows);
  grow_column(c.price, rows);
  grow_column(c.bid_offset, rows);
  grow_column(c.ask_offset, rows);
}

void refit_chunk(TapeChunk& c, size_t rows) {
  const size_t room = std::max(rows, c.rows());
  if (c.words.capacity() == room && c.bid_offset.capacity() == room) return;
  using chunk_detail::column_copy;
  c.words = column_copy(c.words, room);
  c.contract_index = column_copy(c.contract_index, room);
  c.trade_sequence = column_copy(c.trade_sequence, room);
  c.size = column_copy(c.size, room);
  c.price = column_copy(c.price, room);
  c.bid_offset = column_copy(c.bid_offset, room);
  c.ask_offset = column_copy(c.ask_offset, room);
}

TapeChunk clone_chunk(const TapeChunk& chunk) {
  using chunk_detail::column_copy;
  TapeChunk c(chunk.memory());  // exact-size copies
  c.words = column_copy(chunk.words, 0);
  c.contract_index = column_copy(chunk.contract_index, 0);
  c.trade_sequence = column_copy(chunk.trade_sequence, 0);
  c.size = column_copy(chunk.size, 0);
  c.price = column_copy(chunk.price, 0);
  c.bid_offset = column_copy(chunk.bid_offset, 0);
  c.ask_offset = column_copy(chunk.ask_offset, 0);
  c.premium_exceptions = column_copy(chunk.premium_exceptions, 0);
  c.quote_exceptions = column_copy(chunk.quote_exceptions, 0);
  return c;
}

TapeChunk copy_chunk_rows(const TapeChunk& chunk, size_t from, size_t to) {
  TapeChunk c;
  auto span = [&](const auto& v, auto& out) {
    out.assign(v.begin() + static_cast<std::ptrdiff_t>(from),
               v.begin() + static_cast<std::ptrdiff_t>(to));
  };
  span(chunk.words, c.words);
  span(chunk.contract_index, c.contract_index);
  span(chunk.trade_sequence, c.trade_sequence);
  span(chunk.size, c.size);
  span(chunk.price, c.price);
  span(chunk.bid_offset, c.bid_offset);
  span(chunk.ask_offset, c.ask_offset);
  for (const auto& e : chunk.premium_exceptions)
    if (e.row >= from && e.row < to)
      c.premium_exceptions.push_back({static_cast<uint32_t>(e.row - from), e.premium});
  for (const auto& e : chunk.quote_exceptions)
    if (e.row >= from && e.row < to)
      c.quote_exceptions.push_back({static_cast<uint32_t>(e.row - from), e.bid, e.ask});
  return c;
}

uint64_t chunk_byte_size(const TapeChunk& c) {
  return uint64_t{c.rows()} * 28 + uint64_t{c.premium_exceptions.size()} * 16 +
         uint64_t{c.quote_exceptions.size()} * 12;
}

uint64_t chunk_capacity_bytes(const TapeChunk& c) {
  return uint64_t{c.words.capacity()} * 8 +
         uint64_t{c.contract_index.capacity() + c.trade_sequence.capacity() + c.size.capacity() +
                  c.price.capacity()} *
             4 +
         uint64_t{c.bid_offset.capacity() + c.ask_offset.capacity()} * 2 +
         uint64_t{c.premium_exceptions.capacity()} * 16 +
         uint64_t{c.quote_exceptions.capacity()} * 12;
}

size_t first_row_at_or_after(const TapeChunk& chunk, uint64_t t) {
  auto it = std::lower_bound(chunk.words.begin(), chunk.words.end(), t,
                             [](uint64_t w, uint64_t v) { return (w >> 27) < v; });
  return static_cast<size_t>(it - chunk.words.begin());
}

}  // namespace kova::tape
