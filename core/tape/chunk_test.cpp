#include "core/tape/chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/tape/ticker_tape.h"

namespace kova::tape {
namespace {

OptionPrint row(uint64_t t, uint32_t price = 10'000, uint32_t size = 1) {
  OptionPrint p;
  p.time_us = t;
  p.price = price;
  p.size = size;
  p.premium = int64_t{price} * size;
  p.trade_exchange = 7;
  p.trade_condition = 18;
  p.trade_sequence = 1;
  return p;
}

TEST(TapeChunk, QuotePackingRoundTrips) {
  struct Case {
    const char* name;
    uint32_t price, bid, ask;
    bool exception;
    int16_t bid_offset;
  };
  const Case cases[] = {
      {"bid exactly 32,767 cents above", 10'000, 10'000 + 3'276'700, 0, false, 32'767},
      {"bid 32,768 cents above", 10'000, 10'000 + 3'276'800, 0, true, kAbsentOffset},
      {"bid not whole cents away", 10'000, 10'050, 10'100, true, kAbsentOffset},
      {"both absent", 10'000, 0, 0, false, kAbsentOffset},
      {"ask only", 10'000, 0, 10'500, false, kAbsentOffset},
      {"near quote", 25'000, 24'900, 25'100, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TapeChunk chunk;
    OptionPrint p = row(5, c.price);
    p.bid = c.bid;
    p.ask = c.ask;
    append_row(chunk, 0, p);
    EXPECT_EQ((chunk.words[0] & kRowQuoteException) != 0, c.exception);
    EXPECT_EQ(chunk.bid_offset[0], c.bid_offset);
    EXPECT_EQ(chunk.quote_exceptions.size(), c.exception ? 1u : 0u);
    EXPECT_EQ(decode_row(chunk, 0), p);
  }
}

TEST(TapeChunk, WordFieldsPremiumExceptionAndConditionClamp) {
  TapeChunk chunk;
  OptionPrint p = row(kMaxRowTimeUs, 12'345, 3);
  p.premium = int64_t{12'345} * 3 + 1;
  p.trade_condition = 600;
  p.side = 1;
  append_row(chunk, 0, p);
  EXPECT_EQ(chunk.words[0] >> 19, kMaxRowTimeUs * 256 + 7);
  EXPECT_EQ(row_premium(chunk, 0), int64_t{12'345} * 3 + 1);
  const OptionPrint back = decode_row(chunk, 0);
  EXPECT_EQ(back.trade_condition, 511);
  EXPECT_EQ(back.side, 1);
  EXPECT_EQ(back.premium, p.premium);
  EXPECT_EQ(chunk.words[0] & 0x3f, 0u);
}

TEST(TapeChunk, MiddleInsertKeepsExceptionsWithTheirRows) {
  TapeChunk chunk;
  OptionPrint a = row(10), b = row(20), c = row(30);
  b.premium += 7;  // premium exception on the later row
  b.bid = 10'001;  // quote exception too
  append_row(chunk, 0, a);
  append_row(chunk, 1, b);
  append_row(chunk, 0, c);  // shifts both down
  OptionPrint mid = row(15);
  mid.premium += 3;
  append_row(chunk, 1, mid);
  ASSERT_EQ(chunk.rows(), 4u);
  EXPECT_EQ(decode_row(chunk, 0), c);
  EXPECT_EQ(decode_row(chunk, 1), mid);
  EXPECT_EQ(decode_row(chunk, 2), a);
  EXPECT_EQ(decode_row(chunk, 3), b);
}

TEST(TapeChunk, OrderUsesContractKeysAndIdenticalPrintsGoAfter) {
  // Index 0 is the later expiry, so it sorts after index 1.
  const ContractKeys keys = {make_contract_key(20'600, false, 100'000),
                             make_contract_key(20'530, true, 50'000)};
  TapeChunk chunk;
  OptionPrint later = row(100);
  later.contract_index = 0;
  append_row(chunk, 0, later);
  OptionPrint earlier = row(100);
  earlier.contract_index = 1;
  EXPECT_EQ(row_insert_position(keys, chunk, earlier), 0u);
  EXPECT_TRUE(compare_print_to_row(keys, earlier, chunk, 0) < 0);
  EXPECT_EQ(row_insert_position(keys, chunk, later), 1u);  // equal prints: upper bound
  OptionPrint next_exchange = row(100);
  next_exchange.trade_exchange = 8;
  next_exchange.contract_index = 1;
  EXPECT_EQ(row_insert_position(keys, chunk, next_exchange), 1u);
}

TEST(TapeChunk, SplitTakesFirst4096RowsAndRenumbersExceptions) {
  TapeChunk chunk;
  for (uint32_t i = 0; i < 6'144; ++i) {
    OptionPrint p = row(i);
    if (i == 4'095 || i == 4'096) p.premium += 1;
    append_row(chunk, i, p);
  }
  TapeChunk front = split_chunk_front(chunk);
  EXPECT_EQ(front.rows(), 4'096u);
  EXPECT_EQ(chunk.rows(), 2'048u);
  ASSERT_EQ(front.premium_exceptions.size(), 1u);
  EXPECT_EQ(front.premium_exceptions[0].row, 4'095u);
  ASSERT_EQ(chunk.premium_exceptions.size(), 1u);
  EXPECT_EQ(chunk.premium_exceptions[0].row, 0u);
  EXPECT_EQ(decode_row(chunk, 0).time_us, 4'096u);
  EXPECT_EQ(row_premium(chunk, 0), 10'001);
  EXPECT_EQ(chunk_byte_size(front), 4'096u * 28 + 16);
}

// Merging a sorted run gives the chunk that placing each row at its upper
// bound gives: same columns, exception entries renumbered with their rows,
// equal prints after the held ones.
TEST(TapeChunk, MergeMatchesOneByOneInsertion) {
  const ContractKeys keys = {make_contract_key(20'600, false, 100'000),
                             make_contract_key(20'530, true, 50'000)};
  std::mt19937 rng(5);
  uint64_t times = 50;  // spread of the rows' times
  auto random_row = [&] {
    OptionPrint p = row(rng() % times, 10'000 + 100 * (rng() % 5), 1 + rng() % 3);
    p.contract_index = rng() % 2;
    if (rng() % 5 == 0) p.premium += 1;
    if (rng() % 7 == 0) p.bid = 9'999;
    return p;
  };
  struct Case {
    const char* name;
    size_t held, added;
  };
  for (const Case c : {Case{"into an empty chunk", 0, 40}, Case{"spread through", 60, 40},
                       Case{"one row", 60, 1}, Case{"more added than held", 5, 80},
                       Case{"few into many", 700, 60}})
  for (const bool with_room : {false, true}) {  // spread in place, or copied into new storage
    SCOPED_TRACE(std::string(c.name) + (with_room ? ", with room" : ", no room"));
    times = std::max<uint64_t>(50, c.held);
    TapeChunk one_by_one, merged;
    for (size_t i = 0; i < c.held; ++i) {
      const OptionPrint p = random_row();
      append_row(one_by_one, row_insert_position(keys, one_by_one, p), p);
    }
    merged = clone_chunk(one_by_one);
    if (with_room) reserve_chunk_rows(merged, c.held + c.added + 1);
    std::vector<OptionPrint> added;
    for (size_t i = 0; i < c.added; ++i) added.push_back(random_row());
    added.push_back(c.held ? decode_row(one_by_one, 0) : added[0]);  // equal to a held row
    std::stable_sort(added.begin(), added.end(), [&](const OptionPrint& a, const OptionPrint& b) {
      return compare_prints_full(keys, a, b) < 0;
    });
    for (const OptionPrint& p : added)
      append_row(one_by_one, row_insert_position(keys, one_by_one, p), p);
    const bool moved = merge_rows(merged, keys, added);
    EXPECT_EQ(moved, c.held > 0);
    ASSERT_EQ(merged.rows(), one_by_one.rows());
    for (size_t r = 0; r < merged.rows(); ++r) {
      ASSERT_EQ(merged.words[r], one_by_one.words[r]) << r;
      ASSERT_EQ(decode_row(merged, r), decode_row(one_by_one, r)) << r;
    }
    EXPECT_EQ(chunk_byte_size(merged), chunk_byte_size(one_by_one));
  }
}

}  // namespace
}  // namespace kova::tape
