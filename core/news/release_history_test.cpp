#include "core/news/release_history.h"

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/news/news_dates.h"

namespace kova::news {
namespace {

boost::json::value history_doc(std::string_view text) { return *json::parse_strict(text); }

TEST(ReleaseHistory, OrderDroppedPointsAndNumbers) {
  const ReleaseHistory h = read_release_history(history_doc(R"({
      "title":"  CPI y/y \u202E ", "currency":" usd ", "impact":"High",
      "points":[
        {"date":"2025-02-12T13:30:00Z","actual":" 3.0% ","actualN":3.0,"forecastN":2.9,"previousN":2.9},
        {"date":"not a date","actualN":9},
        {"date":"2025-01-15T13:30:00Z","actual":"2.9%","actualN":"2.9","forecast":"2.9%","forecastN":2.9,
         "previous":"2.7%","previousN":-2,"revised":"2.8%"},
        {"date":"2025-01-15T13:30:00Z","actual":"x","actualN":18446744073709551615},
        17, null,
        {"actualN":1}]})"));
  EXPECT_EQ(h.title, "CPI y/y");
  EXPECT_EQ(h.currency, "USD");
  EXPECT_EQ(h.impact, "High") << "kept as published";
  ASSERT_EQ(h.points.size(), 3u) << "points without a readable date are dropped";
  EXPECT_EQ(h.points[0].date, *parse_date_time_secs("2025-01-15T13:30:00Z")) << "oldest first";
  EXPECT_EQ(h.points[0].actual, "2.9%");
  EXPECT_FALSE(h.points[0].actual_value) << "a string number is not read";
  EXPECT_EQ(h.points[0].previous_value, -2.0);
  EXPECT_EQ(h.points[0].revised, "2.8%");
  EXPECT_EQ(h.points[1].actual, "x") << "equal dates keep answer order";
  EXPECT_EQ(h.points[1].actual_value, 18446744073709551615.0);
  EXPECT_EQ(h.points[2].actual, "3.0%");
  EXPECT_EQ(h.points[2].actual_value, 3.0);

  for (std::string_view odd : {"[]", "7", R"({"points":{}})", R"({"title":5,"points":[1,[2]]})"}) {
    const ReleaseHistory e = read_release_history(history_doc(odd));
    EXPECT_TRUE(e.points.empty()) << odd;
  }
  EXPECT_EQ(read_release_history(history_doc(R"({"title":5})")).title, "5");
}

TEST(ReleaseHistory, ResultVerdict) {
  struct Case {
    std::optional<double> actual, forecast, previous;
    bool higher_better;
    std::optional<int> want;
  };
  const Case cases[] = {
      {3.1, 3.0, std::nullopt, true, 1},
      {3.1, 3.0, std::nullopt, false, -1},
      {210, 220, std::nullopt, false, 1},
      {230, 220, std::nullopt, false, -1},
      {210, 220, std::nullopt, true, -1},
      {3.0 + 2e-9, 3.0, std::nullopt, true, 0},
      {0.0, 0.0, std::nullopt, false, 0},
      {1e-13, 0.0, std::nullopt, true, 0},
      {2.0, std::nullopt, 1.0, true, 1},
      {2.0, std::nullopt, std::nullopt, true, std::nullopt},
      {std::nullopt, 1.0, 1.0, true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(result_verdict(c.actual, c.forecast, c.previous, c.higher_better), c.want)
        << c.actual.value_or(-1) << " vs " << c.forecast.value_or(-1);
}

}  // namespace
}  // namespace kova::news
