#include "core/feed/market_frame.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/feed/feed_writer.h"
#include "core/feed/inflate.h"

namespace kova::feed {
namespace {

constexpr int64_t kToday = 20'454;  // 2026-01-01

std::vector<uint8_t> market(uint8_t kind, uint8_t flags, const std::string& key, const ByteWriter& body) {
  ByteWriter w;
  w.byte(0xB2);
  w.byte(kind);
  w.byte(flags);
  w.text(key);
  w.raw(body.bytes);
  return w.bytes;
}

const char* error_of(const FeedResult<MarketFrame>& r) { return r ? "" : r.error().text; }

TEST(ChainRows, StrikeTexts) {
  const std::pair<double, const char*> cases[] = {{4500, "4500"},         {4502.5, "4502.5"},
                                                  {0.125, "0.125"},       {1234567.5, "1.23457e+06"},
                                                  {0.00001, "1e-05"},     {-2.5, "-2.5"}};
  for (auto [k, text] : cases) EXPECT_EQ(chain_strike_text(k), text) << k;
  EXPECT_EQ(trim_decimal_zeros("12.500"), "12.5");
  EXPECT_EQ(trim_decimal_zeros("12.000"), "12");
  EXPECT_EQ(trim_decimal_zeros("1200"), "1200");
}

TEST(ChainRows, LegacyNamedColumns) {
  ChainContractEntry spxw{"SPXW", "2026-01-16", "call", 4500};
  ChainRowValues r;
  r.contract = &spxw;
  const double totals[6] = {30, 70, 0, 4, 6, 9};
  std::copy(totals, totals + 6, r.totals);
  r.last = 2.0;
  r.underlying = 4400;
  r.open_interest = 300;
  auto o = build_legacy_chain_row(r, kToday).as_object();
  EXPECT_EQ(o["Symbol"], "SPXW 260116C4500");
  EXPECT_EQ(o["Underlying"], "$SPXW.X");
  EXPECT_EQ(o["Option Type"], "C");
  EXPECT_EQ(o["Side"], "C");
  EXPECT_EQ(o["Expiry Date"], "01/16/26");
  EXPECT_EQ(o["Days Left"], 15);
  EXPECT_EQ(o["Bid Volume"], 30.0);
  EXPECT_EQ(o["Bid Volume accumelated"], 30.0);  // no baselines: window = totals
  EXPECT_EQ(o["Brennic (Volume Concentration)"], 40.0);
  EXPECT_EQ(o["Direction"], "Bullish");
  EXPECT_EQ(o["Sentiment"], "Very Bullish");
  EXPECT_EQ(o["Vol/Open Interest"], 0.3333);
  EXPECT_EQ(o["Delta Premium"], 8000.0);
  EXPECT_EQ(o["Moneyness"], "ATM");  // |4500 - 4400| / 4400 = 2.3% is within 5.25%
  EXPECT_EQ(o["Lambda"], 0.0);
  EXPECT_TRUE(o["Delta"].is_int64());

  // Baselines above their totals give 0, never negative.
  const double base[6] = {50, 0, 0, 0, 0, 0};
  std::copy(base, base + 6, r.baselines);
  o = build_legacy_chain_row(r, kToday).as_object();
  EXPECT_EQ(o["Bid Volume"], 0.0);

  // Moneyness around U = 100.
  for (auto [k, word] : {std::pair{105.0, "ATM"}, {106.0, "OTM"}, {94.0, "ITM"}}) {
    ChainContractEntry e{"X", "20260116", "put", k};
    ChainRowValues v;
    v.contract = &e;
    v.underlying = 100;
    auto row = build_legacy_chain_row(v, kToday).as_object();
    EXPECT_EQ(row["Moneyness"], word) << k;
    // Eight digits without dashes are not reformatted.
    EXPECT_EQ(row["Expiry Date"], "20260116");
    EXPECT_EQ(row["Days Left"], 0);
    EXPECT_EQ(row["Option Type"], "P");
    EXPECT_EQ(row["Vol/OI"], 0.0);
  }
}

TEST(ChainRows, FrameAndTableRule) {
  Bin2Streams streams;
  ByteWriter b;
  b.byte(0x03 | 0x01);  // since, complete = false
  b.varint(77);
  b.varint(0);
  b.varint(1);
  b.text("SPY");
  b.text("2026-01-16");
  b.text("C");
  b.varint(600 << 3);
  b.varint(1);
  b.varint(0);
  b.varint(0);
  for (int v : {1, 2, 3, 4, 5, 6}) b.varint(v);
  b.varint(125 << 3 | 2);
  b.varint(6001 << 3 | 1);
  b.varint(10);
  b.varint(1);
  b.text("SPY 260109C600");
  auto r = decode_bin2_market_frame(market(1, 0x01, "z1", b), streams, kToday);
  ASSERT_TRUE(r) << error_of(r);
  auto& msg = std::get<boost::json::value>(r->content).as_object();
  EXPECT_EQ(msg["ch"], "zqf");
  EXPECT_EQ(msg["id"], "z1");
  EXPECT_EQ(msg["snapshot"], true);
  EXPECT_EQ(msg["since"], 77u);
  EXPECT_EQ(msg["complete"], false);
  EXPECT_EQ(msg["rows"].as_array().size(), 1u);
  EXPECT_EQ(msg["gone"].as_array()[0], "SPY 260109C600");

  ByteWriter late;
  late.byte(0);
  late.varint(5);  // start beyond the one entry held
  late.varint(1);
  r = decode_bin2_market_frame(market(1, 0, "z1", late), streams, kToday);
  EXPECT_STREQ(error_of(r), "entries out of order");
}

TEST(MarketFrame, HeaderAndStreamTable) {
  Bin2Streams streams;
  EXPECT_STREQ(error_of(decode_bin2_market_frame(std::vector<uint8_t>{0xB2, 0x01}, streams, 0)), "short");
  EXPECT_STREQ(error_of(decode_bin2_market_frame(std::vector<uint8_t>{0xB1, 0x01, 0, 0}, streams, 0)),
               "not a bin2 message");
  ByteWriter empty;
  // Kind 4 still creates the state before failing.
  EXPECT_STREQ(error_of(decode_bin2_market_frame(market(4, 0, "k", empty), streams, 0)), "channel");
  EXPECT_TRUE(streams.known("k"));
  EXPECT_STREQ(error_of(decode_bin2_market_frame(market(2, 0x02, "k", empty), streams, 0)), "deflate");

  // 64 streams held: a 65th key evicts the least recently used.
  Bin2Streams table;
  ByteWriter no_rows;
  no_rows.varint(0);
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(decode_bin2_market_frame(market(2, 0, "s" + std::to_string(i), no_rows), table, 0));
  ASSERT_TRUE(decode_bin2_market_frame(market(2, 0, "s0", no_rows), table, 0));  // s1 is now oldest
  ASSERT_TRUE(decode_bin2_market_frame(market(2, 0, "s64", no_rows), table, 0));
  EXPECT_EQ(table.size(), 64u);
  EXPECT_TRUE(table.known("s0"));
  EXPECT_FALSE(table.known("s1"));
  // A reset of a known key while 64 are held evicts nothing.
  table.state("s0")->quote_symbols = {"SPY"};
  ASSERT_TRUE(decode_bin2_market_frame(market(2, 0x04, "s0", no_rows), table, 0));
  EXPECT_EQ(table.size(), 64u);
  EXPECT_TRUE(table.state("s0")->quote_symbols.empty());
}

TEST(Quotes, MasksExtrasAndBars) {
  Bin2Streams streams;
  ByteWriter b;
  b.varint(1500);  // only 1000 texts are read; the rest is the row count
  for (int i = 0; i < 1000; ++i) b.text("S" + std::to_string(i));
  b.varint(1);
  b.varint(3);
  b.varint((1 << 0) | (1 << 1) | (1 << 3) | (1 << 5) | (1 << 6) | (1 << 17));
  b.varint(1 << 0);  // price present and null
  b.varint(7);       // bid: raw double
  b.f64(12.5);
  b.zigzag(-4);
  b.text("iex");
  b.byte(2);
  b.text(R"({"bid": 5, "x": [1]})");
  b.varint(1);  // one bar group
  b.varint(3);
  b.varint(2);
  b.zigzag(10);
  for (int q = 0; q < 4; ++q) b.varint(1 << 3);
  b.zigzag(1);
  for (int q = 0; q < 4; ++q) b.varint(2 << 3 | 1);
  auto r = decode_bin2_market_frame(market(2, 0x01, "q", b), streams, 0);
  ASSERT_TRUE(r) << error_of(r);
  auto& msg = std::get<boost::json::value>(r->content).as_object();
  auto& row = msg["rows"].as_array()[0].as_object();
  EXPECT_EQ(row["symbol"], "S3");
  EXPECT_TRUE(row["price"].is_null());
  EXPECT_EQ(row["bid"], 5);  // replaced by the extras
  EXPECT_EQ(row["t"], -4);
  EXPECT_EQ(row["source"], "iex");
  EXPECT_EQ(row["live"], true);
  EXPECT_EQ(row["x"].as_array().size(), 1u);
  auto& bars = msg["bars"].as_object()["S3"].as_array();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].as_array()[0], 600'000);
  EXPECT_EQ(bars[1].as_array()[0], 660'000);
  EXPECT_DOUBLE_EQ(bars[1].as_array()[1].as_double(), 0.2);

  // Without the snapshot flag the symbol table stays; a fresh stream has none.
  ByteWriter one;
  one.varint(1);
  one.varint(999);
  one.varint(1 << 0);
  one.varint(0);
  one.varint(15);  // low bits 7: not a number
  EXPECT_STREQ(error_of(decode_bin2_market_frame(market(2, 0, "q", one), streams, 0)), "number");
  EXPECT_STREQ(error_of(decode_bin2_market_frame(market(2, 0, "fresh", one), streams, 0)), "symbol");
}

TEST(QuoteBook, RowsAndTables) {
  Bin2Streams streams;
  ByteWriter b;
  b.varint(0);
  b.varint(1);
  b.text("SPX");
  b.varint(0);
  b.varint(3);
  for (int i = 0; i < 3; ++i) {
    b.varint(0);
    b.varint(20260116);
    b.varint((4'500'000ull + i) << 1 | 1);
  }
  b.varint(1'000);
  b.varint(2);
  b.varint(0);
  b.varint(1);  // source chain, cents
  b.varint(1250);
  b.zigzag(-10);
  b.varint(5);
  b.varint(6);
  b.zigzag(20);
  b.zigzag(-3);
  b.varint(2);
  b.varint(5);  // raw prices, source chain
  b.f64(1.0);
  b.f64(1.5);
  b.varint(1);
  b.varint(2);
  b.zigzag(1);
  b.zigzag(0);
  auto r = decode_bin2_market_frame(market(3, 0, "b", b), streams, 0);
  ASSERT_TRUE(r) << error_of(r);
  const auto& rows = std::get<std::vector<QuoteBookRow>>(r->content);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].source, "chain");
  EXPECT_DOUBLE_EQ(rows[0].bid, 12.50);
  EXPECT_DOUBLE_EQ(rows[0].ask, 12.40);
  EXPECT_EQ(rows[0].time, 1'020);
  EXPECT_EQ(rows[0].second_time, 1'017);
  EXPECT_EQ(rows[0].strike_key, 4'500'000u);
  EXPECT_TRUE(rows[0].right);
  EXPECT_EQ(rows[1].source, "chain");
  EXPECT_EQ(rows[1].ask, 1.5);
  EXPECT_EQ(rows[1].strike_key, 4'500'002u);
  EXPECT_EQ(rows[1].time, 1'021);

  // A contract update at start 1 on an empty table, and a bad expiry.
  ByteWriter late;
  late.varint(0);
  late.varint(0);
  late.varint(1);
  late.varint(1);
  late.varint(0);
  late.varint(1);
  late.varint(2);
  EXPECT_STREQ(error_of(decode_bin2_market_frame(market(3, 0, "other", late), streams, 0)),
               "entries out of order");
  ByteWriter expiry;
  expiry.varint(0);
  expiry.varint(0);
  expiry.varint(0);
  expiry.varint(1);
  expiry.varint(0);
  expiry.varint(1ull << 32);
  EXPECT_STREQ(error_of(decode_bin2_market_frame(market(3, 0, "other2", expiry), streams, 0)), "expiry");
}

}  // namespace
}  // namespace kova::feed
