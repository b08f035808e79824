#include "core/feed/wire_frame.h"

#include <gtest/gtest.h>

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
