#include "core/time/market_calendar.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/time/date_text.h"

namespace kova {
namespace {

int64_t day_of(int y, int m, int d) { return days_from_civil(y, m, d); }

int64_t utc_s(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return day_of(y, mo, d) * 86'400 + h * 3'600 + mi * 60 + s;
}

// A New York wall-clock time, with the offset the test expects in force.
constexpr int kEdt = -4;
constexpr int kEst = -5;
int64_t ny_ms(int y, int mo, int d, int h, int mi, int s, int offset_hours) {
  return (utc_s(y, mo, d, h, mi, s) - offset_hours * 3'600) * 1000;
}

TEST(NyUtcOffset, DaylightSavingEdges) {
  struct Case {
    int64_t s;
    int64_t offset;
  } cases[] = {
      {utc_s(2026, 3, 8, 6, 59, 59), -18'000},
      {utc_s(2026, 3, 8, 7, 0, 0), -14'400},
      {utc_s(2026, 11, 1, 5, 59, 59), -14'400},
      {utc_s(2026, 11, 1, 6, 0, 0), -18'000},
      {utc_s(2027, 3, 14, 6, 59, 59), -18'000},
      {utc_s(2027, 3, 14, 7, 0, 0), -14'400},
      {utc_s(2027, 11, 7, 5, 59, 59), -14'400},
      {utc_s(2027, 11, 7, 6, 0, 0), -18'000},
      {utc_s(1970, 7, 1), -14'400},
      {utc_s(1970, 1, 1), -18'000},
      {utc_s(1969, 7, 4, 12), -14'400},
      {utc_s(2026, 1, 1), -18'000},
      {utc_s(2026, 12, 31, 23, 59, 59), -18'000},
      {utc_s(2400, 3, 12, 7), -14'400},
      {utc_s(2400, 3, 12, 6, 59, 59), -18'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(ny_utc_offset(c.s), c.offset);
  }
}

TEST(NyUtcOffset, ExtremeInstantsDoNotOverflow) {
  EXPECT_EQ(ny_utc_offset(INT64_MIN), -18'000);  // late January
  EXPECT_EQ(ny_utc_offset(INT64_MAX), -18'000);  // early December
  (void)ny_day_from_ms(INT64_MIN);
  (void)session_state_key(INT64_MIN, Overnight::included);
  (void)market_session_at(INT64_MAX);
  EXPECT_FALSE(us_market_open_or_next(INT64_MAX).open);
  EXPECT_TRUE(us_market_open_or_next(INT64_MIN).next_open_s.has_value());
}

TEST(NyDay, FromMsAndCivilDates) {
  EXPECT_EQ(ny_day_from_ms(utc_s(2026, 3, 9, 3, 59, 59) * 1000 + 999), day_of(2026, 3, 8));
  EXPECT_EQ(ny_day_from_ms(utc_s(2026, 3, 9, 4) * 1000), day_of(2026, 3, 9));
  EXPECT_EQ(ny_day_from_ms(-1), -1);
  EXPECT_EQ(ny_day_from_ms(0), -1);  // 19:00 on 1969-12-31 in New York
  EXPECT_EQ(weekday_of_day(0), 4);
  EXPECT_EQ(weekday_of_day(-1), 3);
  EXPECT_EQ(weekday_of_day(day_of(2026, 3, 8)), 0);

  for (int64_t d : {int64_t{-719'468}, int64_t{-1}, int64_t{0}, int64_t{20'521}, int64_t{2'932'896},
                    int64_t{-1'000'000'000}}) {
    CivilDate c = civil_from_days(d);
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), d);
  }
  EXPECT_EQ(civil_from_days(-1), (CivilDate{1969, 12, 31}));
  EXPECT_EQ(civil_from_days(day_of(2024, 2, 29)), (CivilDate{2024, 2, 29}));
  EXPECT_EQ(day_text(day_of(2026, 3, 9)), "2026-03-09");
  EXPECT_EQ(day_text(day_of(10000, 1, 1)), "10000-01-01");
  EXPECT_EQ(day_text(day_of(-1, 1, 1)), "-001-01-01");
  EXPECT_EQ(day_text(day_of(33, 7, 5)), "0033-07-05");
}

std::vector<std::string> non_trading_weekdays(int year) {
  std::vector<std::string> out;
  for (int64_t d = day_of(year, 1, 1); d < day_of(year + 1, 1, 1); ++d) {
    int wd = weekday_of_day(d);
    if (wd != 0 && wd != 6 && !is_us_trading_day(d)) out.push_back(day_text(d));
  }
  return out;
}

std::vector<std::string> half_days(int year) {
  std::vector<std::string> out;
  for (int64_t d = day_of(year, 1, 1); d < day_of(year + 1, 1, 1); ++d)
    if (is_us_half_day(d)) out.push_back(day_text(d));
  return out;
}

using Days = std::vector<std::string>;

TEST(UsCalendar, RulesGiveThePublishedDaysOf2026And2027) {
  EXPECT_EQ(non_trading_weekdays(2026),
            (Days{"2026-01-01", "2026-01-19", "2026-02-16", "2026-04-03", "2026-05-25",
                  "2026-06-19", "2026-07-03", "2026-09-07", "2026-11-26", "2026-12-25"}));
  EXPECT_EQ(non_trading_weekdays(2027),
            (Days{"2027-01-01", "2027-01-18", "2027-02-15", "2027-03-26", "2027-05-31",
                  "2027-06-18", "2027-07-05", "2027-09-06", "2027-11-25", "2027-12-24"}));
  EXPECT_EQ(half_days(2026), (Days{"2026-11-27", "2026-12-24"}));
  EXPECT_EQ(half_days(2027), (Days{"2027-11-26"}));
}

TEST(UsCalendar, LaterAndEarlierYearsFollowTheRules) {
  // 2028: New Year's Day on a Saturday is not observed (2027-12-31 trades).
  EXPECT_EQ(non_trading_weekdays(2028),
            (Days{"2028-01-17", "2028-02-21", "2028-04-14", "2028-05-29", "2028-06-19",
                  "2028-07-04", "2028-09-04", "2028-11-23", "2028-12-25"}));
  EXPECT_EQ(half_days(2028), (Days{"2028-07-03", "2028-11-24"}));
  EXPECT_TRUE(is_us_trading_day(day_of(2027, 12, 31)));
  EXPECT_TRUE(is_us_trading_day(day_of(2028, 1, 3)));

  struct Case {
    int y, m, d;
    bool trading, half;
  } cases[] = {
      {2023, 1, 2, false, false},    // New Year's Day on Sunday, observed Monday
      {2022, 12, 26, false, false},  // Christmas on Sunday
      {2022, 6, 20, false, false},   // first Juneteenth, a Sunday
      {2021, 6, 18, true, false},    // before Juneteenth was a market holiday
      {2025, 4, 18, false, false},   // Good Friday
      {2008, 3, 21, false, false},   // early Easter (March 23)
      {2038, 4, 23, false, false},   // late Easter (April 25)
      {2024, 7, 3, true, true},     {2024, 12, 24, true, true},
      {2024, 11, 29, true, true},   {2029, 12, 24, true, true},  // a Monday
      {2031, 7, 3, true, true},                                  // Thursday before a Friday July 4
      {2032, 7, 5, false, false},  // July 4 on Sunday, observed Monday
      {2032, 7, 2, true, false},   // and no early close the Friday before
      {2033, 12, 26, false, false}, {2033, 12, 23, true, false},
      {2099, 11, 26, false, false}, {2099, 11, 27, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(day_text(day_of(c.y, c.m, c.d)));
    EXPECT_EQ(is_us_trading_day(day_of(c.y, c.m, c.d)), c.trading);
    EXPECT_EQ(is_us_half_day(day_of(c.y, c.m, c.d)), c.half);
  }
}

TEST(UsCalendar, WeekendsAndYearsBeyondFourDigits) {
  EXPECT_FALSE(is_us_trading_day(day_of(2026, 3, 7)));  // Saturday
  EXPECT_FALSE(is_us_trading_day(day_of(2026, 3, 8)));  // Sunday
  EXPECT_TRUE(is_us_trading_day(day_of(2026, 11, 27)));
  // Rules cover four-digit years; a later Christmas on a weekday trades.
  int64_t xmas = day_of(10000, 12, 25);
  ASSERT_NE(weekday_of_day(xmas) % 6, 0);
  EXPECT_TRUE(is_us_trading_day(xmas));
  EXPECT_FALSE(is_us_half_day(day_of(10000, 11, 24)));
}

TEST(SessionState, Table) {
  struct Case {
    int64_t ms;
    Overnight overnight;
    std::string_view key;
    bool trading, regular;
  } cases[] = {
      {ny_ms(2026, 3, 10, 9, 25, 0, kEdt), Overnight::included, "pre_market", false, false},
      {ny_ms(2026, 3, 10, 9, 24, 59, kEdt), Overnight::included, "overnight", true, false},
      {ny_ms(2026, 3, 10, 9, 24, 59, kEdt), Overnight::excluded, "pre_market", false, false},
      {ny_ms(2026, 3, 10, 9, 30, 0, kEdt), Overnight::included, "open", true, true},
      {ny_ms(2026, 3, 10, 15, 59, 59, kEdt), Overnight::excluded, "open", true, true},
      {ny_ms(2026, 3, 10, 16, 0, 0, kEdt), Overnight::excluded, "after_hours", false, false},
      {ny_ms(2026, 3, 10, 20, 14, 59, kEdt), Overnight::included, "closed", false, false},
      {ny_ms(2026, 3, 10, 20, 15, 0, kEdt), Overnight::included, "overnight", true, false},
      {ny_ms(2026, 3, 10, 20, 15, 0, kEdt), Overnight::excluded, "closed", false, false},
      {ny_ms(2026, 3, 10, 3, 0, 0, kEdt), Overnight::excluded, "closed", false, false},
      {ny_ms(2026, 3, 13, 21, 0, 0, kEdt), Overnight::included, "closed", false, false},
      {ny_ms(2026, 3, 15, 21, 0, 0, kEdt), Overnight::included, "overnight", true, false},
      {ny_ms(2026, 3, 15, 12, 0, 0, kEdt), Overnight::included, "weekend", false, false},
      {ny_ms(2026, 11, 27, 13, 30, 0, kEst), Overnight::included, "after_hours", false, false},
      {ny_ms(2026, 11, 27, 12, 59, 59, kEst), Overnight::excluded, "open", true, true},
      {ny_ms(2026, 4, 3, 12, 0, 0, kEdt), Overnight::included, "holiday", false, false},
      {ny_ms(2026, 4, 2, 20, 30, 0, kEdt), Overnight::included, "closed", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " " << c.key);
    SessionState s = session_state_key(c.ms, c.overnight);
    EXPECT_EQ(s.key, c.key);
    EXPECT_EQ(s.trading, c.trading);
    EXPECT_EQ(s.regular, c.regular);
  }
}

TEST(MarketSession, TableAndLabels) {
  struct Case {
    int64_t ms;
    std::string_view key;
  } cases[] = {
      {ny_ms(2026, 11, 27, 14, 0, 0, kEst), "open"},  // half day, still open until 16:00
      {ny_ms(2026, 3, 15, 18, 0, 0, kEdt), "closed"},
      {ny_ms(2026, 3, 15, 17, 59, 59, kEdt), "weekend"},
      {ny_ms(2026, 1, 19, 17, 30, 0, kEst), "futures_break"},  // MLK day
      {ny_ms(2026, 1, 19, 12, 0, 0, kEst), "holiday"},
      {ny_ms(2026, 3, 13, 17, 0, 0, kEdt), "weekend"},
      {ny_ms(2026, 3, 13, 16, 59, 59, kEdt), "after_hours"},
      {ny_ms(2026, 3, 14, 12, 0, 0, kEdt), "weekend"},
      {ny_ms(2026, 3, 10, 8, 0, 0, kEdt), "pre_market"},
      {ny_ms(2026, 3, 10, 3, 0, 0, kEdt), "closed"},
      {ny_ms(2026, 3, 10, 20, 0, 0, kEdt), "closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(market_session_at(c.ms).key, c.key);
  }
  MarketSession brk = market_session_at(ny_ms(2026, 3, 10, 17, 0, 0, kEdt));
  EXPECT_EQ(brk.label_en, "futures daily break (17:00–18:00 New York)");
  EXPECT_EQ(brk.label_ar, "استراحة العقود الآجلة اليومية (17:00–18:00 نيويورك)");
}

TEST(UsMarketHours, OpenOrNext) {
  struct Case {
    int64_t s;
    bool open;
    int64_t next;  // 0 when open
  } cases[] = {
      {ny_ms(2026, 3, 10, 16, 14, 59, kEdt) / 1000, true, 0},
      {ny_ms(2026, 3, 10, 16, 15, 0, kEdt) / 1000, false, utc_s(2026, 3, 11, 13, 30)},
      {ny_ms(2026, 4, 2, 16, 30, 0, kEdt) / 1000, false, utc_s(2026, 4, 6, 13, 30)},
      {ny_ms(2026, 3, 6, 16, 30, 0, kEst) / 1000, false, utc_s(2026, 3, 9, 13, 30)},
      {ny_ms(2026, 1, 2, 8, 0, 0, kEst) / 1000, false, utc_s(2026, 1, 2, 14, 30)},
      {ny_ms(2026, 11, 27, 12, 59, 59, kEst) / 1000, true, 0},
      {ny_ms(2026, 11, 27, 13, 0, 0, kEst) / 1000, false, utc_s(2026, 11, 30, 14, 30)},
      {ny_ms(2026, 10, 30, 17, 0, 0, kEdt) / 1000, false, utc_s(2026, 11, 2, 14, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    MarketHours h = us_market_open_or_next(c.s);
    EXPECT_EQ(h.open, c.open);
    if (c.open)
      EXPECT_FALSE(h.next_open_s.has_value());
    else
      EXPECT_EQ(h.next_open_s, c.next);
  }
}

TEST(NewYorkClock, HoursAndMinutes) {
  EXPECT_EQ(fmt_hhmm_ny(0), "19:00");
  EXPECT_EQ(fmt_hhmm_ny(1'718'454'600'000), "08:30");  // 2024-06-15 12:30 UTC, daylight time
  EXPECT_EQ(fmt_hhmm_ny(1'704'112'200'000), "07:30");  // 2024-01-01 12:30 UTC, standard time
  EXPECT_EQ(fmt_hhmm_ny(1'710'054'000'000),
            "03:00");  // 2024-03-10 07:00 UTC, the first daylight minute
  EXPECT_EQ(fmt_hhmm_ny(1'730'613'600'000),
            "01:00");  // 2024-11-03 06:00 UTC, back to standard time
  EXPECT_EQ(fmt_hhmm_ny(-1), "18:59");
  // The very first instant: -292275055-05-16 16:47 UTC, daylight time.
  EXPECT_EQ(fmt_hhmm_ny(std::numeric_limits<int64_t>::min()), "12:47");
}

}  // namespace
}  // namespace kova
