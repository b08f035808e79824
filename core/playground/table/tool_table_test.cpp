#include <gtest/gtest.h>

#include <cmath>

#include "core/json/json.h"
#include "core/playground/table/json_rows.h"
#include "core/playground/table/tool_table.h"
#include "core/time/date_text.h"

namespace kova::playground {
namespace {

namespace bj = boost::json;

bj::array json_array(std::string_view text) { return json::parse_strict(text)->as_array(); }

ToolTable table_of(std::initializer_list<std::pair<const char*, std::vector<double>>> cols) {
  ToolTable t;
  for (const auto& [name, v] : cols) EXPECT_TRUE(table_set_column(t, name, v));
  return t;
}

TEST(PlaygroundToolTable, SetColumnChecksLengthAndCountAndKeepsPositions) {
  ToolTable t = table_of({{"a", {1, 2, 3, 4, 5}}});
  auto r = table_set_column(t, "x", std::vector<double>{1, 2, 3});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "column \"x\" has 3 rows, the table has 5");
  EXPECT_EQ(t.names, std::vector<std::string>{"a"});
  // Replacing needs the same length too, and keeps the position.
  EXPECT_FALSE(table_set_column(t, "a", std::vector<double>{1}));
  ASSERT_TRUE(table_set_column(t, "b", std::vector<double>(5, 0.0)));
  ASSERT_TRUE(table_set_column(t, "a", std::vector<std::string>(5, "z")));
  EXPECT_EQ(t.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(t.columns[0].is_numbers());

  ToolTable full;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(table_set_column(full, "c" + std::to_string(i), std::vector<double>{1}));
  auto over = table_set_column(full, "c40", std::vector<double>{1});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, "a table holds at most 40 columns");
  EXPECT_TRUE(table_set_column(full, "c39", std::vector<double>{2}));

  // A table with a row count but no columns takes the new column's length.
  ToolTable counted;
  counted.rows = 7;
  ASSERT_TRUE(table_set_column(counted, "x", std::vector<double>{1, 2}));
  EXPECT_EQ(counted.rows, 2u);
}

TEST(PlaygroundToolTable, TakeRowsAndStableSort) {
  ToolTable t = table_of({{"a", {10, 20, 30}}});
  ASSERT_TRUE(table_set_column(t, "s", std::vector<std::string>{"x", "y", "z"}));
  ToolTable taken = table_take_rows(t, {2, 0, 0, 9});
  EXPECT_EQ(taken.rows, 4u);
  EXPECT_EQ(taken.columns[0].numbers()[0], 30);
  EXPECT_TRUE(std::isnan(taken.columns[0].numbers()[3]));
  EXPECT_EQ(taken.columns[1].texts(), (std::vector<std::string>{"z", "x", "x", ""}));

  ToolTable s = table_of({{"v", {3, NAN, 1, 3}}, {"id", {0, 1, 2, 3}}});
  auto up = sort_table_rows(s, "v", SortOrder::ascending);
  auto down = sort_table_rows(s, "v", SortOrder::descending);
  ASSERT_TRUE(up && down);
  EXPECT_EQ(up->columns[1].numbers(), (std::vector<double>{2, 0, 3, 1}));
  EXPECT_EQ(down->columns[1].numbers(), (std::vector<double>{0, 3, 2, 1}));
  EXPECT_FALSE(sort_table_rows(s, "nope", SortOrder::ascending));
  ToolTable z = table_of({{"v", {0.0, -0.0}}, {"id", {0, 1}}});
  EXPECT_EQ(sort_table_rows(z, "v", SortOrder::ascending)->columns[1].numbers(), (std::vector<double>{1, 0}));
}

TEST(PlaygroundToolTable, ObjectRowsFlattenToThreeLevelsAndChooseKinds) {
  ToolTable t = json_object_rows_to_table(json_array(
      R"([{"a": 1, "b": {"c": "x", "d": {"e": 2, "f": {"g": 3}}}, "l": [1, 2]},
          {"a": null, "k": "s"}, {"k": 2.5}, {"k": true}, 5])"));
  EXPECT_EQ(t.names, (std::vector<std::string>{"a", "b_c", "b_d_e", "k"}));
  EXPECT_EQ(t.rows, 5u);
  const auto& k = find_column(t, "k")->texts();
  EXPECT_EQ(k, (std::vector<std::string>{"", "s", "2.5", "", ""}));

  bj::array rows = json_array(R"([{"x": true}, {"x": "no"}, {"x": 0}, {"x": 3}])");
  rows[2].as_object()["x"] = INFINITY;
  ToolTable n = json_object_rows_to_table(rows);
  ASSERT_TRUE(n.columns[0].is_numbers());
  EXPECT_EQ(n.columns[0].numbers()[0], 1);
  EXPECT_TRUE(std::isnan(n.columns[0].numbers()[1]));
  EXPECT_TRUE(std::isnan(n.columns[0].numbers()[2]));
  EXPECT_EQ(n.columns[0].numbers()[3], 3);
}

TEST(PlaygroundToolTable, ReadersCapRowsAndColumns) {
  bj::array rows;
  for (int i = 0; i < 20'001; ++i) rows.push_back(bj::object{{"v", i}});
  EXPECT_EQ(json_object_rows_to_table(rows).rows, 20'000u);
  bj::object wide;
  for (int i = 0; i < 41; ++i) wide["n" + std::to_string(100 + i)] = i;
  EXPECT_EQ(json_object_rows_to_table(bj::array{wide}).names.size(), 40u);
}

TEST(PlaygroundToolTable, HeaderRowsPairByPositionAndLaterRepeatWins) {
  ToolTable t = json_rows_to_table(json_array(R"(["t", "close", "t", 5])"),
                                   json_array(R"([[1, 2, 3], "skip", [4, {"bid": 1}]])"));
  EXPECT_EQ(t.names, (std::vector<std::string>{"t", "close", "close_bid"}));
  EXPECT_EQ(t.rows, 2u);
  EXPECT_EQ(t.columns[0].numbers()[0], 3);
  EXPECT_EQ(t.columns[0].numbers()[1], 4);  // the later "t" has no value in this row
  EXPECT_EQ(t.columns[1].numbers()[0], 2);
  EXPECT_EQ(t.columns[2].numbers()[1], 1);
}

TEST(PlaygroundToolTable, TimeStampColumnBecomesFirstTimeColumn) {
  ToolTable none;
  ASSERT_TRUE(table_set_column(none, "v", std::vector<double>{1, 2}));
  ASSERT_TRUE(table_set_column(none, "ts", std::vector<std::string>{"junk", "later"}));
  ToolTable before = none;
  parse_ts_column(none);
  EXPECT_EQ(none.names, before.names);

  ToolTable one = before;
  one.columns[1].texts()[1] = "2026-11-27T15:30:00Z";
  parse_ts_column(one);
  EXPECT_EQ(one.names, (std::vector<std::string>{"t", "v", "ts"}));
  EXPECT_TRUE(std::isnan(one.columns[0].numbers()[0]));
  EXPECT_EQ(one.columns[0].numbers()[1], static_cast<double>(*parse_time_text_ms("2026-11-27T15:30:00Z")));
}

TEST(PlaygroundToolTable, DayLabels) {
  EXPECT_EQ(day_label_pair(0), (std::pair<std::string, std::string>{"Thu 1 Jan", "الخميس 1 يناير"}));
  EXPECT_EQ(day_label_pair(-1).first, "Wed 31 Dec");
  EXPECT_EQ(day_label_pair(*parse_date_epoch_day("2026-01-01")).first, "Thu 1 Jan");
  EXPECT_EQ(day_label_pair(*parse_date_epoch_day("2026-03-02")).first, "Mon 2 Mar");
}

}  // namespace
}  // namespace kova::playground
