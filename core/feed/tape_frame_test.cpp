#include "core/feed/tape_frame.h"

#include <gtest/gtest.h>

#include "core/feed/feed_writer.h"
#include "core/feed/inflate.h"
#include "core/feed/wire_frame.h"
#include "core/tape/raw_row.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "testing/gateway_frames.h"

namespace kova::feed {
namespace {

// One plain row: contract, time and sequence deltas, price in cents, size.
struct PlainRow {
  uint64_t flags = 0x01 | 0x20;  // "Ask", no counter delta
  uint64_t contract = 0;
  int64_t time_delta = 0;
  int64_t seq_delta = 1;
  uint64_t cents = 100;
  int64_t bid_off = 1;
  int64_t ask_off = 1;
  uint64_t size = 1;
  uint64_t spot_varint = 600 << 3;
};

void put_row(Bin2BlockWriter& b, const PlainRow& r) {
  b.col[0].varint(r.flags);
  b.col[1].varint(r.contract);
  if (!(r.flags & 0x10)) b.col[12].varint(r.spot_varint);
  b.col[2].zigzag(r.time_delta);
  b.col[3].zigzag(r.seq_delta);
  b.col[4].varint(r.cents);
  b.col[5].zigzag(r.bid_off);
  b.col[6].zigzag(r.ask_off);
  b.col[7].zigzag(3);
  b.col[8].varint(r.size);
  b.col[9].varint(10);
  b.col[10].varint(0);
  b.col[11].varint(4);
  ++b.row_count;
}

// Ticker entries SPY, QQQ and compact contracts: 0 SPY 600 C, 1 QQQ 500 P.
ByteWriter standard_dictionary() {
  ByteWriter d;
  d.varint(0);
  d.varint(2);
  d.text("SPY");
  d.text("QQQ");
  d.varint(0);
  d.varint(2);
  d.varint(0 << 1);
  d.varint(20260116);
  d.varint(1'200'000);
  d.varint(1 << 1);
  d.varint(20260116);
  d.varint(1'000'001);
  return d;
}

std::vector<uint8_t> frame_of(Bin1Header h, std::vector<std::vector<uint8_t>> blocks) {
  ByteWriter w;
  write_bin1_header(w, h);
  for (auto& b : blocks) w.raw(b);
  return w.bytes;
}

Bin1Header new_gen(uint64_t g = 1) {
  Bin1Header h;
  h.new_generation = true;
  h.generation = g;
  return h;
}

constexpr uint64_t kT0 = 1'768'577'400'000'000;  // 2026-01-16 15:30 UTC

TEST(Bin2Rows, RowNumbersTimesAndPrices) {
  Bin2BlockWriter b;
  b.dictionary = standard_dictionary();
  b.base_n = 100;
  b.base_time = kT0;
  put_row(b, {.contract = 0, .time_delta = 10, .seq_delta = 5, .cents = 1234, .bid_off = 4, .ask_off = 6, .size = 3});
  put_row(b, {.contract = 1, .time_delta = 500, .seq_delta = 100});
  // A raw JSON row in between still takes its index for the n of later rows.
  b.col[0].varint(0x4000);
  b.col[15].text(R"({"timestamp":"2026-01-16T15:30:00Z","ticker":"iwm","option_type":"P","size":2,"premium":10,"n":9})");
  ++b.row_count;
  // Same contract as row 0: its deltas apply to row 0's time and sequence.
  put_row(b, {.contract = 0, .time_delta = 1, .seq_delta = 1});
  TapeDictionary dict;
  auto f = decode_tape_frame(frame_of(new_gen(), {b.finish()}), dict);
  ASSERT_TRUE(f) << f.error().text;
  ASSERT_EQ(f->prints.size(), 4u);
  const auto& p0 = f->prints[0];
  EXPECT_EQ(p0.ticker, "SPY");
  EXPECT_EQ(p0.contract, "SPY260116C00600000");  // white space removed by the row check
  EXPECT_EQ(p0.time_us, static_cast<int64_t>(kT0 + 10));
  EXPECT_EQ(p0.trade_sequence, 5);
  EXPECT_DOUBLE_EQ(p0.price, 12.34);
  EXPECT_DOUBLE_EQ(p0.bid, 12.30);
  EXPECT_DOUBLE_EQ(p0.ask, 12.40);
  EXPECT_EQ(p0.premium_cents, 370200);
  EXPECT_EQ(p0.side, 0);
  EXPECT_EQ(p0.n, 100u);
  EXPECT_EQ(f->prints[1].time_us, static_cast<int64_t>(kT0 + 510));
  EXPECT_EQ(f->prints[1].right, 1);
  EXPECT_EQ(f->prints[1].n, 101u);
  EXPECT_EQ(f->prints[2].ticker, "IWM");
  EXPECT_EQ(f->prints[2].n, 9u);
  EXPECT_EQ(f->prints[3].time_us, static_cast<int64_t>(kT0 + 11));
  EXPECT_EQ(f->prints[3].trade_sequence, 6);
  EXPECT_EQ(f->prints[3].n, 103u);
}

// Rows on both sides of New York and UTC midnights and of the change to
// daylight time (2026-03-08 07:00 UTC): each print's days to expiry and its
// identity (which holds the time text) are those of its own time.
TEST(Bin2Rows, DaysAcrossMidnightsAndTheClockChange) {
  const int64_t times[] = {1'772'945'999'999'999, 1'772'946'000'000'000, 1'772'953'199'999'999,
                           1'772'953'200'000'000, 1'773'028'799'999'999, 1'773'028'800'000'000};
  Bin2BlockWriter b;
  b.dictionary.varint(0);
  b.dictionary.varint(1);
  b.dictionary.text("SPY");
  b.dictionary.varint(0);
  b.dictionary.varint(1);
  b.dictionary.varint(0);
  b.dictionary.varint(20260320);
  b.dictionary.varint(1'200'000);
  b.base_n = 1;
  b.base_time = static_cast<uint64_t>(times[0]);
  int64_t last = times[0];
  for (const int64_t t : times) {
    put_row(b, {.contract = 0, .time_delta = t - last, .seq_delta = 1});
    last = t;
  }
  TapeDictionary dict;
  auto f = decode_tape_frame(frame_of(new_gen(), {b.finish()}), dict);
  ASSERT_TRUE(f) << f.error().text;
  ASSERT_EQ(f->prints.size(), std::size(times));
  const int64_t expiry = *parse_date_epoch_day("20260320");
  for (size_t i = 0; i < std::size(times); ++i) {
    SCOPED_TRACE(i);
    const tape::FeedPrint& p = f->prints[i];
    ASSERT_EQ(p.time_us, times[i]);
    EXPECT_EQ(p.dte, expiry - ny_day_from_ms(times[i] / 1000));
    tape::RawRow row;
    row[tape::RawField::timestamp] = iso_utc_micros_text(times[i]);
    row[tape::RawField::ticker] = std::string("SPY");
    row[tape::RawField::contract] = std::string("SPY   260320C00600000");
    row[tape::RawField::option_type] = std::string("C");
    row[tape::RawField::size] = uint64_t{1};
    row[tape::RawField::premium] = 100.0;
    row[tape::RawField::trade_sequence] = static_cast<uint64_t>(i + 1);
    row[tape::RawField::trade_exchange] = uint64_t{4};
    const auto want = tape::raw_row_to_print(row);
    ASSERT_TRUE(want);
    EXPECT_EQ(p.identity, want->identity);
  }
}

TEST(Bin2Rows, WholeMillisecondDeltaFollowsTheAlgorithm) {
  // 1,500,999 µs and a delta of 2 ms: (1500 + 2) × 1000.
  Bin2BlockWriter b;
  b.dictionary = standard_dictionary();
  b.base_time = 1'500'999;
  put_row(b, {.flags = 0x21 | 0x40, .time_delta = 2});
  TapeDictionary dict;
  auto f = decode_tape_frame(frame_of(new_gen(), {b.finish()}), dict);
  ASSERT_TRUE(f) << f.error().text;
  ASSERT_EQ(f->prints.size(), 1u);
  EXPECT_EQ(f->prints[0].time_us, 1'502'000);
  EXPECT_EQ(iso_utc_micros_text(0), "1970-01-01T00:00:00.000000Z");
  EXPECT_EQ(iso_utc_micros_text(1'500'999), "1970-01-01T00:00:01.500999Z");
  EXPECT_EQ(iso_utc_micros_text(-1), "1969-12-31T23:59:59.999999Z");
}

TEST(Bin2Rows, SpotRepeatAndRowErrors) {
  struct Case {
    std::vector<PlainRow> rows;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{{.flags = 0x21 | 0x10}}, "no spot to repeat"},
      {{{.flags = 0x21}, {.flags = 0x21 | 0x10}}, ""},
      {{{.flags = 0x21 | 0x2000}, {.flags = 0x21 | 0x10}}, "no spot to repeat"},
      {{{.contract = 5}}, "unknown contract"},
      {{{.spot_varint = 15}}, "scale"},
  };
  for (const Case& c : cases) {
    Bin2BlockWriter b;
    b.dictionary = standard_dictionary();
    b.base_time = kT0;
    for (const auto& r : c.rows) {
      put_row(b, r);
      if (r.flags & 0x2000) b.col[12].varint(1 << 3);
    }
    TapeDictionary dict;
    auto f = decode_tape_frame(frame_of(new_gen(), {b.finish()}), dict);
    SCOPED_TRACE(c.error);
    if (*c.error) {
      ASSERT_FALSE(f);
      EXPECT_STREQ(f.error().text, c.error);
    } else {
      ASSERT_TRUE(f) << f.error().text;
    }
  }
}

// Blocks longer than the contract column's read ahead, with raw rows (which
// read no contract) among them: every row gets its own contract, and a bad or
// missing contract index further on is met at its row.
TEST(Bin2Rows, ContractsOfLongBlocks) {
  struct Case {
    size_t bad_row;          // a row with an unknown contract, or none (SIZE_MAX)
    size_t contract_bytes;   // the contract column cut to this length, or kept whole (SIZE_MAX)
    const char* error;
  };
  const std::vector<Case> cases = {
      {SIZE_MAX, SIZE_MAX, ""},
      {30, SIZE_MAX, "unknown contract"},
      {SIZE_MAX, 25, "short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Bin2BlockWriter b;
    b.dictionary = standard_dictionary();
    b.base_time = kT0;
    std::vector<std::string> want;
    for (size_t i = 0; i < 45; ++i) {
      if (i % 11 == 4) {
        b.col[0].varint(0x4000);
        b.col[15].text(R"({"timestamp":"2026-01-16T15:30:00Z","ticker":"iwm","option_type":"P","size":2,"premium":10})");
        ++b.row_count;
        want.push_back("IWM");
        continue;
      }
      const uint64_t contract = i == c.bad_row ? 5 : (i * 7 % 3 == 0 ? 1 : 0);
      put_row(b, {.contract = contract, .time_delta = 1});
      want.push_back(contract == 1 ? "QQQ" : "SPY");
    }
    if (c.contract_bytes != SIZE_MAX) b.col[1].bytes.resize(c.contract_bytes);
    TapeDictionary dict;
    auto f = decode_tape_frame(frame_of(new_gen(), {b.finish()}), dict);
    if (*c.error) {
      ASSERT_FALSE(f);
      EXPECT_STREQ(f.error().text, c.error);
      continue;
    }
    ASSERT_TRUE(f) << f.error().text;
    std::vector<std::string> got;
    for (const auto& p : f->prints) got.push_back(p.ticker);
    EXPECT_EQ(got, want);
  }
}

TEST(Bin2Rows, ScaledNumbers) {
  ByteWriter num, raw;
  num.varint(7);
  raw.f64(2.5);
  num.varint(75);
  num.varint(15);
  ByteCursor n(num.bytes), r(raw.bytes);
  EXPECT_EQ(*read_scaled_number(n, r), 2.5);
  EXPECT_DOUBLE_EQ(*read_scaled_number(n, r), 0.009);
  auto bad = read_scaled_number(n, r);
  ASSERT_FALSE(bad);
  EXPECT_STREQ(bad.error().text, "scale");
}

TEST(Bin2Rows, SectionsAreReadEvenWithoutRows) {
  Bin2BlockWriter b;
  b.dictionary = standard_dictionary();
  TapeDictionary dict;
  EXPECT_TRUE(decode_tape_frame(frame_of(new_gen(), {b.finish()}), dict));
  // Fifteen sections only.
  ByteWriter body;
  body.byte(0x00);
  for (int i = 0; i < 4; ++i) body.varint(0);
  for (int i = 0; i < 15; ++i) body.varint(0);
  ByteWriter blk;
  blk.section(body.bytes);
  auto f = decode_tape_frame(frame_of(new_gen(), {blk.bytes}), dict);
  ASSERT_FALSE(f);
  EXPECT_STREQ(f.error().text, "short");
}

TEST(TapeFrame, CompactAndExplicitEntries) {
  struct Case {
    uint64_t v;
    uint64_t e;
    uint64_t k;
    const char* error;
    const char* contract;
  };
  const Case cases[] = {
      {0, 20260116, 1'200'001, "", "SPY   260116P00600000"},
      {0, 20260116, 400'000'000, "contract entry", ""},
      {0, 202601161, 2, "contract entry", ""},
      {1ull << 33, 0, 0, "ticker id", ""},
      {2, 20260116, 2, "unknown ticker", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    ByteWriter d;
    d.varint(0);
    d.varint(1);
    d.text("SPY");
    d.varint(0);
    d.varint(1);
    d.varint(c.v);
    d.varint(c.e);
    d.varint(c.k);
    ByteCursor cur(d.bytes);
    TapeDictionary dict;
    auto r = read_dictionary_entries(cur, dict);
    if (*c.error) {
      ASSERT_FALSE(r);
      EXPECT_STREQ(r.error().text, c.error);
      continue;
    }
    ASSERT_TRUE(r);
    ASSERT_EQ(dict.contracts.size(), 1u);
    EXPECT_EQ(dict.contracts[0].contract, c.contract);
    EXPECT_EQ(dict.contracts[0].contract.size(), 21u);
    EXPECT_EQ(dict.contracts[0].expiry, "20260116");
    EXPECT_EQ(dict.contracts[0].right, "P");
    EXPECT_EQ(dict.contracts[0].strike, 600.0);
  }
  // Explicit form keeps a right text that is not one letter.
  ByteWriter d;
  d.varint(0);
  d.varint(1);
  d.text("SPY");
  d.varint(0);
  d.varint(1);
  d.varint(1);
  d.text("SPY C 600");
  d.text("2026-01-16");
  d.text("call");
  d.f64(600.5);
  ByteCursor cur(d.bytes);
  TapeDictionary dict;
  ASSERT_TRUE(read_dictionary_entries(cur, dict));
  EXPECT_EQ(dict.contracts[0].right, "call");
  EXPECT_EQ(dict.contracts[0].strike, 600.5);
}

TEST(TapeFrame, TickerEntryPlacement) {
  TapeDictionary dict;
  dict.tickers = {"A", "B", "C", "D", "E"};
  auto update = [&](uint64_t start, std::vector<std::string> names) {
    ByteWriter d;
    d.varint(start);
    d.varint(names.size());
    for (auto& n : names) d.text(n);
    d.varint(0);
    d.varint(0);
    ByteCursor c(d.bytes);
    return read_dictionary_entries(c, dict);
  };
  ASSERT_TRUE(update(5, {"F"}));
  EXPECT_EQ(dict.tickers.size(), 6u);
  auto bad = update(7, {"X"});
  ASSERT_FALSE(bad);
  EXPECT_STREQ(bad.error().text, "ticker entries out of order");
  ASSERT_TRUE(update(2, {"c", "d", "e", "f", "g", "h"}));
  EXPECT_EQ(dict.tickers, (std::vector<std::string>{"A", "B", "c", "d", "e", "f", "g", "h"}));
}

TEST(TapeFrame, GenerationsAndBlockErrors) {
  TapeDictionary dict;
  Bin1Header same;
  same.generation = 1;
  auto before = decode_tape_frame(frame_of(same, {}), dict);
  ASSERT_FALSE(before);
  EXPECT_STREQ(before.error().text, "another dictionary generation");

  // A header-only frame applies an empty batch with its facts.
  Bin1Header snap = new_gen();
  snap.snapshot = true;
  snap.head_n = 42;
  snap.skipped = 3;
  snap.resumed = 1;
  auto empty = decode_tape_frame(frame_of(snap, {}), dict);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->prints.empty());
  EXPECT_EQ(empty->info.head_n, 42u);
  EXPECT_EQ(empty->info.min_premium, 0.0);
  EXPECT_EQ(empty->info.skipped, 3u);
  EXPECT_EQ(empty->info.resumed, true);
  EXPECT_TRUE(decode_tape_frame(frame_of(same, {}), dict));

  ByteWriter zero;
  zero.varint(0);
  auto e = decode_tape_frame(frame_of(same, {zero.bytes}), dict);
  ASSERT_FALSE(e);
  EXPECT_STREQ(e.error().text, "empty block");
  ByteWriter past;
  past.varint(5);
  past.byte(0);
  e = decode_tape_frame(frame_of(same, {past.bytes}), dict);
  ASSERT_FALSE(e);
  EXPECT_STREQ(e.error().text, "short");
  ByteWriter junk;
  junk.section({0x01, 0xFF, 0xFF, 0xFF});
  e = decode_tape_frame(frame_of(same, {junk.bytes}), dict);
  ASSERT_FALSE(e);
  EXPECT_STREQ(e.error().text, "deflate");
}

TEST(TapeFrame, DeflatedBlocksMatchPlainOnes) {
  Bin2BlockWriter b;
  b.dictionary = standard_dictionary();
  b.base_time = kT0;
  b.explicit_n = true;
  for (int i = 0; i < 50; ++i) {
    put_row(b, {.contract = static_cast<uint64_t>(i % 2), .time_delta = i, .cents = 100u + i});
    b.col[14].varint(2);
  }
  TapeDictionary d1, d2;
  auto plain = decode_tape_frame(frame_of(new_gen(), {b.finish()}), d1);
  b.deflate = true;
  auto deflated = decode_tape_frame(frame_of(new_gen(), {b.finish()}), d2);
  ASSERT_TRUE(plain && deflated);
  ASSERT_EQ(plain->prints.size(), 50u);
  ASSERT_EQ(deflated->prints.size(), 50u);
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_EQ(plain->prints[i].identity, deflated->prints[i].identity);
    EXPECT_EQ(plain->prints[i].n, 2 * (i + 1));
  }
}

// A later block of the same frame that replaces dictionary entries leaves
// the prints decoded before it as they were, both when the prints come whole
// and when they come compact.
TEST(TapeFrame, EntriesReplacedMidFrameKeepEarlierPrints) {
  Bin2BlockWriter first;
  first.dictionary = standard_dictionary();
  first.base_time = kT0;
  for (int i = 0; i < 6; ++i) put_row(first, {.contract = static_cast<uint64_t>(i % 2), .time_delta = 1'000});
  ByteWriter new_contract;  // contract 0 becomes QQQ 500 P
  for (uint64_t v : {2, 0, 0, 1}) new_contract.varint(v);
  new_contract.varint(1 << 1);
  new_contract.varint(20260116);
  new_contract.varint(1'000'001);
  ByteWriter new_ticker;  // ticker 0 becomes IWM
  new_ticker.varint(0);
  new_ticker.varint(1);
  new_ticker.text("IWM");
  new_ticker.varint(2);
  new_ticker.varint(0);
  struct Case {
    const char* name;
    ByteWriter entries;
    const char* ticker_after;
  };
  const Case cases[] = {{"contract replaced", new_contract, "QQQ"}, {"ticker replaced", new_ticker, "IWM"}};
  TapeDictionary alone_dict;
  auto alone = decode_tape_frame(frame_of(new_gen(), {first.finish()}), alone_dict);
  ASSERT_TRUE(alone);
  ASSERT_EQ(alone->prints.size(), 6u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bin2BlockWriter second;
    second.dictionary = c.entries;
    second.base_time = kT0 + 10'000;
    second.base_n = 0;
    for (int i = 0; i < 3; ++i) put_row(second, {.contract = 0, .time_delta = 1'000});
    const auto frame = frame_of(new_gen(), {first.finish(), second.finish()});
    TapeDictionary whole_dict, compact_dict;
    auto whole = decode_tape_frame(frame, whole_dict);
    DecodedTapeFrame compact;
    ASSERT_TRUE(decode_tape_frame_compact(frame, compact_dict, compact));
    expand_tape_frame(compact, compact_dict, PrintTexts::full);
    ASSERT_TRUE(whole);
    for (const DecodedTapeFrame* got : {&*whole, &compact}) {
      ASSERT_EQ(got->prints.size(), 9u);
      for (size_t i = 0; i < 6; ++i) {
        const auto& x = got->prints[i];
        const auto& y = alone->prints[i];
        EXPECT_EQ(std::tie(x.ticker, x.contract, x.identity, x.strike, x.right),
                  std::tie(y.ticker, y.contract, y.identity, y.strike, y.right));
      }
      for (size_t i = 6; i < 9; ++i) EXPECT_EQ(got->prints[i].ticker, c.ticker_after);
    }
  }
}

TEST(Inflate, CapsTheOutputWhileInflating) {
  std::vector<uint8_t> big(1 << 20, 'x');
  auto packed = deflate_raw(big);
  std::vector<uint8_t> out;
  ASSERT_TRUE(inflate_raw(packed, 1000, 1 << 30, out));
  EXPECT_EQ(out.size(), 1000u);
  EXPECT_LE(out.capacity(), 1000u + 32 * 1024);
  ASSERT_TRUE(inflate_raw(packed, 2 << 20, 0, out));
  EXPECT_EQ(out, big);
  // A stream cut before its end is corrupt.
  packed.resize(packed.size() / 2);
  EXPECT_FALSE(inflate_raw(packed, 2 << 20, 0, out));
}

}  // namespace
}  // namespace kova::feed

namespace kova::feed {
namespace {

std::span<const uint8_t> bytes_of_text(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Every print of a synthetic day decodes from bin2 (compact and explicit
// dictionaries) exactly as from its JSON row.
TEST(TapeFrame, Bin2PrintsEqualTheirJsonRows) {
  auto day = testing::make_synthetic_day({.seed = 11, .tickers = 120, .prints = 6'000});
  // Rows the conversion refuses must be refused alike: a bad ticker and a
  // zero size.
  day.tickers.push_back("TOOLONGTICKERNAME");
  day.prints[10].ticker = static_cast<uint32_t>(day.tickers.size() - 1);
  day.prints[11].size = 0;
  for (auto format : {testing::TapeWireFormat::bin_compact, testing::TapeWireFormat::bin_explicit}) {
    testing::TapeFrameEncoder bin(day, format, false);
    testing::TapeFrameEncoder json(day, testing::TapeWireFormat::json, false);
    TapeDictionary dict;
    // A batch decoded frame after frame writes over the last frame's prints:
    // nothing of them may show through. The frames differ in length.
    TapeDictionary reused_dict;
    DecodedTapeFrame reused;
    const size_t cuts[] = {0, 700, 1'900, 2'000, 3'300, 3'400, 4'900, 6'000};
    for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
      std::span<const testing::SyntheticPrint> part(day.prints.data() + cuts[k], cuts[k + 1] - cuts[k]);
      const std::string frame = bin.encode(part, {});
      auto b = decode_tape_frame(bytes_of_text(frame), dict);
      auto j = decode_json_tape_frame(json.encode(part, {}));
      ASSERT_TRUE(b && j);
      ASSERT_TRUE(decode_tape_frame_into(bytes_of_text(frame), reused_dict, reused));
      for (const DecodedTapeFrame* got : {&*b, &reused}) {
        ASSERT_EQ(got->prints.size(), j->prints.size());
        EXPECT_EQ(got->refused, j->refused);
        for (size_t i = 0; i < got->prints.size(); ++i) {
          const auto& x = got->prints[i];
          const auto& y = j->prints[i];
          SCOPED_TRACE(i);
          EXPECT_EQ(x.identity, y.identity);
          EXPECT_EQ(std::tie(x.ticker, x.contract, x.time_us, x.expiry_day, x.dte, x.right, x.side, x.size,
                             x.premium_cents, x.oi, x.trade_condition, x.trade_sequence, x.trade_exchange, x.n),
                    std::tie(y.ticker, y.contract, y.time_us, y.expiry_day, y.dte, y.right, y.side, y.size,
                             y.premium_cents, y.oi, y.trade_condition, y.trade_sequence, y.trade_exchange, y.n));
          EXPECT_EQ(std::tie(x.price, x.strike, x.bid, x.ask), std::tie(y.price, y.strike, y.bid, y.ask));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kova::feed

namespace kova::feed {
namespace {

// The facts worked out for an entry equal the row conversion's reading of the
// same texts, whatever the texts hold (letter case, padding, white space
// other than spaces, non-ASCII bytes, over-long tickers, odd rights).
TEST(Bin2Rows, EntryFactsEqualTheRowConversion) {
  struct Case {
    const char* ticker;
    const char* contract;
    const char* expiry;
    const char* right;
    double strike;
  };
  const Case cases[] = {
      {"SPX", "SPX   260116C06000000", "20260116", "C", 6000},
      {"spy", "spy260116p00500000", "20260116", "p", 500},
      {"SPY", "SPY 260116P00500000 ", "2026-01-16", "P ", 500},
      {"SPY", "SPY\t260116P00500000", "20260116", "P", 500},
      {" SPY", "SPY260116P00500000", "20260116", "P", 500},
      {"SP\xC3\xA9", "SP\xC3\xA9" "260116C1", "20260116", "C", 1},
      {"ABCDEFGHIJKLM", "X", "20260116", "C", 1},
      {"ABCDEFGHIJKL", "X", "20260116", "c", -1},
      {"QQQ", "", "", "Call", 0},
      {"QQQ", "Q", "junk", "X", 2},
      {"QQQ", "Q", "20260116", "\tP", 2},
      {"", "Q", "20260116", "P", 2},
  };
  TapeDictionary dict;
  for (const Case& c : cases) {
    dict.tickers.push_back(c.ticker);
    ContractEntry e;
    e.contract = c.contract;
    e.expiry = c.expiry;
    e.right = c.right;
    e.strike = c.strike;
    e.ticker_index = static_cast<uint32_t>(dict.tickers.size() - 1);
    dict.contracts.push_back(e);
  }
  refresh_contract_facts(dict);
  ASSERT_EQ(dict.facts.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].contract);
    tape::RawRow probe;
    probe[tape::RawField::ticker] = std::string(cases[i].ticker);
    probe[tape::RawField::contract] = std::string(cases[i].contract);
    probe[tape::RawField::expiry] = std::string(cases[i].expiry);
    probe[tape::RawField::strike] = cases[i].strike;
    probe[tape::RawField::option_type] = std::string(cases[i].right);
    const auto want = tape::raw_row_contract(probe);
    const ContractFacts& got = dict.facts[i];
    ASSERT_EQ(got.usable, want.has_value());
    if (!want) continue;
    EXPECT_EQ(got.ticker, want->ticker);
    EXPECT_EQ(got.contract, want->contract);
    EXPECT_EQ(got.right, want->right);
    EXPECT_EQ(got.strike, want->strike);
    EXPECT_EQ(got.expiry_day, want->expiry_day);
  }
}

}  // namespace
}  // namespace kova::feed
