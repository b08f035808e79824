#include "core/family/price_basis.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

constexpr int64_t oct14_2026 = 20740;  // a Wednesday and a US trading day

// Milliseconds since 1970 of a New York time on a day in daylight time (UTC-4).
int64_t ny_edt_ms(int64_t day, int h, int m = 0) {
  return (day * 86400 + h * 3600 + m * 60 + 4 * 3600) * 1000;
}

TEST(PriceFormat, AdaptivePriceAndShortDate) {
  const std::pair<double, const char*> prices[] = {
      {4.99999, "4.99999"},
      {1.08345, "1.08345"},
      {-4.5, "-4.50000"},
      {5.0, "5.00"},
      {6012.5, "6,012.50"},
      {-1234.5, "-1,234.50"},
      {1234567.891, "1,234,567.89"},
      {999.999, "1,000.00"},
      {100, "100.00"},
      {-999999.5, "-999,999.50"},
  };
  for (const auto& [x, text] : prices) EXPECT_EQ(format_price_adaptive(x), text) << x;

  EXPECT_EQ(short_date_label("2025-10-14", false), "Tue 14 Oct");
  EXPECT_EQ(short_date_label("1970-01-01", false), "Thu 1 Jan");
  EXPECT_EQ(short_date_label("2026-10-14", true), "الأربعاء 14 أكتوبر");
  EXPECT_EQ(short_date_label("20261014", false), "Wed 14 Oct");
  EXPECT_EQ(short_date_label("yesterday", false), std::nullopt);
  EXPECT_EQ(short_date_label("2026-13-01", false), std::nullopt);
}

TEST(PriceFormat, NewYorkEighteenHundred) {
  EXPECT_EQ(ny_1800_of_day_ms(ny_edt_ms(oct14_2026, 3)), ny_edt_ms(oct14_2026, 18));
  EXPECT_EQ(ny_1800_of_day_ms(ny_edt_ms(oct14_2026, 23, 59)), ny_edt_ms(oct14_2026, 18));
  // Standard time (UTC-5): 2026-12-01 is day 20788; 18:00 New York is 23:00 UTC.
  EXPECT_EQ(ny_1800_of_day_ms((20788 * 86400 + 12 * 3600) * 1000LL),
            (20788 * 86400 + 23 * 3600) * 1000LL);
}

struct BasisFixture {
  TickerPrice own;
  FuturesReference es;
  BasisFixture() {
    own.close_date = "2026-10-14";
    own.close = 560;
    own.close_ms = ny_edt_ms(oct14_2026, 16);
    es.symbol = "ES";
    es.settle = 5600;
    es.price = 5656;
    es.age_s = 3;
    es.live = true;
  }
};

TEST(PriceBasisTest, EstimatesFromTheFuturesOutsideTheSession) {
  BasisFixture f;
  const int64_t evening = ny_edt_ms(oct14_2026, 20);
  const auto rel = family_relation_at("SPY", f.own, f.es, evening);
  ASSERT_TRUE(rel);
  EXPECT_DOUBLE_EQ(rel->close_ratio, 0.1);
  EXPECT_EQ(rel->futures_root, "ES");

  const auto basis = family_price_relation("spy", f.own, f.es, evening, false);
  ASSERT_TRUE(basis);
  EXPECT_EQ(basis->state, "estimate");
  EXPECT_DOUBLE_EQ(basis->price, 565.6);
  EXPECT_DOUBLE_EQ(basis->age_s, 3);
  EXPECT_EQ(basis->words,
            "SPY estimated from the future, 565.60 (ES 5,656.00 × the Wed 14 Oct close ratio SPY "
            "560.00 / settle "
            "5,600.00)");
  const auto ar = family_price_relation("SPY", f.own, f.es, evening, true);
  EXPECT_EQ(ar->words,
            "SPY مقدَّر من العقد الآجل، 565.60 (ES 5,656.00 × نسبة إغلاق الأربعاء 14 أكتوبر: SPY "
            "560.00 / تسوية "
            "5,600.00)");
}

TEST(PriceBasisTest, RelationRefusals) {
  const int64_t evening = ny_edt_ms(oct14_2026, 20);
  struct Case {
    const char* name;
    void (*change)(BasisFixture&, int64_t&);
  };
  const Case cases[] = {
      {"in session", [](BasisFixture&, int64_t& now) { now = ny_edt_ms(oct14_2026 + 1, 15); }},
      {"futures moved 12.5 %", [](BasisFixture& f, int64_t&) { f.es.price = 6300; }},
      {"close older than 5 days",
       [](BasisFixture&, int64_t& now) { now = ny_edt_ms(oct14_2026 + 5, 20); }},
      {"futures session not restarted",
       [](BasisFixture&, int64_t& now) { now = ny_edt_ms(oct14_2026, 17, 30); }},
      {"no settle", [](BasisFixture& f, int64_t&) { f.es.settle.reset(); }},
      {"futures quote not live", [](BasisFixture& f, int64_t&) { f.es.live = false; }},
      {"close far off the ratio", [](BasisFixture& f, int64_t&) { f.own.close = 620; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasisFixture f;
    int64_t now = evening;
    c.change(f, now);
    EXPECT_FALSE(family_relation_at("SPY", f.own, f.es, now).has_value());
  }
  BasisFixture f;
  EXPECT_FALSE(family_relation_at("IBIT", f.own, f.es, evening).has_value());  // no fixed ratio
  EXPECT_FALSE(family_relation_at("ES", f.own, f.es, evening).has_value());  // not an option member
  EXPECT_FALSE(family_relation_at("SPY", f.own, std::nullopt, evening).has_value());
}

TEST(PriceBasisTest, FallsBackFromLiveToCloseToStale) {
  BasisFixture f;
  const int64_t in_session = ny_edt_ms(oct14_2026 + 1, 15);
  f.own.price = 561.25;
  f.own.live = true;
  f.own.age_s = 2;
  auto live = family_price_relation("SPY", f.own, f.es, in_session, false);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->state, "live");
  EXPECT_EQ(live->words, "SPY live, 561.25");

  // A reference-level price counts as live only in the session; outside it the estimate holds.
  f.own.from_reference = true;
  const int64_t evening = ny_edt_ms(oct14_2026, 20);
  EXPECT_EQ(family_price_relation("SPY", f.own, f.es, in_session, false)->state, "live");
  EXPECT_EQ(family_price_relation("SPY", f.own, f.es, evening, false)->state, "estimate");

  f.own.live = false;
  f.es.price = 6300;  // no relation: the close holds
  auto close = family_price_relation("SPY", f.own, f.es, evening, false);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->state, "close");
  EXPECT_DOUBLE_EQ(close->price, 560);
  EXPECT_DOUBLE_EQ(close->age_s, 4 * 3600);
  EXPECT_EQ(close->words, "SPY last close Wed 14 Oct, 560.00");

  f.own.close_date = "not a date";
  EXPECT_EQ(family_price_relation("SPY", f.own, f.es, evening, false)->words,
            "SPY last close not a date, 560.00");

  f.own.close_date.reset();
  f.own.age_s = 900;
  auto stale = family_price_relation("SPY", f.own, f.es, evening, true);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->state, "stale");
  EXPECT_EQ(stale->words, "SPY آخر سعر 561.25، قبل 15 د (قديم)");
  // A price stamped slightly ahead of this device's clock reads as 0 minutes, never "-0".
  f.own.age_s = -20;
  EXPECT_EQ(family_price_relation("SPY", f.own, f.es, evening, false)->words,
            "SPY last price 561.25, 0 min old (stale)");

  f.own.price.reset();
  EXPECT_FALSE(family_price_relation("SPY", f.own, f.es, evening, false).has_value());
}

TEST(PriceBasisTest, SmallClosesRoundToFiveDecimals) {
  // A close below 5 rounds its estimate to 5 decimals.
  TickerPrice own;
  own.close_date = "2026-10-14";
  own.close = 4.54;  // close ratio 0.92 against the SI settle, as the fixed ratio says
  own.close_ms = ny_edt_ms(oct14_2026, 16);
  FuturesReference si{4.9348, "SI", 4.96, 1, true};
  const auto basis = family_price_relation("SLV", own, si, ny_edt_ms(oct14_2026, 21), false);
  ASSERT_TRUE(basis);
  EXPECT_EQ(basis->state, "estimate");
  EXPECT_DOUBLE_EQ(basis->price, 4.56318);  // 4.96 x 4.54 / 4.9348 = 4.5631839...
}

}  // namespace
}  // namespace kova
