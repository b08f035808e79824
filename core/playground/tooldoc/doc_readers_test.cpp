// Table tests of the leaf readers of a spec.
#include <gtest/gtest.h>

#include <cmath>

#include "core/json/json.h"
#include "core/playground/tooldoc/layout.h"
#include "core/playground/tooldoc/outside_refs.h"
#include "core/playground/tooldoc/params.h"
#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {
namespace {

JsonValue reader_json_of(std::string_view text) {
  auto v = json::parse_strict(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : JsonValue();
}

TEST(SpecErrorList, KeepsTwentyAndShowsTheRootAsSlash) {
  SpecErrorList errors;
  add_spec_error(errors, "", "a");
  add_spec_error(errors, "/data", "b", "h");
  add_spec_error(errors, child_path("/data", "a/b"), "c");
  for (int i = 0; i < 30; ++i) add_spec_error_text(errors, "/x", "m" + std::to_string(i));
  ASSERT_EQ(errors.size(), 20u);
  EXPECT_EQ(errors.errors()[0], (SpecError{"/", "a", ""}));
  EXPECT_EQ(errors.errors()[1], (SpecError{"/data", "b", "h"}));
  EXPECT_EQ(errors.errors()[2].path, "/data/a/b");
  EXPECT_EQ(errors.errors()[19].message, "m16");
}

TEST(SpecFieldReaders, CheckObjectFields) {
  SpecErrorList errors;
  const JsonValue v = reader_json_of(R"({"y":2,"x":1})");
  auto f = check_object_fields(errors, v, "/p", {"y"});
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->clean);
  EXPECT_EQ(f->members.size(), 2u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.errors()[0], (SpecError{"/p/x", "\"x\" is not a known field here", "allowed: y"}));
  EXPECT_TRUE(check_object_fields(errors, reader_json_of("{}"), "/p", {"y"})->clean);
  EXPECT_FALSE(check_object_fields(errors, reader_json_of("[]"), "/p", {"y"}));
  EXPECT_EQ(errors.errors().back(), (SpecError{"/p", "must be an object", ""}));
}

TEST(SpecFieldReaders, BilingualText) {
  struct Case {
    const char* json;
    std::optional<BilingualText> text;
    std::vector<SpecError> errors;
  };
  const char* kForm = "a text is \"words\" or {\"en\": …, \"ar\": …}";
  const std::vector<Case> cases = {
      {R"("abcdefg")", BilingualText{"abcde", ""}, {}},
      {R"("مرحبا بكم")", BilingualText{"مرحبا", ""}, {}},
      {R"({"en":"","ar":"مرحبا"})", BilingualText{"مرحبا", "مرحبا"}, {}},
      {R"({"en":5})", BilingualText{}, {{"/t", "the text is empty", ""}}},
      {R"({"fr":"x","en":"y"})", BilingualText{"y", ""}, {{"/t/fr", kForm, ""}}},
      {R"("")", BilingualText{}, {}},
      {"7", std::nullopt, {{"/t", kForm, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    SpecErrorList errors;
    const JsonValue v = reader_json_of(c.json);
    EXPECT_EQ(read_bilingual_text(errors, &v, "/t", 5), c.text);
    EXPECT_EQ(errors.errors(), c.errors);
  }
  SpecErrorList errors;
  EXPECT_FALSE(read_bilingual_text(errors, nullptr, "/t", 5));
  EXPECT_TRUE(errors.empty());
}

TEST(SpecFieldReaders, IsSpecId) {
  for (const char* ok : {"a", "spx_1", "abcdefghijklmnopqrstuvwx"}) EXPECT_TRUE(is_spec_id(ok)) << ok;
  for (const char* bad : {"", "1a", "_a", "Spx", "a-b", "abcdefghijklmnopqrstuvwxy", "é"})
    EXPECT_FALSE(is_spec_id(bad)) << bad;
}

TEST(SpecFieldReaders, ReadSymbol) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" spx ", "SPX"},         {"$spx", "SPX"},         {"brk.b", "BRK.B"},
      {"^vix", "^VIX"},         {"es=f", "ESF"},         {"$$$", ""},
      {"  qqq  ", "QQQ"},       {"abcdefghijklmnop", "ABCDEFGHIJKL"},
      {"€", ""},                {"straße", "STRASSE"},   {"\u00A0spy\u3000", "SPY"},
      {"../..", "../.."},       {"btc/usd!", "BTC/USD!"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(read_symbol(in), out) << in;
}

TEST(OutsideReferences, OneText) {
  const std::string_view web =
      "a spec cannot name a web address or a file: tools show the terminal's own data only";
  const std::string_view file = "a spec cannot name files or programs";
  const std::string_view path = "a spec cannot name paths";
  const std::string_view mail = "a spec cannot name a person or an e-mail address";
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
      {"see WWW.x", web},          {"https://x", web},         {"Market data: live", web},
      {"Risk profile: high", web}, {"\\\\server\\share", web}, {"JavaScript:alert", web},
      {"MAILTO:x", web},           {"RUN.EXE", file},          {"run.sh", file},
      {"run.sh now", file},        {"run.shift", std::nullopt}, {"a.csv", file},
      {"x.Json", file},            {"/a/b", path},             {"/a", std::nullopt},
      {"/", std::nullopt},         {"c:\\x", path},            {"go ~/x", path},
      {"GET /API/x", path},        {"joe@mail.com", mail},     {"@mail.com", std::nullopt},
      {"joe @mail.com", std::nullopt}, {"joe@mail", std::nullopt},
      {"a @b.c then x@y.z", std::nullopt}, {"x@y.z a @b", mail}, {"ÉTAPE", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, message] : cases) EXPECT_EQ(outside_reference_in_text(text), message) << text;
}

TEST(OutsideReferences, WalksValuesInKeyOrderButNotKeys) {
  const JsonValue v = reader_json_of(
      R"({"z":"www.a","file:x":"ok","a":[1,{"k":"x.exe"},null],"file:y":"file:z"})");
  SpecErrorList errors;
  refuse_outside_references(v, "", errors);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors.errors()[0].path, "/a/1/k");
  EXPECT_EQ(errors.errors()[1].path, "/file:y");
  EXPECT_EQ(errors.errors()[2].path, "/z");
  EXPECT_EQ(errors.errors()[2].hint,
            "remove it; the playground draws the terminal's own data and nothing leaves the terminal");
  SpecErrorList root;
  refuse_outside_references(reader_json_of(R"("a.bat")"), "", root);
  EXPECT_EQ(root.errors()[0].path, "/");
}

TEST(OutsideReferences, DeepValueIsSafe) {
  JsonValue v = boost::json::array();
  JsonValue* inner = &v;
  for (int i = 0; i < 10000; ++i) {
    inner->get_array().emplace_back(boost::json::object());
    inner = &inner->get_array().back();
    inner->get_object()["k"] = boost::json::array();
    inner = &inner->get_object()["k"];
  }
  inner->get_array().emplace_back("www.x");
  SpecErrorList errors;
  refuse_outside_references(v, "", errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.errors()[0].path.size(), 10000u * 4 + 2);
}

TEST(SpecParams, ReadTimeOfDay) {
  const std::vector<std::pair<const char*, double>> cases = {
      {R"("09:30")", 570}, {R"("9:30")", 570},  {R"("24:00")", 1440}, {R"("24:30")", NAN},
      {R"("10:60")", NAN}, {R"("10.5:00")", 630}, {R"(" 10 : 15 ")", 615}, {R"("1030")", NAN},
      {R"("-1:00")", NAN}, {R"("x:00")", NAN},  {"600", NAN},         {R"("10:00:00")", NAN}};
  for (const auto& [json, minutes] : cases) {
    const JsonValue v = reader_json_of(json);
    const double got = read_time_of_day(&v, 1);
    if (std::isnan(minutes)) EXPECT_TRUE(std::isnan(got)) << json;
    else EXPECT_EQ(got, minutes) << json;
  }
  EXPECT_EQ(read_time_of_day(nullptr, 240), 240);
}

TEST(SpecLayout, LayoutWeights) {
  const JsonValue v = reader_json_of(R"([0, 1, 5, 12, 13, 40, 2.0, 2.5, -1, "3", null, [2]])");
  EXPECT_EQ(layout_weights(v.get_array()),
            (std::vector<std::uint16_t>{1, 1, 5, 12, 12, 12, 1, 1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace kova::playground
