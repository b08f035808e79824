#include "core/vault/journal_block.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/tape/tape_test_util.h"

namespace kova::vault {
namespace {

using tape::testing::feed_print;
using tape::testing::kDay;
using tape::testing::kMinuteUs;

std::vector<JournalEntry> round_trip(const PendingBuffer& b) {
  auto block = frame_journal_block(b.bytes, b.entries);
  auto decoded = decode_journal_block(block);
  EXPECT_TRUE(decoded) << decoded.error();
  return decoded ? *decoded : std::vector<JournalEntry>{};
}

bool same_print(const tape::FeedPrint& a, const tape::FeedPrint& b) {
  return a.ticker == b.ticker && a.contract == b.contract && a.time_us == b.time_us &&
         a.expiry_day == b.expiry_day && a.dte == b.dte && a.right == b.right &&
         a.side == b.side && a.size == b.size && a.premium_cents == b.premium_cents &&
         a.price == b.price && a.strike == b.strike && a.bid == b.bid && a.ask == b.ask &&
         a.oi == b.oi && a.trade_condition == b.trade_condition &&
         a.trade_sequence == b.trade_sequence && a.trade_exchange == b.trade_exchange &&
         a.n == b.n && a.identity == b.identity;
}

TEST(JournalBlock, EveryKindRoundTrips) {
  PendingBuffer b;
  tape::StreamSubscription sub{"tape:all", {"SPX", "QQQ"}, 2500.5, true};
  append_stream_opened(b, sub);
  append_stream_closed(b, "tape:all");
  append_server_run(b, "run-7");
  append_connection_lost(b);
  append_status_row(b, 41);
  std::vector<std::string> first = {"SPX", "AAPL"}, second = {"AAPL"};
  append_watched_lists(b, first, second);
  append_stream_gap_mark(b, "tape:all");
  auto p1 = feed_print("SPX", kMinuteUs, 5000, 3, 2.5, true);
  p1.side = 1;
  p1.n = 77;
  p1.dte = -3;
  p1.oi = 12;
  p1.identity = 0xFEEDFACECAFEBEEF;
  p1.trade_sequence = 9'000'000'000;
  auto p2 = feed_print("QQQ", 0, 400);  // earlier than p1: a negative time step
  p2.expiry_day.reset();
  tape::BatchInfo info{std::optional<uint64_t>(UINT64_MAX), 250.0, 4, true, true};
  std::vector<tape::FeedPrint> prints = {p1, p2};
  append_print_batch(b, "tape:all", info, 2, prints, kDay);
  append_streams_closed(b);
  append_segment_link(b, {true, 4, 9});

  auto e = round_trip(b);
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(std::get<tape::StreamSubscription>(e[0]), sub);
  EXPECT_EQ(std::get<StreamClosedEntry>(e[1]).key, "tape:all");
  EXPECT_EQ(std::get<ServerRunEntry>(e[2]).run, "run-7");
  EXPECT_TRUE(std::holds_alternative<ConnectionLostEntry>(e[3]));
  EXPECT_EQ(std::get<StatusRowEntry>(e[4]).n, 41u);
  EXPECT_EQ(std::get<WatchedListsEntry>(e[5]).first, first);
  EXPECT_EQ(std::get<WatchedListsEntry>(e[5]).second, second);
  EXPECT_EQ(std::get<StreamGapEntry>(e[6]).key, "tape:all");
  const auto& batch = std::get<PrintBatchEntry>(e[7]);
  EXPECT_EQ(batch.key, "tape:all");
  EXPECT_EQ(batch.refused, 2u);
  EXPECT_EQ(batch.info.head_n, UINT64_MAX - 1);  // the largest value reads back one lower
  EXPECT_EQ(batch.info.min_premium, 250.0);
  EXPECT_EQ(batch.info.skipped, 4u);
  EXPECT_TRUE(batch.info.snapshot);
  EXPECT_EQ(batch.info.resumed, true);
  ASSERT_EQ(batch.prints.size(), 2u);
  EXPECT_TRUE(same_print(batch.prints[0], p1));
  EXPECT_TRUE(same_print(batch.prints[1], p2));
  EXPECT_TRUE(std::holds_alternative<StreamsClosedEntry>(e[8]));
  EXPECT_EQ(std::get<SegmentLink>(e[9]), (SegmentLink{true, 4, 9}));
}

TEST(JournalBlock, TextsAndTimesAreCodedWithinTheBlock) {
  PendingBuffer b;
  std::vector<tape::FeedPrint> rows(5000, feed_print("NVDA", 0));
  for (size_t i = 0; i < rows.size(); ++i) rows[i].time_us += static_cast<int64_t>(i);
  append_print_batch(b, "k", {}, 0, rows, kDay);
  const std::string_view all(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
  auto count = [&](std::string_view s) {
    size_t n = 0;
    for (size_t p = all.find(s); p != std::string_view::npos; p = all.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("NVDA"), 2u);  // the ticker and the contract "NVDAC", once each
  // A second entry in the same block codes its first time against the last row.
  std::vector<tape::FeedPrint> one = {rows.back()};
  const size_t before = b.bytes.size();
  append_print_batch(b, "k", {}, 0, one, kDay);
  EXPECT_LT(b.bytes.size() - before, 80u);
  auto e = round_trip(b);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(std::get<PrintBatchEntry>(e[1]).prints[0].time_us, rows.back().time_us);
  b.clear();
  append_stream_closed(b, "NVDA");
  EXPECT_EQ(b.bytes.size(), 7u);  // a fresh block writes the letters again
}

TEST(JournalBlock, WritesOnlyTheVaultDaysPrints) {
  PendingBuffer b;
  std::vector<tape::FeedPrint> rows = {feed_print("SPX", -kMinuteUs), feed_print("SPX", kMinuteUs)};
  append_print_batch(b, "k", {}, 0, rows, kDay);
  auto e = round_trip(b);
  ASSERT_EQ(std::get<PrintBatchEntry>(e[0]).prints.size(), 1u);
  EXPECT_EQ(std::get<PrintBatchEntry>(e[0]).prints[0].time_us, rows[1].time_us);
}

TEST(JournalBlock, RefusesBadBlocksWithTheirReason) {
  auto block = [](std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int x : v) out.push_back(static_cast<uint8_t>(x));
    return out;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "short"},
      {"version 2", block({2, 0}), "format"},
      {"three declared, two held", block({1, 3, 4, 4}), "short"},
      {"one declared, two held", block({1, 1, 4, 4}), "trailing"},
      {"kind 11", block({1, 1, 11}), "entry"},
      {"kind 0", block({1, 1, 0}), "entry"},
      {"tenth varint byte with its high bit", block({1, 1, 5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                                     0x80, 0x80, 0x80, 0x81}),
       "varint"},
      {"back-reference to nothing", block({1, 1, 3, 1}), "text"},
      {"text not UTF-8", block({1, 1, 3, 0, 1, 0xFF}), "text"},
      {"text longer than the block", block({1, 1, 3, 0, 9, 'a'}), "short"},
      {"text list too long", block({1, 1, 6, 0x81, 0x80, 0x40}), "list"},
      {"row count too large", block({1, 1, 8, 0, 1, 'k', 0, 0, 0, 0, 0, 0x81, 0x80, 0x80, 0x08}),
       "frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = decode_journal_block(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.reason);
  }
  // The side bits of 3: patch the right-and-side byte of a known row.
  PendingBuffer p;
  tape::FeedPrint f = feed_print("S", 0, 100.0);
  f.side = 0;
  std::vector<tape::FeedPrint> v = {f};
  append_print_batch(p, "k", {}, 0, v, kDay);
  auto bytes = frame_journal_block(p.bytes, 1);
  const std::array<uint8_t, 8> strike = {0, 0, 0, 0, 0, 0, 0x59, 0x40};
  auto it = std::search(bytes.begin(), bytes.end(), strike.begin(), strike.end());
  ASSERT_NE(it, bytes.end());
  *(it + 8) = 0x06;
  auto r = decode_journal_block(bytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "side");
  // Flags with both resumed bits read as resumed; a link byte of 7 means present.
  auto resumed = decode_journal_block(block({1, 2, 8, 0, 1, 'k', 6, 0, 0, 0, 0, 0, 10, 7, 2, 3}));
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(std::get<PrintBatchEntry>((*resumed)[0]).info.resumed, true);
  EXPECT_EQ(std::get<SegmentLink>((*resumed)[1]), (SegmentLink{true, 2, 3}));
}

}  // namespace
}  // namespace kova::vault
