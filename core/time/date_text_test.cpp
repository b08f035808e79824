#include "core/time/date_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kova {
namespace {

using Opt = std::optional<int64_t>;

TEST(DaysFromCivil, IsLinearInTheDay) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(2026, 3, 9), 20'521);
  EXPECT_EQ(days_from_civil(2026, 2, 30), days_from_civil(2026, 3, 2));
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1) - days_from_civil(2000, 2, 28), 2);
}

TEST(ParseDateEpochDay, Table) {
  struct Case {
    std::string text;
    Opt day;
  } cases[] = {
      {"2026-03-09", 20'521},
      {"20260309", 20'521},
      {"1970-01-01", 0},
      {"1969-12-31", std::nullopt},
      {"19691231", std::nullopt},
      {"2026-02-30", 20'514},
      {"2026-13-01", std::nullopt},
      {"2026-01-00", std::nullopt},
      {"2026-01-32", std::nullopt},
      {"2026/03/09", 20'521},
      {"2026-03-09T12:00:00Z", 20'521},
      {"2026-3-9", std::nullopt},
      {"", std::nullopt},
      {"2026-03-0", std::nullopt},
      {"2026.03.09", 20'521},
      // The fixed shape is never read loosely: its month is out of range.
      {"20261309", std::nullopt},
      // Characters, not bytes: "é" takes two bytes and counts once.
      {"é20260309", 20'521},
      {"ééééé20260309", std::nullopt},
      {"202603091", std::nullopt},  // nine digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_date_epoch_day(c.text), c.day);
  }
}

TEST(ParseIsoUtc, Table) {
  constexpr int64_t base = 1'773'059'696'000'000;  // 2026-03-09 12:34:56 UTC in µs
  struct Case {
    std::string text;
    Opt micros;
  } cases[] = {
      {"2026-03-09T12:34:56Z", base},
      {"2026-03-09 12:34:56+00:00", base},
      {"2026-03-09T12:34:56.123456Z", base + 123'456},
      {"2026-03-09T12:34:56.5Z", base + 500'000},
      {"2026-03-09T12:34:56.1234567Z", base + 123'456},
      {"2026-03-09T12:34:56.12x9Z", base + 120'000},
      {"2026-03-09T12:34:56abcZ", base},
      {"2026-03-09T24:00:00Z", std::nullopt},
      {"2026-03-09T12:60:00Z", std::nullopt},
      {"2026-03-09T12:34:60Z", base + 4'000'000},  // 12:35:00
      {"2026-03-09T12:34:61Z", std::nullopt},
      {"2026-03-09T12:34:56", std::nullopt},
      {"2026-03-09T12:34:56+01:00", std::nullopt},
      {"2026-03-09X12:34:56Z", std::nullopt},
      {"1969-12-31T23:59:59Z", std::nullopt},
      {"2026-13-09T12:34:56Z", std::nullopt},
      {"2026-03-09T12:34:5Z", std::nullopt},  // too short
      {"2026-03-09T12:34:56.000001Zé", std::nullopt},
      {"2026-03-09T12:34:56é+00:00", std::nullopt},  // ASCII only
      // Signed fields go through the loose reader: "+1" is an hour of 1, but
      // a negative field is refused rather than moving the time a day back.
      {"2026-03-09T+1:34:56Z", base - 11 * 3'600'000'000LL},
      {"2026-03-09T-1:34:56Z", std::nullopt},
      {"2026-03-09T1a:34:56Z", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_iso_utc_ms(c.text), c.micros);
  }
}

TEST(ParseTimeText, Table) {
  struct Case {
    std::string text;
    Opt ms;
  } cases[] = {
      {"2026-03-09T12:34:56", 1'773'059'696'000},
      {"2026-03-09 12:34:56", std::nullopt},
      {"2026-03-09", 1'773'014'400'000},
      {" 2026-03-09 ", 1'773'014'400'000},
      {"\u00a02026-03-09\t", 1'773'014'400'000},
      {"20260309", std::nullopt},
      {"2026-03-09T12:34:56.999Z", 1'773'059'696'999},
      {"2026-03-09 12:34:56Z", 1'773'059'696'000},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_time_text_ms(c.text), c.ms);
  }
}

TEST(NyMidnight, FollowsTheClockChanges) {
  EXPECT_EQ(ny_midnight_ms_of_date("2026-03-08"), 1'772'946'000'000);
  EXPECT_EQ(ny_midnight_ms_of_date("2026-03-09"), 1'773'028'800'000);
  EXPECT_EQ(ny_midnight_ms_of_date("2026-11-01"),
            (days_from_civil(2026, 11, 1) * 86'400 + 14'400) * 1000);
  EXPECT_EQ(ny_midnight_ms_of_date("2026-11-02"),
            (days_from_civil(2026, 11, 2) * 86'400 + 18'000) * 1000);
  EXPECT_EQ(ny_midnight_ms_of_date("not a day"), std::nullopt);
}

TEST(ParseFieldInt, Table) {
  struct Case {
    std::string text;
    size_t start, end;
    Opt value;
  } cases[] = {
      {"ab123cd", 2, 5, 123},
      {"-42", 0, 3, -42},
      {"+7", 0, 2, 7},
      {"-", 0, 1, std::nullopt},
      {"12", 1, 1, std::nullopt},
      {"12", 0, 3, std::nullopt},
      {"1 2", 0, 3, std::nullopt},
      {"9223372036854775807", 0, 19, INT64_MAX},
      {"-9223372036854775808", 0, 20, INT64_MIN},
      {"9223372036854775808", 0, 19, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_field_int(c.text, c.start, c.end), c.value);
  }
}

}  // namespace
}  // namespace kova
