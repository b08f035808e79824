#include "core/feed/wire_frame.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <bit>
#include <cmath>
#include <random>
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

namespace kova::feed {
namespace {

// The batch a message gives when read the general way: the typed reading,
// else the plain object's rows. The frame decoder must agree with it on
// every message, whichever reader it took.
struct ReferenceBatch {
  std::vector<tape::FeedPrint> prints;
  uint64_t refused = 0;
  tape::BatchInfo info;
};

std::optional<ReferenceBatch> reference_batch(const std::string& text) {
  ReferenceBatch out;
  auto convert = [&](const tape::RawRow& row) {
    if (auto p = tape::raw_row_to_print(row))
      out.prints.push_back(*p);
    else
      ++out.refused;
  };
  if (auto typed = read_wire_frame(text)) {
    for (const auto& row : typed->rows) convert(row);
    out.info = {typed->head_n, typed->min_premium, typed->skipped, typed->snapshot, typed->resumed};
    return out;
  }
  boost::json::error_code ec;
  const boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object() || !v.as_object().contains("rows") || !v.at("rows").is_array()) return std::nullopt;
  for (const auto& el : v.at("rows").as_array())
    if (el.is_object()) convert(tape::read_raw_print_row(el));
  return out;  // the frame facts of this path are checked by TypedThenFallback
}

void expect_same_batch(const std::string& text, const std::optional<ReferenceBatch>& want,
                       const FeedResult<void>& got_ok, const DecodedTapeFrame& got) {
  SCOPED_TRACE(text);
  ASSERT_EQ(want.has_value(), got_ok.has_value());
  if (!want) {
    EXPECT_STREQ(got_ok.error().text, "not a tape frame");
    EXPECT_TRUE(got.prints.empty());
    return;
  }
  EXPECT_EQ(got.refused, want->refused);
  ASSERT_EQ(got.prints.size(), want->prints.size());
  for (size_t i = 0; i < want->prints.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(json_print_facts(got.prints[i]), json_print_facts(want->prints[i]));
    // the same bits, not merely equal values (0.0 against -0.0)
    EXPECT_EQ(std::signbit(got.prints[i].price), std::signbit(want->prints[i].price));
  }
  if (read_wire_frame(text)) {
    EXPECT_EQ(got.info.head_n, want->info.head_n);
    EXPECT_EQ(got.info.min_premium, want->info.min_premium);
    EXPECT_EQ(got.info.skipped, want->info.skipped);
    EXPECT_EQ(got.info.snapshot, want->info.snapshot);
    EXPECT_EQ(got.info.resumed, want->info.resumed);
  }
}

constexpr const char* kFullRow =
    R"({"ask":1.55,"bid":1.45,"contract":"SPY260116C00600000","dte":0,"expiry":"2026-01-16","n":41,)"
    R"("oi":1200,"option_type":"C","premium":300.0,"price":1.5,"side":"Ask","size":2,"strike":600.0,)"
    R"("ticker":"SPY","timestamp":"2026-01-16T15:30:00.250000Z","trade_condition":18,)"
    R"("trade_exchange":4,"trade_sequence":-7})";

// Rows and frames of every shape the quick reader takes or hands over:
// escapes, non-ASCII texts, unusual numbers, missing, extra and repeated
// keys, nested values, and frame facts in each form.
TEST(JsonTapeFrame, EveryShapeMatchesGeneralReading) {
  auto with = [](std::string row, const std::string& key, const std::string& value) {
    const size_t at = row.find("\"" + key + "\":");
    const size_t from = at + key.size() + 3;
    const size_t to = row.find_first_of(",}", from);
    return row.replace(from, to - from, value);
  };
  std::vector<std::string> rows = {
      kFullRow,
      kRow,
      "{}",
      R"({"option_type":"P","size":1,"premium":50,"price":0.5})",
      with(kFullRow, "ticker", R"("s\u0070y")"),
      with(kFullRow, "contract", R"("SPY\"260116")"),
      with(kFullRow, "ticker", "\"sp\xc3\xbf\""),
      with(kFullRow, "side", "\"\xc3\x80SK\""),
      with(kFullRow, "contract", "\"SPY\xc2\xa0" "260116C\""),
      with(kFullRow, "ticker", "\" spy\t\""),
      with(kFullRow, "side", "\" bid \""),
      with(kFullRow, "option_type", "\"put\""),
      with(kFullRow, "option_type", "\"X\""),
      with(kFullRow, "timestamp", "\"2026-01-16 15:30:00+00:00\""),
      with(kFullRow, "expiry", "20260220"),
      with(kFullRow, "expiry", "20260220.0"),
      with(kFullRow, "expiry", "null"),
      with(with(kFullRow, "expiry", "true"), "dte", "\"12\""),
      with(kFullRow, "price", "1E2"),
      with(kFullRow, "price", "15e-1"),
      with(kFullRow, "price", "-0"),
      with(kFullRow, "price", "-0.0"),
      with(kFullRow, "price", "0.1"),
      with(kFullRow, "price", "123456789012345.6"),
      with(kFullRow, "price", "1.2345678901234567"),
      with(kFullRow, "price", "1e22"),
      with(kFullRow, "price", "1e23"),
      with(kFullRow, "price", "1e-22"),
      with(kFullRow, "price", "4.9e-324"),
      with(kFullRow, "price", "0.30000000000000004"),
      with(kFullRow, "price", "\"1.5\""),
      with(kFullRow, "n", "123456789012345678"),
      with(kFullRow, "n", "1234567890123456789"),
      with(kFullRow, "n", "18446744073709551615"),
      with(kFullRow, "trade_sequence", "-9223372036854775808"),
      with(kFullRow, "size", "2.0"),
      with(kFullRow, "size", "0"),
      with(kFullRow, "premium", "-1"),
      with(kFullRow, "oi", "[1,2]"),
      with(kFullRow, "bid", "{\"a\":1}"),
      with(kFullRow, "ask", "false"),
      R"({"extra":7,"more":"x","none":null,"yes":true,)" + std::string(kRow + 1),
      R"({"extra":{"timestamp":"2020"},)" + std::string(kRow + 1),
      R"({"price":1,"price":2})",
      R"(["2026-01-16T15:32:00Z","IWM","IWM260116C00220000","2026-01-16",220,"C","ask",3,1.1,330])",
      "5",
      "  {\n\"ticker\" : \"SPY\" ,\t\"size\":1}  ",
  };
  std::vector<std::string> frames;
  for (const std::string& row : rows) frames.push_back(R"({"rows":[)" + row + R"(],"head_n":3})");
  std::string all = R"({"rows":[)";
  for (size_t i = 0; i < rows.size(); ++i) all += (i ? "," : "") + rows[i];
  frames.push_back(all + "]}");
  const std::string full = std::string("[") + kFullRow + "," + kRow + "]";
  for (const char* tail : {R"(,"snapshot":true,"resumed":null,"head_n":null,"skipped":2,"min_premium":-5)",
                           R"(,"resumed":false,"min_premium":2.5,"seq":"x")", R"(,"min_premium":1e400)",
                           R"(,"head_n":-1)", R"(,"head_n":1.0)", R"(,"skipped":null)", R"(,"snapshot":null)",
                           R"(,"head_n":18446744073709551615)", R"(,"rows":[])", R"(,"more":{"a":[]})"})
    frames.push_back(R"({"rows":)" + full + tail + "}");
  for (const char* odd : {R"({"rows":[]})", R"( {"rows" : [ ] } )", R"({"rows":[]} x)", R"({"rows":[],})",
                          R"({})", R"({"rows":[{"size":1,}]})", R"({"rows":[{"size":01}]})",
                          R"({"rows":[{"size":1.}]})", R"({"rows":[{"size":-}]})", R"({"rows":[{"size":tru}]})",
                          "{\"rows\":[{\"ticker\":\"S\x01PY\"}]}", R"({"rows":[{"ticker":"SPY)", ""})
    frames.push_back(odd);

  for (const std::string& text : frames) {
    DecodedTapeFrame got;
    const auto ok = decode_json_tape_frame_into(text, got);
    expect_same_batch(text, reference_batch(text), ok, got);
  }
}

// A row that reads as a print, its price written as given.
std::string with_price_row(const std::string& price) {
  return R"({"timestamp":"2026-01-16T15:30:00Z","ticker":"SPY","option_type":"C","size":1,"premium":1,"price":)" +
         price + "}";
}

// Numbers of every length and power read by the quick reader and the
// general one: the same variant kind and the same bits.
TEST(JsonTapeFrame, NumbersMatchGeneralReading) {
  std::mt19937_64 rng(11);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    std::string t = (rng() % 4 == 0) ? "-" : "";
    const int int_digits = static_cast<int>(rng() % 12);
    t += int_digits == 0 ? "0" : std::to_string(1 + rng() % 9);
    for (int d = 1; d < int_digits; ++d) t += static_cast<char>('0' + rng() % 10);
    if (rng() % 2) {
      t += '.';
      const int frac = 1 + static_cast<int>(rng() % 10);
      for (int d = 0; d < frac; ++d) t += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 3 == 0) t += "e" + std::to_string(static_cast<int>(rng() % 50) - 25);
    texts.push_back(t);
  }
  // One message per number: a single unusual one would send a whole message
  // the general way.
  DecodedTapeFrame got;
  for (const std::string& t : texts) {
    const std::string frame = R"({"rows":[)" + with_price_row(t) + "]}";
    ASSERT_TRUE(decode_json_tape_frame_into(frame, got)) << t;
    auto typed = read_wire_frame(frame);
    ASSERT_TRUE(typed) << t;
    ASSERT_EQ(got.prints.size(), 1u) << t;
    const tape::RowValue& v = typed->rows[0][tape::RawField::price];
    const double d = std::holds_alternative<double>(v)     ? std::get<double>(v)
                     : std::holds_alternative<int64_t>(v) ? static_cast<double>(std::get<int64_t>(v))
                                                          : static_cast<double>(std::get<uint64_t>(v));
    EXPECT_EQ(std::bit_cast<uint64_t>(got.prints[0].price), std::bit_cast<uint64_t>(d)) << t;
  }
}

// A batch read message after message: fields a row leaves out must not show
// what the row before in the same slot said, and a failed message leaves no
// prints behind.
TEST(JsonTapeFrame, ReusedBatchKeepsNoOldFields) {
  const std::string first = std::string(R"({"rows":[)") + kFullRow + "," + kFullRow + "," + kFullRow + "]}";
  const std::string sparse = std::string(R"({"rows":[)") + kRow + R"(,{"size":0},)" + kRow + "]}";
  DecodedTapeFrame batch;
  ASSERT_TRUE(decode_json_tape_frame_into(first, batch));
  ASSERT_EQ(batch.prints.size(), 3u);
  ASSERT_TRUE(decode_json_tape_frame_into(sparse, batch));
  const auto fresh = decode_json_tape_frame(sparse);
  ASSERT_TRUE(fresh);
  ASSERT_EQ(batch.prints.size(), 2u);
  EXPECT_EQ(batch.refused, 1u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(json_print_facts(batch.prints[i]), json_print_facts(fresh->prints[i]));
  EXPECT_FALSE(batch.prints[0].n);
  EXPECT_FALSE(batch.prints[0].expiry_day);
  EXPECT_EQ(batch.prints[0].oi, 0u);

  const auto bad = decode_json_tape_frame_into("[1]", batch);
  ASSERT_FALSE(bad);
  EXPECT_STREQ(bad.error().text, "not a tape frame");
  EXPECT_TRUE(batch.prints.empty());
  EXPECT_EQ(batch.refused, 0u);
}

}  // namespace
}  // namespace kova::feed
