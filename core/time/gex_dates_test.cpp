#include "core/time/gex_dates.h"

#include <gtest/gtest.h>

#include "core/time/date_text.h"

namespace kova {
namespace {

int64_t utc_second(int64_t y, int m, int d) { return days_from_civil(y, m, d) * 86'400; }

TEST(GexNyUtcOffset, SwitchesAtUtcMidnightOfTheRuleDays) {
  const struct {
    int64_t utc_s;
    int64_t offset;
  } cases[] = {
      {utc_second(2025, 3, 9), -14'400},       {utc_second(2025, 3, 9) - 1, -18'000},
      {utc_second(2025, 11, 2), -18'000},      {utc_second(2025, 11, 2) - 1, -14'400},
      {utc_second(2025, 7, 1), -14'400},       {utc_second(2025, 1, 15), -18'000},
      {utc_second(2025, 12, 31), -18'000},     {utc_second(2026, 3, 8), -14'400},
      {utc_second(2026, 3, 7) + 86'399, -18'000}, {utc_second(1969, 6, 1) - 5, -14'400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc_s);
    EXPECT_EQ(gex_ny_utc_offset(c.utc_s), c.offset);
  }
}

TEST(GexDates, ChainDateForms) {
  const std::optional<int64_t> day = 20168;  // 2025-03-21
  const struct {
    const char* text;
    std::optional<int64_t> day;
  } cases[] = {
      {"2025-03-21", day},
      {"  2025-03-21T00:00:00Z ", day},
      {"3/21/2025", day},
      {"3/21/25", day},
      {" 03/21/25/ignored ", day},
      {"3/21", std::nullopt},
      {"3/x/25", std::nullopt},
      {"", std::nullopt},
      {"2025-02-31", days_from_civil(2025, 3, 3)},
      {"2025-3-21", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_chain_date(c.text), c.day);
  }
}

TEST(GexDates, IsoDayNumberReadsByPosition) {
  EXPECT_EQ(parse_iso_day_number("2025-03-21"), 20168);
  EXPECT_EQ(parse_iso_day_number("2025/03/21 and more"), 20168);
  EXPECT_EQ(parse_iso_day_number("1969-12-31"), -1);
  EXPECT_EQ(parse_iso_day_number("2025-13-01"), days_from_civil(2026, 1, 1));  // months carry too
  EXPECT_EQ(parse_iso_day_number("2025-03-2"), std::nullopt);
  EXPECT_EQ(parse_iso_day_number("2025-0a-21"), std::nullopt);
}

}  // namespace
}  // namespace kova
