#pragma once
// Tape rows and the column chunks that hold them.
//
// A chunk keeps one packed 64-bit row word per print plus six narrow columns;
// bids and asks are stored as cent offsets from the price, and the rare rows
// whose premium or quote does not fit go to two exception lists sorted by row.
// Closed chunks are shared read-only (`std::shared_ptr<const TapeChunk>`); the
// writer changes a closed chunk in place only while it holds the only
// reference, otherwise it works on a `clone_chunk` copy.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/tape/arena.h"

namespace kova::tape {

// One print as the tape holds it.
struct OptionPrint {
  uint64_t time_us = 0;  // since the tape day's epoch; 37 bits are kept
  int64_t premium = 0;   // cents
  uint32_t contract_index = 0;
  uint32_t trade_sequence = 0;  // 4,294,967,295 = none
  uint32_t size = 0;
  uint32_t price = 0;            // 1/10,000 dollar
  uint32_t bid = 0;              // 1/10,000 dollar, 0 = absent
  uint32_t ask = 0;              // 1/10,000 dollar, 0 = absent
  uint16_t trade_condition = 0;  // 0-511, 511 = 511 or more / absent
  uint8_t trade_exchange = 0;    // 0-254, 255 = absent
  uint8_t side = 0;              // 0 at the ask, 1 at the bid, 2 other
  bool operator==(const OptionPrint&) const = default;
};
static_assert(sizeof(OptionPrint) == 48);

struct PremiumException {
  uint32_t row;
  int64_t premium;
};
static_assert(sizeof(PremiumException) == 16);

struct QuoteException {
  uint32_t row;
  uint32_t bid;
  uint32_t ask;
};
static_assert(sizeof(QuoteException) == 12);

inline constexpr uint64_t kMaxRowTimeUs = (uint64_t{1} << 37) - 1;
inline constexpr int16_t kAbsentOffset = -32768;
inline constexpr uint64_t kRowQuoteException = 0x80;
inline constexpr uint64_t kRowPremiumException = 0x40;
inline constexpr size_t kChunkSplitRows = 4096;
inline constexpr size_t kTailSplitAbove = 6143;    // a tail of 6,144 rows or more splits
inline constexpr size_t kClosedSplitAbove = 8192;  // a closed chunk of 8,193 rows or more splits

// Columns live in the store's arena when the chunk is made with one (tape
// chunks); a chunk made without one (a reader's private copy) uses the heap.
struct TapeChunk {
  TapeChunk() = default;
  explicit TapeChunk(const ArenaAllocator<char>& memory)
      : words(memory),
        contract_index(memory),
        trade_sequence(memory),
        size(memory),
        price(memory),
        bid_offset(memory),
        ask_offset(memory),
        premium_exceptions(memory),
        quote_exceptions(memory) {}

  ArenaVector<uint64_t> words;
  ArenaVector<uint32_t> contract_index;
  ArenaVector<uint32_t> trade_sequence;
  ArenaVector<uint32_t> size;
  ArenaVector<uint32_t> price;
  ArenaVector<int16_t> bid_offset;
  ArenaVector<int16_t> ask_offset;
  ArenaVector<PremiumException> premium_exceptions;
  ArenaVector<QuoteException> quote_exceptions;

  size_t rows() const { return words.size(); }
  bool empty() const { return words.empty(); }
  ArenaAllocator<char> memory() const { return ArenaAllocator<char>(words.get_allocator()); }
};

using SharedChunk = std::shared_ptr<const TapeChunk>;
using ContractKeys = std::vector<uint64_t>;
using SharedContractKeys = std::shared_ptr<const ContractKeys>;

// time_us × 256 + trade_exchange (the time kept to its 37 bits): the first
// key of the row order, of a print and of a held row.
inline uint64_t print_time_key(const OptionPrint& p) {
  return (p.time_us < kMaxRowTimeUs ? p.time_us : kMaxRowTimeUs) * 256 + p.trade_exchange;
}
inline uint64_t row_time_key(const TapeChunk& c, size_t row) { return c.words[row] >> 19; }
inline uint64_t row_time_us(const TapeChunk& c, size_t row) { return c.words[row] >> 27; }

// Inserts `print` as row `index` (0 ≤ index ≤ rows), shifting later rows and
// renumbering the exception entries that follow.
void append_row(TapeChunk& chunk, size_t index, const OptionPrint& print);

OptionPrint decode_row(const TapeChunk& chunk, size_t row);

// The row's premium in cents without decoding the rest.
int64_t row_premium(const TapeChunk& chunk, size_t row);

// The same from the row's word, size and price already read: size × price,
// unless the word flags a premium of its own (then `row_premium`).
inline int64_t row_premium_of(const TapeChunk& chunk, size_t row, uint64_t word, uint32_t size,
                              uint32_t price) {
  if (word & kRowPremiumException) [[unlikely]]
    return row_premium(chunk, row);
  return static_cast<int64_t>(uint64_t{size} * uint64_t{price});
}

// The row-order comparison of a print with a held row: time × 256 + exchange,
// then trade sequence, then the contract key (not the contract index).
std::strong_ordering compare_print_to_row(const ContractKeys& keys, const OptionPrint& print,
                                          const TapeChunk& chunk, size_t row);

// The row order, then size, price, premium, side, condition, bid and ask.
std::strong_ordering compare_print_full(const ContractKeys& keys, const OptionPrint& print,
                                        const TapeChunk& chunk, size_t row);

// The same two orders between prints not yet stored (as they compare once stored).
std::strong_ordering compare_prints(const ContractKeys& keys, const OptionPrint& a,
                                    const OptionPrint& b);
std::strong_ordering compare_prints_full(const ContractKeys& keys, const OptionPrint& a,
                                         const OptionPrint& b);

// Puts `rows` (in order under the full comparison) into the chunk where
// `append_row` at their upper bounds would, moving each held row once. When
// the columns must grow they get room for `room` rows (at least the new
// total). Gives whether a held row moved (a row went before the end).
bool merge_rows(TapeChunk& chunk, const ContractKeys& keys, std::span<const OptionPrint> rows,
                size_t room = 0);

// Upper bound of `print` in the chunk under the full order.
size_t row_insert_position(const ContractKeys& keys, const TapeChunk& chunk,
                           const OptionPrint& print);

// Takes the first min(rows, 4,096) rows off `chunk` into a new chunk.
TapeChunk split_chunk_front(TapeChunk& chunk);

void shrink_chunk(TapeChunk& chunk);

// Makes room for `rows` rows in every row column (the exception lists grow as
// they need).
void reserve_chunk_rows(TapeChunk& chunk, size_t rows);
// Moves the row columns to storage with room for exactly max(rows, held
// rows) rows (a smaller room gives memory back).
void refit_chunk(TapeChunk& chunk, size_t rows);
TapeChunk clone_chunk(const TapeChunk& chunk);

// A copy of rows [from, to) with their exception entries renumbered from 0.
TapeChunk copy_chunk_rows(const TapeChunk& chunk, size_t from, size_t to);

// Column bytes of a closed chunk: 28 a row, 16 a premium exception and 12 a
// quote exception.
uint64_t chunk_byte_size(const TapeChunk& chunk);

// The same figure from the columns' capacities (the open tail).
uint64_t chunk_capacity_bytes(const TapeChunk& chunk);

// First row whose time is ≥ t (rows are in time order).
size_t first_row_at_or_after(const TapeChunk& chunk, uint64_t t);

}  // namespace kova::tape
