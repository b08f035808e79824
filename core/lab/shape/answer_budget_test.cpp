#include "core/lab/shape/answer_budget.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/json/json.h"

namespace kova::lab {
namespace {

namespace bj = boost::json;

bj::array numbers(std::size_t n, double start = 0.5) {
  bj::array a;
  for (std::size_t i = 0; i < n; ++i) a.push_back(start + double(i));
  return a;
}

// An object answer holding `n` numbers in lists of at most 60.
bj::object answer_of(std::size_t n) {
  bj::object o;
  for (std::size_t i = 0; n > 0; ++i) {
    const std::size_t k = std::min<std::size_t>(n, 60);
    o[fmt::format("l{:03}", i)] = numbers(k);
    n -= k;
  }
  return o;
}

std::string shaped_text(const bj::value& v, ShapeTally& t) { return json::write(shape_answer_numbers(v, 0, t)); }

TEST(LabBudget, OneAnswerCapAndDailyCap) {
  Budget b;
  b.day = 20000;
  auto ok = charge_answer_numbers(answer_of(400), b, 7, 20000);
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(ok->numbers, 400u);
  EXPECT_EQ(b.numbers, 400u);
  auto refused = charge_answer_numbers(answer_of(401), b, 7, 20000);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "This answer would hold 401 numbers; at most 400 leave the terminal in one answer. Ask for statistics (a "
            "fit, a test, a summary), not data: series are drawn in the member's Zoruv Ire notebook.");
  EXPECT_EQ(b.refused, 1u);

  b.numbers = 19'900;
  const uint64_t seq = b.seq;
  refused = charge_answer_numbers(answer_of(101), b, 7, 20000);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "Today's Zoruv Ire answer budget (20000 numbers) is used; it resets at 00:00 New York. Every result the "
            "member already has stays in their Zoruv Ire notebook.");
  EXPECT_EQ(b.numbers, 19'900u);
  EXPECT_EQ(b.seq, seq);
  ok = charge_answer_numbers(answer_of(100), b, 7, 20000);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(b.numbers, 20'000u);
  EXPECT_EQ(ok->value.at("budget").at("numbers_used_today").as_uint64(), 20'000u);
}

TEST(LabBudget, NewDayTurnsOverEvenWhenRefused) {
  Budget b{20000, 19'999, 12, 3, {{"k", 2}}, 41};
  auto r = charge_answer_numbers(answer_of(401), b, 7, 20001);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(b.day, 20001);
  EXPECT_EQ(b.numbers, 0u);
  EXPECT_EQ(b.calls, 0u);
  EXPECT_EQ(b.refused, 1u);
  EXPECT_TRUE(b.narrow.empty());
  EXPECT_EQ(b.seq, 41u);
}

TEST(LabBudget, AddedKeysAndIds) {
  Budget b;
  b.calls = 3;
  auto a = charge_answer_numbers(bj::object{{"x", 0.30000000000000004}, {"n", 12345678}, {"s", std::string(401, 'a')}},
                                 b, 7, 0);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->result_id.size(), 16u);
  EXPECT_EQ(a->result_id.rfind("lab-", 0), 0u);
  EXPECT_EQ(json::write(a->value.at("budget")), R"({"calls_today":3,"numbers_per_day":20000,"numbers_used_today":2})");
  EXPECT_EQ(json::write(a->value.at("x")), "0.3");
  EXPECT_EQ(json::write(a->value.at("n")), "12345678");
  EXPECT_EQ(json::write(a->value.at("shaping")), R"(["a text of 401 characters was cut to 400"])");
  EXPECT_EQ(a->bytes, json::write(a->value).size());
  // Each answer gets its own id; the same member, day and sequence give the same.
  auto second = charge_answer_numbers(bj::object{}, b, 7, 0);
  EXPECT_NE(second->result_id, a->result_id);
  EXPECT_FALSE(second->value.as_object().contains("shaping"));
  Budget again;
  EXPECT_EQ(charge_answer_numbers(bj::object{}, again, 7, 0)->result_id, a->result_id);
  // A bare number or list gets no keys but is charged.
  auto bare = charge_answer_numbers(numbers(5), b, 7, 0);
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->value.is_array());
  EXPECT_EQ(b.numbers, 7u);
}

TEST(LabBudget, SizeCapRefusesAfterTheSequenceMoves) {
  Budget b;
  bj::object big;
  for (int i = 0; i < 60; ++i) big[fmt::format("k{:02}", i)] = bj::array{std::string(399, 'x'), 1.5, 2.5, 3.5, 4.5, 5.5};
  auto r = charge_answer_numbers(big, b, 7, 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().rfind("This answer is ", 0), 0u);
  EXPECT_NE(r.error().find(" bytes after shaping; at most 24576. Ask for less at once."), std::string::npos);
  EXPECT_EQ(b.seq, 1u);
  EXPECT_EQ(b.numbers, 0u);
  EXPECT_EQ(b.refused, 1u);
}

TEST(LabShape, ListsTextsDepthAndObjects) {
  ShapeTally t;
  EXPECT_EQ(shaped_text(numbers(61, 1.0), t), R"({"max":61.0,"mean":31.0,"min":1.0,"n":61,"p50":31.0,"summarised":true})");
  EXPECT_EQ(t.numbers, 5u);
  EXPECT_EQ(t.notes, (std::vector<std::string>{
                         "a list of 61 numbers was summarised: series reach you as figures the terminal draws"}));

  bj::array mixed = numbers(55);
  for (int i = 0; i < 6; ++i) mixed.push_back("x");
  t = {};
  EXPECT_EQ(shape_answer_numbers(mixed, 0, t).as_object().at("n").to_number<int64_t>(), 55);  // 550 ≥ 549
  mixed = numbers(54);
  for (int i = 0; i < 7; ++i) mixed.push_back("x");
  t = {};
  EXPECT_EQ(shape_answer_numbers(mixed, 0, t).as_array().size(), 60u);  // 540 < 549
  EXPECT_EQ(t.notes, (std::vector<std::string>{"a list of 61 items was cut to 60"}));
  EXPECT_EQ(t.numbers, 54u);

  t = {};
  EXPECT_EQ(shape_answer_numbers(numbers(60), 0, t).as_array().size(), 60u);
  EXPECT_EQ(t.numbers, 60u);
  EXPECT_TRUE(t.notes.empty());

  t = {};
  const std::string arabic(400 * 2, '\0');
  std::string ar;
  for (int i = 0; i < 400; ++i) ar += "\xd8\xa8";  // 400 two-byte characters
  EXPECT_EQ(shape_answer_numbers(bj::value(ar), 0, t).as_string(), ar);
  EXPECT_TRUE(t.notes.empty());
  EXPECT_EQ(shape_answer_numbers(bj::value(ar + "x"), 0, t).as_string(), ar);
  EXPECT_EQ(t.notes, (std::vector<std::string>{"a text of 401 characters was cut to 400"}));

  t = {};
  bj::value deep = 1;
  for (int i = 0; i < 8; ++i) deep = bj::array{deep};
  EXPECT_EQ(shaped_text(deep, t), "[[[[[[[[null]]]]]]]]");
  EXPECT_EQ(t.notes, (std::vector<std::string>{"nesting cut"}));
  EXPECT_EQ(t.numbers, 0u);

  t = {};
  bj::object wide;
  for (int i = 0; i < 90; ++i) wide[fmt::format("k{:02}", i)] = i;
  const std::string long_a = std::string(48, 'a') + "1", long_b = std::string(48, 'a') + "2";
  wide[long_a] = "first";
  wide[long_b] = "second";
  const bj::object out = shape_answer_numbers(wide, 0, t).as_object();
  EXPECT_EQ(out.size(), 79u);  // 80 entries in key order, two of them one key after the cut
  EXPECT_EQ(out.at(std::string(48, 'a')).as_string(), "second");
  EXPECT_TRUE(out.contains("k77") && !out.contains("k78"));
  EXPECT_TRUE(t.notes.empty());
}

TEST(LabShape, Tables) {
  const auto table = [](const char* text) { return *json::parse_strict(text); };
  ShapeTally t;
  bj::array rows;
  for (int i = 0; i < 30; ++i) rows.push_back(bj::array{"row", 0.123456789, 25});
  bj::object full{{"table", true}, {"columns", bj::array{"name", "beta", "n"}}, {"rows", rows}, {"extra", 1}};
  bj::value out = shape_answer_numbers(full, 0, t);
  EXPECT_EQ(out.as_object().size(), 2u);
  EXPECT_EQ(out.at("rows").as_array().size(), 20u);
  EXPECT_EQ(json::write(out.at("rows").at(0)), R"(["row",0.123457,25])");
  EXPECT_EQ(t.numbers, 40u);
  EXPECT_EQ(t.notes, (std::vector<std::string>{"a table of 30 rows was cut to 20"}));

  t = {};
  out = shape_answer_numbers(table(R"({"table":true,"columns":["a","b"],"rows":[[1.5,"t"],[2,true]]})"), 0, t);
  EXPECT_EQ(json::write(out), R"({"columns":["a","b"],"rows":[[null,"t"],[null,true]]})");
  EXPECT_EQ(t.numbers, 0u);
  EXPECT_EQ(t.notes, (std::vector<std::string>{"2 row(s) rest on fewer than 20 observations: their values are shown "
                                               "to the member in the notebook only"}));

  t = {};
  out = shape_answer_numbers(
      table(R"({"table":true,"n_column":"obs","columns":["x","obs",3],"rows":[[1.5,19],[2.5,25.0],[3.5,20],"bad"]})"), 0, t);
  EXPECT_EQ(json::write(out), R"({"columns":["x","obs",""],"rows":[[null,19],[null,25.0],[3.5,20],[]]})");
  EXPECT_EQ(t.numbers, 4u);
  EXPECT_EQ(t.notes.size(), 1u);
  EXPECT_EQ(t.notes[0].rfind("3 row(s)", 0), 0u);

  t = {};
  bj::array cols, row;
  for (int i = 0; i < 14; ++i) {
    cols.push_back(i == 0 ? "n" : "c");
    row.push_back(i == 0 ? bj::value(30) : bj::value(std::string(70, 'y')));
  }
  out = shape_answer_numbers(bj::object{{"table", true}, {"columns", cols}, {"rows", bj::array{row}}}, 0, t);
  EXPECT_EQ(out.at("columns").as_array().size(), 12u);
  EXPECT_EQ(out.at("rows").at(0).as_array().size(), 12u);
  EXPECT_EQ(out.at("rows").at(0).at(1).as_string().size(), 60u);
  EXPECT_EQ(t.notes, (std::vector<std::string>{"a table of 14 columns was cut to 12"}));
}

}  // namespace
}  // namespace kova::lab
