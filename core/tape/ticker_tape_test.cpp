#include "core/tape/ticker_tape.h"

#include <gtest/gtest.h>

#include "core/tape/agg.h"

namespace kova::tape {
namespace {

struct TickerFixture : ::testing::Test {
  TickerData t;
  uint32_t contract(bool put = false, uint32_t strike = 100'000) {
    const uint32_t i = intern_contract(t, make_contract_key(20'530, put, strike));
    if (i == t.contract_stats.size()) t.contract_stats.emplace_back();
    return i;
  }
  OptionPrint print(uint64_t time_us, int64_t premium, uint32_t seq = 1, uint32_t ci = 0) {
    OptionPrint p;
    p.time_us = time_us;
    p.premium = premium;
    p.trade_sequence = seq;
    p.contract_index = ci;
    p.size = 1;
    p.price = 10'000;
    return p;
  }
};

TEST_F(TickerFixture, ContractTableIsCopiedWhenAReaderHoldsIt) {
  contract(false, 1);
  const ChunkRange range = chunk_rows_between(t, 0, UINT64_MAX);
  contract(true, 2);
  EXPECT_EQ(range.contract_keys->size(), 1u);
  EXPECT_EQ(t.contract_keys->size(), 2u);
  EXPECT_EQ(contract(false, 1), 0u);  // known key keeps its index
  TickerData many;
  for (uint32_t strike = 0; strike < 1'000; ++strike)  // grows the map; key 0 included
    EXPECT_EQ(intern_contract(many, make_contract_key(0, false, strike)), strike);
  for (uint32_t strike = 0; strike < 1'000; ++strike)
    EXPECT_EQ(intern_contract(many, make_contract_key(0, false, strike)), strike);
}

TEST_F(TickerFixture, LargestAndLastPriceFollowTheirKeys) {
  const uint32_t c = contract();
  record_print_stats(t, print(200, 500, 5), 0, true);
  record_print_stats(t, print(100, 500, 9), 0, true);  // same premium, earlier key: wins
  record_print_stats(t, print(100, 500, 3), 0, true);  // same key, smaller sequence: wins
  OptionPrint late = print(50, 100);
  late.price = 7;  // arrives last but is older: not the last price
  record_print_stats(t, late, 0, true);
  OptionPrint zero = print(900, 100);
  zero.price = 0;  // a zero price never sets the last price
  record_print_stats(t, zero, 0, true);
  const ContractStats& s = t.contract_stats[c];
  EXPECT_EQ(s.largest_time_key, 100u * 256);
  EXPECT_EQ(s.largest_sequence, 3u);
  EXPECT_EQ(s.last_price, 10'000u);
  EXPECT_EQ(s.last_time_key, 200u * 256);
  EXPECT_EQ(s.prints, 5u);
  EXPECT_EQ(t.first_us, 50u);
  EXPECT_EQ(t.newest_us, 900u);
}

TEST_F(TickerFixture, QuoteSidesOfAPrint) {
  const uint32_t c = contract();
  struct Case {
    uint32_t bid, ask, price;
    int bucket;
  };  // 0 at ask, 1 at bid, 2 between, -1 none
  const Case cases[] = {{9'000, 11'000, 11'000, 0},
                        {9'000, 11'000, 9'000, 1},
                        {9'000, 11'000, 10'000, 2},
                        {0, 11'000, 11'000, -1},
                        {12'000, 11'000, 11'500, -1}};
  uint32_t expect[3] = {0, 0, 0};
  for (const Case& k : cases) {
    OptionPrint p = print(1, 1);
    p.bid = k.bid;
    p.ask = k.ask;
    p.price = k.price;
    record_print_stats(t, p, 0, true);
    if (k.bucket >= 0) ++expect[k.bucket];
    const ContractStats& s = t.contract_stats[c];
    EXPECT_EQ(s.size_at_ask, expect[0]);
    EXPECT_EQ(s.size_at_bid, expect[1]);
    EXPECT_EQ(s.size_between, expect[2]);
  }
}

TEST_F(TickerFixture, TopPrintsKeep32AndRefuseATieWithTheLast) {
  contract();
  for (int i = 0; i < 32; ++i) record_print_stats(t, print(10 + i, 1'000 + i), 0, true);
  ASSERT_EQ(t.top_prints.size(), 32u);
  EXPECT_EQ(t.top_prints.back().premium, 1'000);
  record_print_stats(t, print(41, 1'000), 0,
                     true);  // exact tie with the last: later key, not better
  EXPECT_EQ(t.top_prints.back().time_us, 10u);
  record_print_stats(t, print(5, 1'000), 0, true);  // same premium, earlier key: better
  EXPECT_EQ(t.top_prints.size(), 32u);
  EXPECT_EQ(t.top_prints.back().time_us, 5u);
  EXPECT_EQ(t.top_prints.front().premium, 1'031);
}

TEST_F(TickerFixture, MinuteSlotsSaturate) {
  contract();
  OptionPrint p = print(61'000'000, 1);
  p.size = 4'000'000'000u;
  record_print_stats(t, p, 0, true);
  record_print_stats(t, p, 0, true);
  EXPECT_EQ(minute_slot(t, 1).size[0], UINT32_MAX);
  EXPECT_EQ(minute_slot(t, 1).prints, 2u);
  minute_slot(t, 0);  // inserted before
  EXPECT_EQ(t.minute_keys, (std::vector<uint16_t>{0, 1}));
}

TEST(AggregateRing, BucketsAndClearing) {
  AggregateRing r = make_ring(900, 1);
  ring_add(r, 5'000'000'000, 0, 0, 1, 10);  // second 5,000 on an empty ring
  EXPECT_EQ(r.newest_bucket, 5'000);
  EXPECT_EQ(r.slots[500].prints, 1u);
  ring_add(r, (5'000 - 900) * 1'000'000ULL, 0, 0, 1, 10);  // older than the ring
  EXPECT_EQ(r.slots[500].prints, 1u);
  ring_add(r, (5'000 + 901) * 1'000'000ULL, 1, 1, 2, 20);  // a jump of 15 minutes
  uint32_t total = 0;
  for (const auto& s : r.slots) total += s.prints;
  EXPECT_EQ(total, 1u);
  EXPECT_EQ(r.slots[(5'901) % 900].size[4], 2u);

  AggregateRing five = make_ring(720, 5);
  AggregateRing sec = make_ring(900, 1);
  const uint64_t now = 3'000'000'000ULL;
  for (AggregateRing* x : {&five, &sec}) ring_add(*x, now, 0, 0, 1, 1);
  for (AggregateRing* x : {&five, &sec}) ring_add(*x, now - 20 * 60'000'000ULL, 0, 0, 1, 1);
  auto prints = [](const AggregateRing& x) {
    uint32_t n = 0;
    for (const auto& s : x.slots) n += s.prints;
    return n;
  };
  EXPECT_EQ(prints(five), 2u);  // 20 minutes back is within the hour ring
  EXPECT_EQ(prints(sec), 1u);
}

TEST(AggregateRing, CreatedRingsHoldOnlyTheLastHour) {
  TickerData t;
  intern_contract(t, make_contract_key(20'530, false, 1));
  t.contract_stats.emplace_back();
  for (uint64_t minute : {0, 30, 61, 90, 120}) {  // 10:00 is minute 60 after a 09:00 start
    OptionPrint p;
    p.time_us = minute * 60'000'000ULL;
    p.size = 1;
    append_row(t.tail, t.tail.rows(), p);
    record_print_stats(t, p, 0, true);
  }
  ensure_ticker_rings(t, true);
  ASSERT_TRUE(t.rings);
  uint32_t n = 0;
  for (const auto& s : t.rings->five_seconds.slots) n += s.prints;
  EXPECT_EQ(n, 3u);  // minutes 61, 90 and 120
  ensure_ticker_rings(t, false);
  EXPECT_FALSE(t.rings);
}

// Expiries that share hint slots, met in turns, and totals still right after
// the ticker's data moved (as a checkpoint restore moves it).
TEST(TickerExpiryTotals, AlikeExpiriesInTurnsAndAfterAMove) {
  TickerData t;
  const uint32_t days[] = {20'530, 20'534, 20'538, 20'531, 20'530};  // three share a slot
  auto record = [&](TickerData& d, uint32_t day, uint32_t size) {
    const uint32_t i = intern_contract(d, make_contract_key(day, false, 100'000));
    if (i == d.contract_stats.size()) d.contract_stats.emplace_back();
    OptionPrint p;
    p.contract_index = i;
    p.size = size;
    p.premium = size;
    record_print_stats(d, p, 0, true);
  };
  for (int turn = 0; turn < 3; ++turn)
    for (uint32_t k = 0; k < 5; ++k) record(t, days[k], k + 1);
  TickerData moved = std::move(t);
  for (uint32_t k = 0; k < 5; ++k) record(moved, days[k], k + 1);
  ASSERT_EQ(moved.expiries.size(), 4u);
  EXPECT_EQ(moved.expiries.at(20'530).prints, 8u);
  EXPECT_EQ(moved.expiries.at(20'530).size[0], 4u * 6);  // sizes 1 and 5, four turns
  EXPECT_EQ(moved.expiries.at(20'534).size[0], 4u * 2);
  EXPECT_EQ(moved.expiries.at(20'538).size[0], 4u * 3);
  EXPECT_EQ(moved.expiries.at(20'531).premium[0], 4u * 4);
}

}  // namespace
}  // namespace kova::tape
