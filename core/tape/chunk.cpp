#include "core/tape/chunk.h"

#include <algorithm>
#include <optional>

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

void append_row(TapeChunk& chunk, size_t index, const OptionPrint& p) {
  using namespace chunk_detail;
  const uint64_t t = std::min<uint64_t>(p.time_us, kMaxRowTimeUs);
  const uint64_t cond = std::min<uint16_t>(p.trade_condition, 511);
  const uint64_t side = p.side > 2 ? 2 : p.side;
  uint64_t word = t << 27 | uint64_t{p.trade_exchange} << 19 | cond << 10 | side << 8;

  // A quote too far from the price for an offset makes the row an exception.
  bool quote_exception = false;
  auto offset_of = [&](auto quote) -> int16_t {
    if (quote == 0) return kAbsentOffset;
    if (auto o = quote_offset(quote, p.price)) return *o;
    quote_exception = true;
    return kAbsentOffset;
  };
  int16_t bid_off = offset_of(p.bid);
  int16_t ask_off = offset_of(p.ask);
  if (quote_exception) {
    bid_off = kAbsentOffset;
    ask_off = kAbsentOffset;
    word |= kRowQuoteException;
  }
  const bool premium_exception =
      p.premium != static_cast<int64_t>(uint64_t{p.price} * uint64_t{p.size});
  if (premium_exception) word |= kRowPremiumException;

  const uint32_t row = static_cast<uint32_t>(index);
  if (index < chunk.rows()) {
    for (auto& e : chunk.premium_exceptions)
      if (e.row >= row) ++e.row;
    for (auto& e : chunk.quote_exceptions)
      if (e.row >= row) ++e.row;
  }
  if (premium_exception) {
    auto it = first_entry_not_below(chunk.premium_exceptions, row);
    chunk.premium_exceptions.insert(it, PremiumException{row, p.premium});
  }
  if (quote_exception) {
    auto it = first_entry_not_below(chunk.quote_exceptions, row);
    chunk.quote_exceptions.insert(it, QuoteException{row, p.bid, p.ask});
  }
  insert_at(chunk.words, index, word);
  insert_at(chunk.contract_index, index, p.contract_index);
  insert_at(chunk.trade_sequence, index, p.trade_sequence);
  insert_at(chunk.size, index, p.size);
  insert_at(chunk.price, index, p.price);
  insert_at(chunk.bid_offset, index, bid_off);
  insert_at(chunk.ask_offset, index, ask_off);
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
  const uint64_t key =
      std::min<uint64_t>(print.time_us, kMaxRowTimeUs) * 256 + print.trade_exchange;
  if (auto c = key <=> row_time_key(chunk, row); c != 0) return c;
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

size_t row_insert_position(const ContractKeys& keys, const TapeChunk& chunk,
                           const OptionPrint& print) {
  size_t lo = 0, hi = chunk.rows();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (compare_print_full(keys, print, chunk, mid) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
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

void reserve_chunk_rows(TapeChunk& c, size_t rows) {
  c.words.reserve(rows);
  c.contract_index.reserve(rows);
  c.trade_sequence.reserve(rows);
  c.size.reserve(rows);
  c.price.reserve(rows);
  c.bid_offset.reserve(rows);
  c.ask_offset.reserve(rows);
}

TapeChunk clone_chunk(const TapeChunk& chunk) {
  TapeChunk c = chunk;  // vector copies are exact-size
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
