#include "native/src/charts/gex_marks.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "native/src/charts/answer_lists.h"

namespace kova::charts {
namespace {

boost::json::value marks_doc(std::string_view text) { return *json::parse_strict(text); }

TEST(GexMarks, MarkTimeReadsNumbersTextsAndZones) {
  const int64_t noon = 1'736'942'400'000;  // 2025-01-15T12:00:00Z
  struct Case {
    const char* json;
    std::optional<int64_t> ms;
  } cases[] = {
      {"1736942400", noon},
      {"\"1736942400\"", noon},
      {"1736942400000", noon},
      {"999999999999", 999'999'999'999'000},
      {"\" 2025-01-15T12:00:00Z \"", noon},
      {"\"2025-01-15T12:00:00+00:00\"", noon},
      {"\"2025-01-15 12:00\"", noon},
      {"\"20250115T12:00:00\"", noon},
      {"\"2025-01-15T07:00:00-05:00\"", noon},
      {"\"2025-01-15T17:30:00+0530\"", noon},
      {"\"2025-01-15T17:00:00+053\"", noon},   // three digits: hours only
      {"\"2025-01-15T12:00:00+5\"", noon},     // one digit: no hours, no offset
      {"\"2025-01-15T12:00:15.5Z\"", noon + 15'500},
      {"\"2025-01-15\"", std::nullopt},
      {"\"2025-01-15T1200\"", std::nullopt},
      {"\"1969-12-31T12:00:00Z\"", std::nullopt},
      {"\"2025-01-15T12:00:00+ab\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const boost::json::value v = marks_doc(c.json);
    EXPECT_EQ(mark_time_ms(&v), c.ms);
  }
  EXPECT_EQ(mark_time_ms(nullptr), std::nullopt);
}

TEST(GexMarks, LevelMarksLabelInNewYorkTime) {
  const boost::json::value doc = marks_doc(R"([
    {"t":"2025-01-15T14:35:00Z","level":"gf","from":5800.4,"to":5825.6},
    {"t":"bad","level":"cw"},
    7,
    {"t":"2025-07-15T13:31:00Z","level":"GAMMA_FLIP"},
    {"t":"2025-01-16T04:59:30Z","level":"max_gamma","from":"1","to":2},
    {"t":1736942400,"level":3}])");
  const auto& items = doc.get_array();
  std::vector<LevelMark> got;
  size_t pos = 0;
  while (auto m = read_level_marks({items.data(), items.size()}, &pos)) got.push_back(*m);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].label, "09:35 GF 5800 \u2192 5826");
  EXPECT_EQ(got[1].label, "09:31 GAMMA_FLIP moved");
  EXPECT_EQ(got[2].label, "23:59 MaxG moved");
  EXPECT_EQ(got[3].label, "07:00  moved");
}

TEST(GexAnswerLists, SeriesPairsTimesWithNumbersOnly) {
  const boost::json::value doc = marks_doc(R"({"t":[1700000000,1700000000000,"2025-01-15T12:00:00Z",true,5],
                                               "price":[1,2,3,4,5],"net_gex":[1,"2",3]})");
  const boost::json::value& series = doc;
  const auto times = json_field_array_copy(doc, "t");
  EXPECT_EQ(series_with_times(&series, times, "price"),
            (std::vector<TimedValue>{{1.7e12, 1}, {1.7e12, 2}, {1736942400000.0, 3}, {5000, 5}}));
  EXPECT_EQ(series_with_times(&series, times, "net_gex"), (std::vector<TimedValue>{{1.7e12, 1}, {1736942400000.0, 3}}));
  EXPECT_TRUE(series_with_times(nullptr, times, "price").empty());
  EXPECT_TRUE(json_field_array_copy(marks_doc("[1,2]"), "t").empty());
  std::vector<int> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  truncate_to_nine(ten);
  EXPECT_EQ(ten.size(), 9u);
}

}  // namespace
}  // namespace kova::charts
