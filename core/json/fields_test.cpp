#include "core/json/fields.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/bilingual_json.h"
#include "core/json/json.h"
#include "core/json/pane_links.h"

namespace {

boost::json::value doc(std::string_view text) {
  auto r = kova::json::parse_strict(text);
  EXPECT_TRUE(r) << text;
  return r ? *r : boost::json::value();
}

TEST(JsonFieldText, ByKind) {
  const auto v =
      doc(R"({"i":2,"f":2.0,"n":-17,"u":18446744073709551615,"t":true,"b":false,"s":"x y",)"
          R"("z":null,"a":[1],"o":{},"big":1e16,"small":1.5e-7})");
  struct Case {
    const char* key;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"i", "2"},          {"f", "2.0"},   {"n", "-17"},    {"u", "18446744073709551615"},
      {"t", "true"},       {"b", "false"}, {"s", "x y"},    {"z", ""},
      {"a", ""},           {"o", ""},      {"missing", ""}, {"big", "1e16"},
      {"small", "1.5e-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(kova::json_field_text(v, c.key), c.text);
  }
  EXPECT_EQ(kova::json_field_text(doc("[1]"), "0"), "");
  EXPECT_EQ(kova::json_field_text(doc(R"("i")"), "i"), "");
}

TEST(JsonFieldIsNumber, NumbersAndNumericText) {
  const auto v = doc(
      R"({"n":3,"f":0.5,"a":"12.5","b":"1e3","c":" 12","d":"1,234","e":"NaN","g":"","h":"inf",)"
      R"("i":"-.5","j":"5.","k":"0x10","l":"1e","m":".","o":true,"p":null,"q":"+1E-3","r":"1e400"})");
  const std::map<std::string, bool> cases = {
      {"n", true},  {"f", true},  {"a", true},  {"b", true},        {"c", false},
      {"d", false}, {"e", false}, {"g", false}, {"h", false},       {"i", true},
      {"j", true},  {"k", false}, {"l", false}, {"m", false},       {"o", false},
      {"p", false}, {"q", true},  {"r", false}, {"missing", false},
  };
  for (const auto& [key, expected] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(kova::json_field_is_number(v, key), expected);
  }
}

TEST(ParseFloatText, Grammar) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"12.5", 12.5},        {"-3", -3.0},
      {"+4", 4.0},           {".5", 0.5},
      {"5.", 5.0},           {"1E2", 100.0},
      {"1e-2", 0.01},        {"1e-400", 0.0},
      {"", std::nullopt},    {"-", std::nullopt},
      {".", std::nullopt},   {"1 ", std::nullopt},
      {"1,0", std::nullopt}, {"0x1A", std::nullopt},
      {"e5", std::nullopt},  {"1e+", std::nullopt},
      {"--1", std::nullopt}, {"infinityx", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kova::parse_float_text(c.text), c.value);
  }
  for (const char* t : {"inf", "-INF", "Infinity", "+infinity", "1e400"}) {
    SCOPED_TRACE(t);
    auto d = kova::parse_float_text(t);
    ASSERT_TRUE(d);
    EXPECT_TRUE(std::isinf(*d));
  }
  for (const char* t : {"nan", "NaN", "-nAn"}) {
    auto d = kova::parse_float_text(t);
    ASSERT_TRUE(d);
    EXPECT_TRUE(std::isnan(*d));
  }
}

TEST(JsonFieldLists, ArraysStringsAndNumbers) {
  const auto v =
      doc(R"({"a":[1,"2",null,3.5,{"x":1}],"s":["a",1,"b",null],"o":{"x":1},"t":"abc"})");
  EXPECT_EQ(kova::json_field_array(v, "a").size(), 5u);
  EXPECT_EQ(kova::json_field_array(v, "a").data(), v.at("a").as_array().data());  // not copied
  EXPECT_TRUE(kova::json_field_array(v, "o").empty());
  EXPECT_TRUE(kova::json_field_array(v, "missing").empty());
  EXPECT_TRUE(kova::json_field_array(doc("[1,2]"), "a").empty());
  EXPECT_EQ(kova::json_field_string_list(v, "s"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(kova::json_field_string_list(v, "t").empty());
  EXPECT_EQ(
      kova::json_field_number_list(v, "a"),
      (std::vector<std::optional<double>>{1.0, std::nullopt, std::nullopt, 3.5, std::nullopt}));
  EXPECT_TRUE(kova::json_field_number_list(v, "missing").empty());
}

TEST(JsonFlagValue, Table) {
  const auto v =
      doc(R"([true,1,1.0,"1","true",false,0,0.0,"0","false","True","yes"," 1",2,null,[],{},-1])");
  const std::vector<kova::JsonFlag> expected = {
      kova::JsonFlag::yes,     kova::JsonFlag::yes,     kova::JsonFlag::yes,
      kova::JsonFlag::yes,     kova::JsonFlag::yes,     kova::JsonFlag::no,
      kova::JsonFlag::no,      kova::JsonFlag::no,      kova::JsonFlag::no,
      kova::JsonFlag::no,      kova::JsonFlag::unknown, kova::JsonFlag::unknown,
      kova::JsonFlag::unknown, kova::JsonFlag::unknown, kova::JsonFlag::unknown,
      kova::JsonFlag::unknown, kova::JsonFlag::unknown, kova::JsonFlag::unknown,
  };
  const auto& items = v.as_array();
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(kova::json::write(items[i]));
    EXPECT_EQ(kova::json_flag_value(&items[i]), expected[i]);
  }
  EXPECT_EQ(kova::json_flag_value(nullptr), kova::JsonFlag::unknown);
}

TEST(JsonFirstNumber, TriesKeysInOrder) {
  EXPECT_EQ(kova::json_first_number(doc(R"({"px":"n/a","price":"1,234.5"})"), {"px", "price"}),
            1234.5);
  EXPECT_EQ(kova::json_first_number(doc("{}"), {"px", "price"}), 0.0);
  EXPECT_EQ(kova::json_first_number(doc(R"({"px":"  42.5\t"})"), {"px"}), 42.5);
  EXPECT_EQ(kova::json_first_number(doc(R"({"px":"\u00a07\u3000"})"), {"px"}), 7.0);
  EXPECT_EQ(kova::json_first_number(doc(R"({"px":3,"price":4})"), {"px", "price"}), 3.0);
  EXPECT_EQ(kova::json_first_number(doc(R"({"px":true,"price":"nan","p":"inf","q":-2})"),
                                    {"px", "price", "p", "q"}),
            -2.0);
  EXPECT_EQ(kova::json_first_number(doc(R"({"px":null,"price":[1]})"), {"px", "price"}), 0.0);
  EXPECT_EQ(kova::json_first_number(doc("[1]"), {"px"}), 0.0);
}

TEST(ContractLinkRef, SymbolAndStrikeText) {
  struct Case {
    const char* ticker;
    double strike;
    const char* symbol;
    const char* strike_text;
  };
  const std::vector<Case> cases = {
      {"$SPX.X", 5000, "SPX", "5000"},
      {"SPX", 5002.5, "SPX", "5002.5"},
      {"$$NDX", 12.5, "NDX", "12.5"},
      {"VIX.X.X", 17, "VIX", "17"},
      {"BRK.B", 0.5, "BRK.B", "0.5"},
      {"$", 1e-7, "", "0.0000001"},
      {"A.x", 1e17, "A.x", "100000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticker);
    const kova::OpenPaneRequest r = kova::contract_link_ref(c.ticker, c.strike, "2026-03-20", "C");
    EXPECT_EQ(r.tool_id, "contract");
    EXPECT_EQ(r.symbol, c.symbol);
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(r.params, (std::vector<P>{
                            {"strike", c.strike_text}, {"expiry", "2026-03-20"}, {"right", "C"}}));
  }
}

struct TestScannerRow {
  std::optional<double> strike, days_left, last, delta_ask_bid, delta_acc, delta_premium,
      delta_acc_premium, open_interest, total_volume;
  double count_imbalance_pct = 0;
};

TEST(ScannerRowSortValue, BySortParameter) {
  TestScannerRow row{.strike = 5000,
                     .days_left = 3,
                     .last = 1.25,
                     .delta_ask_bid = 10,
                     .delta_acc = 20,
                     .delta_premium = 30,
                     .delta_acc_premium = 40,
                     .open_interest = std::nullopt,
                     .total_volume = 70,
                     .count_imbalance_pct = -12.5};
  struct Case {
    std::optional<std::string> sort;
    bool five_minute;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, std::nullopt},
      {"none", false, std::nullopt},
      {"", true, std::nullopt},
      {"oi", false, std::nullopt},
      {"vol", false, 70.0},
      {"prem", true, 30.0},
      {"prem", false, 40.0},
      {"delta", true, 10.0},
      {"delta", false, 20.0},
      {"days", false, 3.0},
      {"last", false, 1.25},
      {"strike", false, 5000.0},
      {"tolvane", false, -12.5},
      {"Strike", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort.value_or("(absent)"));
    std::map<std::string, std::string> params{{"mode", "5min"}};
    if (c.sort) params["sort"] = *c.sort;
    EXPECT_EQ(kova::scanner_row_sort_value(params, c.five_minute, row), c.value);
  }
}

TEST(JsonBilingualText, WordsOrPair) {
  using Pair = kova::Bilingual;
  struct Case {
    const char* json;
    std::size_t limit;
    kova::MissingHalf missing;
    std::optional<Pair> result;
  };
  const auto keep = kova::MissingHalf::keep_empty;
  const auto fill = kova::MissingHalf::english_from_arabic;
  const std::vector<Case> cases = {
      {R"("words")", 0, keep, Pair{"words", ""}},
      {R"("abcdefg")", 5, keep, Pair{"abcde", ""}},
      {R"("")", 5, keep, Pair{"", ""}},
      {R"({"en":"Hi","ar":"مرحبا"})", 0, keep, Pair{"Hi", "مرحبا"}},
      {R"({"en":"","ar":"مرحبا"})", 5, fill, Pair{"مرحبا", "مرحبا"}},
      {R"({"en":"","ar":"مرحبا"})", 3, keep, Pair{"", "مرح"}},
      {R"({"ar":"مرحبا"})", 0, keep, Pair{"", "مرحبا"}},
      {R"({"en":"Hi"})", 0, fill, Pair{"Hi", ""}},
      {R"({"en":5})", 0, keep, Pair{"", ""}},
      {R"({"fr":"x","en":"y"})", 0, keep, Pair{"y", ""}},
      {"7", 0, keep, std::nullopt},
      {"null", 0, keep, std::nullopt},
      {R"(["en"])", 0, keep, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto v = doc(c.json);
    EXPECT_EQ(kova::json_bilingual_text(&v, c.limit, c.missing), c.result);
  }
  EXPECT_EQ(kova::json_bilingual_text(nullptr), std::nullopt);
  const auto spec = doc(R"({"title":{"en":"A","ar":"ب"}})");
  EXPECT_EQ(kova::json_bilingual_field(spec, "title"), (Pair{"A", "ب"}));
  EXPECT_EQ(kova::json_bilingual_field(spec, "label"), std::nullopt);
}

}  // namespace
