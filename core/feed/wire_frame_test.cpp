#include "core/feed/wire_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace kova::feed {
namespace {

using tape::RawField;
using tape::RowValue;

TEST(RawRowText, LooseKinds) {
  struct Case {
    const char* json;
    RowValue size;
  };
  const Case cases[] = {
      {R"({"size":"5"})", std::string("5")},
      {R"({"size":5})", uint64_t{5}},
      {R"({"size":5.0})", 5.0},
      {R"({"size":-5})", int64_t{-5}},
      {R"({"size":18446744073709551615})", UINT64_MAX},
      {R"({"size":1e400000})", RowValue{}},  // beyond a double: an error (checked below)
      {R"({"size":true})", tape::RowOther{}},
      {R"({"size":[1,2]})", tape::RowOther{}},
      {R"({"size":null})", RowValue{}},
      {R"({"Size":5,"SIZE":6})", RowValue{}},
      {R"({"x":{"a":[1,{"b":2}]},"size":7})", uint64_t{7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = read_raw_row_text(c.json);
    if (std::string_view(c.json).find("1e400000") != std::string_view::npos) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ((*r)[RawField::size], c.size);
  }
  auto arr = read_raw_row_text(R"(["2026-01-16T15:30:00Z","SPY","C1"])");
  ASSERT_TRUE(arr);
  EXPECT_EQ((*arr)[RawField::contract], RowValue(std::string("C1")));
  EXPECT_EQ((*arr)[RawField::n], RowValue{});
  EXPECT_TRUE(read_raw_row_text("{}"));
}

TEST(RawRowText, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"price":1,"price":2})", "duplicate field `price`"},
      {R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19])", "expected struct RawRow"},
      {R"("row")", "expected struct RawRow"},
      {R"({"size":1} x)", "trailing characters"},
      {R"({"size":)", ""},
  };
  for (auto [json, text] : cases) {
    auto r = read_raw_row_text(json);
    ASSERT_FALSE(r) << json;
    EXPECT_NE(r.error().text.find(text), std::string::npos) << r.error().text;
  }
  auto f = read_wire_frame("7");
  ASSERT_FALSE(f);
  EXPECT_NE(f.error().text.find("struct WireFrame"), std::string::npos);
}

TEST(WireFrameText, TypedFields) {
  auto f = read_wire_frame(R"({"rows":[],"snapshot":true,"head_n":7,"extra":{"deep":[1]}})");
  ASSERT_TRUE(f) << f.error().text;
  EXPECT_TRUE(f->snapshot);
  EXPECT_EQ(f->head_n, 7u);
  EXPECT_EQ(f->skipped, 0u);
  EXPECT_FALSE(f->min_premium);
  EXPECT_FALSE(f->resumed);
  auto a = read_wire_frame(R"([[{"ticker":"SPY"}],false,true,null,4,2])");
  ASSERT_TRUE(a) << a.error().text;
  EXPECT_EQ(a->rows.size(), 1u);
  EXPECT_EQ(a->resumed, true);
  EXPECT_EQ(a->skipped, 4u);
  EXPECT_EQ(a->min_premium, 2.0);
  for (const char* bad : {R"({"skipped":-1})", R"({"rows":{}})", R"({"snapshot":1})",
                          R"({"rows":[],"rows":[]})", R"([[],false,null,null,0,null,1])", R"({"rows":[1]})"}) {
    EXPECT_FALSE(read_wire_frame(bad)) << bad;
  }
}

constexpr const char* kRow =
    R"({"timestamp":"2026-01-16T15:30:00Z","ticker":"spy","contract":"SPY260116C00600000",)"
    R"("option_type":"C","side":"ask","size":2,"price":1.5,"premium":300})";

TEST(JsonTapeFrame, TypedThenFallback) {
  auto empty = decode_json_tape_frame(R"({"rows": [], "snapshot": true, "head_n": 7})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->prints.empty());
  EXPECT_TRUE(empty->info.snapshot);
  EXPECT_EQ(empty->info.head_n, 7u);
  EXPECT_EQ(empty->info.skipped, 0u);
  EXPECT_FALSE(empty->info.min_premium);
  EXPECT_FALSE(empty->info.resumed);

  // skipped -1 fails the typed reading: the fallback keeps the rows, skipped 0.
  auto neg = decode_json_tape_frame(std::string(R"({"skipped":-1,"rows":[)") + kRow + R"(,5,{"size":0}]})");
  ASSERT_TRUE(neg);
  EXPECT_EQ(neg->prints.size(), 1u);
  EXPECT_EQ(neg->refused, 1u);
  EXPECT_EQ(neg->info.skipped, 0u);
  EXPECT_EQ(neg->prints[0].ticker, "SPY");
  EXPECT_EQ(neg->prints[0].premium_cents, 30000);

  // A row with "price" twice: the fallback reads every object row.
  auto dup = decode_json_tape_frame(std::string(R"({"rows":[)") + kRow + R"(,{"price":1,"price":2}]})");
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->prints.size(), 1u);
  EXPECT_EQ(dup->refused, 1u);

  for (const char* bad : {"not json", "[1,2]", R"({"rows":5})", R"({"skipped":-1})"}) {
    auto r = decode_json_tape_frame(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_STREQ(r.error().text, "not a tape frame");
  }
}

}  // namespace
}  // namespace kova::feed

namespace kova::feed {
namespace {

// Every print field that the tape keeps, for comparing two decodings.
auto json_print_facts(const tape::FeedPrint& p) {
  return std::tie(p.ticker, p.contract, p.time_us, p.expiry_day, p.dte, p.right, p.side, p.size, p.premium_cents,
                  p.price, p.strike, p.bid, p.ask, p.oi, p.trade_condition, p.trade_sequence, p.trade_exchange,
                  p.n, p.identity);
}

// The frame decoder converts rows as they close with one reused row buffer;
// it must give what converting each row of the typed frame alone gives, in
// order, whatever the spacing, escapes, key order, and whichever fields an
// earlier row left behind.
TEST(JsonTapeFrame, RowsMatchRowByRowConversion) {
  const char* rows[] = {
      kRow,
      // keys in another order, odd spacing, escaped texts, exponent numbers
      "{ \"premium\" : 3e2 ,\n\t\"size\":2E0, \"price\" :1.5e0,\"side\":\"\\u0061sk\",\r\n"
      " \"option_type\":\"\\u0043\",\"contract\":\"SPY260116C\\u003000600000\",\"ticker\":\" s\\u0070y \","
      "\"timestamp\":\"2026-01-16T15:30:00\\u005A\"}",
      // no timestamp, ticker or contract: nothing of the rows before may show through
      R"({"option_type":"P","size":1,"premium":50,"price":0.5})",
      // extra keys with nested values, long texts, every numeric field
      R"({"x":{"a":[1,{"timestamp":"2020"}]},"timestamp":"2026-01-16T15:31:00.123456Z","ticker":"QQQ",)"
      R"("contract":"QQQ 260220 P 00500000","expiry":"2026-02-20","strike":500,"option_type":"P",)"
      R"("side":"bid","size":10,"price":2.25,"premium":2250.0,"dte":35,"oi":1200,"bid":2.2,"ask":2.3,)"
      R"("trade_condition":18,"trade_sequence":123456789,"trade_exchange":4,"n":99,"y":null})",
      // a row as an array in field order, then a short one
      R"(["2026-01-16T15:32:00Z","IWM","IWM260116C00220000","2026-01-16",220,"C","ask",3,1.1,330])",
      R"(["2026-01-16T15:33:00Z","IWM"])",
      // refused: size 0, and null and wrongly typed values
      R"({"timestamp":"2026-01-16T15:30:00Z","ticker":"SPY","option_type":"C","size":0,"premium":1})",
      R"({"timestamp":null,"ticker":["SPY"],"option_type":"C","size":"2","premium":true})",
      kRow,
  };
  std::string frame = R"({"snapshot":false,"rows":[)";
  for (size_t i = 0; i < std::size(rows); ++i) {
    if (i > 0) frame += " ,\n";
    frame += rows[i];
  }
  frame += R"(],"head_n":5})";

  auto typed = read_wire_frame(frame);
  ASSERT_TRUE(typed) << typed.error().text;
  ASSERT_EQ(typed->rows.size(), std::size(rows));
  std::vector<tape::FeedPrint> want;
  uint64_t want_refused = 0;
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto alone = read_raw_row_text(rows[i]);
    ASSERT_TRUE(alone) << rows[i];
    const auto p = tape::raw_row_to_print(typed->rows[i]);
    const auto q = tape::raw_row_to_print(*alone);
    ASSERT_EQ(p.has_value(), q.has_value()) << rows[i];
    if (p) {
      EXPECT_EQ(json_print_facts(*p), json_print_facts(*q)) << rows[i];
      want.push_back(*p);
    } else {
      ++want_refused;
    }
  }
  EXPECT_EQ(want.size(), 5u);  // the table holds both kinds of row

  auto got = decode_json_tape_frame(frame);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->refused, want_refused);
  EXPECT_EQ(got->info.head_n, 5u);
  ASSERT_EQ(got->prints.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(json_print_facts(got->prints[i]), json_print_facts(want[i]));
  }
  EXPECT_EQ(got->prints[1].ticker, "SPY");
}

}  // namespace
}  // namespace kova::feed
