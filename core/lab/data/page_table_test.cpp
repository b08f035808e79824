#include "core/lab/data/page_table.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/time/date_text.h"

namespace kova::lab {
namespace {

boost::json::value parse(std::string_view text) { return *json::parse_strict(text); }

TEST(LabPageTable, ReadsColumnsAndArrayRowsOnly) {
  PageTable t = read_page_table(parse(R"({"columns":["ts",5],"rows":[[1,2],[3],"x"]})"));
  EXPECT_EQ(t.columns, (std::vector<std::string>{"ts", ""}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[1].size(), 1u);
  for (const char* text : {"[]", "null", R"({"columns":3,"rows":{}})"}) {
    PageTable e = read_page_table(parse(text));
    EXPECT_TRUE(e.columns.empty() && e.rows.empty()) << text;
  }
}

TEST(LabPageTable, ChunkRecordKeysInByteOrder) {
  HistoryChunk c;
  c.table = read_page_table(parse(R"({"rows":[[1,"a",null]],"columns":["ts","b","c"]})"));
  c.pulled_ms = 1'700'000'000'000;
  c.partial = true;
  EXPECT_EQ(history_chunk_json(c),
            R"({"columns":["ts","b","c"],"partial":true,"pulled_ms":1700000000000,"rows":[[1,"a",null]]})");
}

TEST(LabPageTable, CivilDayNumbers) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(2024, 2, 29), 19782);
  EXPECT_EQ(days_from_civil(2024, 2, 31), 19784);
}

TEST(LabPageTable, DateTexts) {
  const std::pair<const char*, std::optional<int64_t>> ymd[] = {
      {"2024-01-05", 19727},         {"2024-01-05T10:00", 19727}, {"2024-1-05", std::nullopt},
      {"2024-01-5", std::nullopt},   {"2024-13-01", std::nullopt}, {"2025-02-30", days_from_civil(2025, 3, 2)},
      {"+024-01-05", days_from_civil(24, 1, 5)}, {"2024-+1-05", 19727},  // "+1" reads as a month, as the reader always did
      {"2024/01/05", std::nullopt},  {"2024-00-05", std::nullopt}, {"2024-01-32", std::nullopt},
      {"2024-01-05\x80", std::nullopt}, {"", std::nullopt}};
  for (auto& [text, want] : ymd) EXPECT_EQ(parse_ymd_date(text), want) << text;

  const std::pair<const char*, std::optional<int64_t>> ms[] = {
      {"2024-01-05", 1'704'412'800'000},
      {"2024-01-05T14:30", 1'704'465'000'000},
      {"2024-01-05 14:30:15", 1'704'465'015'000},
      {"2024-01-05T14:30:15.250Z", 1'704'465'015'000},
      {"2024-01-05T14", 1'704'412'800'000},
      {"2024-01-05X14:30", 1'704'412'800'000},
      {"2024-01-05T99:30", 1'704'412'800'000 + 99 * 3'600'000LL + 30 * 60'000LL},  // hours not range-checked
      {"2024-01-05Tab:30", std::nullopt},
      {"2024-01-05T14:30:xx", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024/01/05", std::nullopt}};
  for (auto& [text, want] : ms) EXPECT_EQ(parse_date_ms(text), want) << text;
}

TEST(LabPageTable, DatasetCoverage) {
  const boost::json::value cat = parse(
      R"({"datasets":{"bars":{"coverage":{"SPY":{"first":"2023-01-03","last":"2026-12-15","sessions":990},
          "QQQ":5}}}})");
  EXPECT_EQ(json::write(dataset_coverage(&cat, "bars", "SPY")),
            R"({"from":"2023-01-03","gaps":null,"sessions":990,"to":"2026-12-15"})");
  EXPECT_TRUE(dataset_coverage(&cat, "bars", "QQQ").is_null());
  EXPECT_TRUE(dataset_coverage(&cat, "flow", "SPY").is_null());
  EXPECT_TRUE(dataset_coverage(nullptr, "bars", "SPY").is_null());
}

}  // namespace
}  // namespace kova::lab
