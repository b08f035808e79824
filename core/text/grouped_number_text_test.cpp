#include <gtest/gtest.h>

#include <cmath>

#include "core/text/grouped_number_text.h"

namespace kova {
namespace {

TEST(GroupedNumberText, DecimalsGroupedAndUsdCompact) {
  struct Case {
    double x;
    unsigned d;
    const char* want;
  } cases[] = {{-0.004, 2, "0.00"},          {-0.006, 2, "-0.01"},  {-1234.5, 0, "-1,234"},
               {123456.789, 2, "123,456.79"}, {12, 3, "12.000"},     {0.125, 2, "0.12"},
               {999, 0, "999"},               {1000, 0, "1,000"},    {-1e6, 1, "-1,000,000.0"},
               {NAN, 2, "NaN"},               {-INFINITY, 2, "inf"}, {-0.0, 2, "0.00"}};
  for (const Case& c : cases) EXPECT_EQ(format_decimals_grouped(c.x, c.d), c.want) << c.x;
  const std::pair<std::optional<double>, const char*> usd[] = {
      {999, "$999"},          {1000, "$1.0K"},    {-1'500'000, "$-1.5M"}, {2.5e9, "$2.50B"},
      {std::nullopt, "—"}, {INFINITY, "—"}, {500, "$500"}};
  for (const auto& [x, want] : usd) EXPECT_EQ(format_usd_compact(x), want);
}

}  // namespace
}  // namespace kova
