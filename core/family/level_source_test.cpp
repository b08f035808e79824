#include "core/family/level_source.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

// Milliseconds since 1970 of a New York wall time in October 2026 (daylight time, UTC-4).
int64_t ny_oct_2026_ms(int day_of_month, int h, int m, int s = 0) {
  const int64_t day = 20740 + (day_of_month - 14);  // 2026-10-14 is day 20740, a Wednesday
  return (day * 86400 + h * 3600 + m * 60 + s + 4 * 3600) * 1000;
}

TEST(LevelsRequestPath, BuildsPathsAndRefusals) {
  struct Case {
    const char* ticker;
    LevelSource source;
    const char* expiry;
    const char* path;   // expected path, or nullptr
    const char* error;  // expected refusal, or nullptr
  };
  const Case cases[] = {
      {"ES", LevelSource::RthChain, "all",
       "/api/levels?symbol=SPX&mode=consolidated&dte=all&sources=rth&wait=25", nullptr},
      {"NQ", LevelSource::Futures, "0dte", "/api/levels?symbol=NQ&mode=futures&dte=0dte", nullptr},
      {"SPY", LevelSource::Consolidated, "weekly",
       "/api/levels?symbol=SPY&mode=consolidated&dte=weekly&wait=25", nullptr},
      {"SPY", LevelSource::Auto, "WEEKLY", "/api/levels?symbol=SPY&mode=auto&dte=all", nullptr},
      {"MNQ", LevelSource::RthChain, "all",
       "/api/levels?symbol=QQQ&mode=consolidated&dte=all&sources=rth&wait=25", nullptr},
      {"BTC", LevelSource::RthChain, "all",
       "/api/levels?symbol=IBIT&mode=consolidated&dte=all&sources=rth&wait=25", nullptr},
      {"EURUSD", LevelSource::Auto, "all", "/api/levels?symbol=6E&mode=auto&dte=all", nullptr},
      {"AAPL", LevelSource::Auto, "all", "/api/levels?symbol=AAPL&mode=auto&dte=all", nullptr},
      {"IBIT", LevelSource::Crypto, "0dte", "/api/levels?symbol=BTC&mode=crypto&dte=0dte", nullptr},
      {"BRK B", LevelSource::Auto, "all", "/api/levels?symbol=BRK%20B&mode=auto&dte=all", nullptr},
      {"X&mode=y", LevelSource::Auto, "all", "/api/levels?symbol=X%26MODE%3DY&mode=auto&dte=all",
       nullptr},
      {"NG", LevelSource::RthChain, "all", nullptr,
       "NG has no index or ETF option chain; its options are on the futures feed."},
      {"BTC", LevelSource::Futures, "all", nullptr,
       "BTC has no futures options on the platform's futures feed."},
      {"AAPL", LevelSource::Futures, "all", nullptr,
       "AAPL has no futures options on the platform's futures feed."},
      {"spy", LevelSource::Crypto, "all", nullptr, "SPY has no crypto options."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticker);
    const auto got = levels_request_path(c.ticker, c.source, c.expiry);
    if (c.error) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().text, c.error);
    } else {
      ASSERT_TRUE(got.has_value());
      ASSERT_TRUE(got->has_value());
      EXPECT_EQ(**got, c.path);
    }
  }
  // The regular-hours chain of an option member (or a non-member) asks for nothing.
  for (const char* t : {"SPY", "AAPL"}) {
    const auto none = levels_request_path(t, LevelSource::RthChain, "all");
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
  }
}

TEST(LevelSources, OffersFollowTheFamily) {
  using L = LevelSource;
  const std::vector<L> index_set{L::Auto, L::Consolidated, L::RthChain, L::Futures};
  const std::vector<L> futures_only{L::Auto, L::Consolidated, L::Futures};
  const std::vector<L> crypto{L::Auto, L::Consolidated, L::RthChain, L::Crypto};
  for (const char* t : {"SPY", "SPX", "ES", "US500", "GLD"})
    EXPECT_EQ(level_sources_for_symbol(t), index_set) << t;
  for (const char* t : {"NG", "EURUSD"}) EXPECT_EQ(level_sources_for_symbol(t), futures_only) << t;
  for (const char* t : {"BTC", "IBIT"}) EXPECT_EQ(level_sources_for_symbol(t), crypto) << t;
  EXPECT_EQ(level_sources_for_symbol("AAPL"), std::vector<L>{L::Auto});
  EXPECT_EQ(level_source_word(L::RthChain), "rth");
}

TEST(LevelSources, FamilyOptionSourcesText) {
  EXPECT_EQ(family_option_sources_text("SPY", false),
            "SPY · S&P 500 — options: ES options (futures), SPX/SPY/XSP");
  EXPECT_EQ(family_option_sources_text("NQ", false),
            "NQ · Nasdaq 100 — options: NQ options (futures), QQQ/NDX");
  EXPECT_EQ(family_option_sources_text("ETH", false),
            "ETH · ether — options: ETHA, ETH options (crypto)");
  EXPECT_EQ(family_option_sources_text("IWM", true),
            "IWM · راسل 2000 — الخيارات: RTY options (العقود الآجلة)، RUT/IWM");
  EXPECT_EQ(family_option_sources_text("AAPL", false), std::nullopt);
}

TEST(LevelSources, SourceBadgeByMode) {
  LevelsAnswer a;
  a.mode = "consolidated";
  a.as_of = "2026-10-14T14:30:05Z";
  a.members.resize(3);
  a.members[0].symbol = "SPX";
  a.members[1].symbol = "ES";
  a.members[1].stale = true;
  a.members[2].symbol = "SPY";
  EXPECT_EQ(family_source_badge(a, false), "CONSOLIDATED · SPX+SPY · 14:30Z");
  a.stale = true;
  EXPECT_EQ(family_source_badge(a, true), "مُجمَّع · SPX+SPY · 14:30Z · قديمة");
  for (LevelMember& m : a.members) m.stale = true;
  a.stale = false;
  a.as_of = "2026-10-14T14:3";  // shorter than 16 bytes: no time part
  EXPECT_EQ(family_source_badge(a, false), "CONSOLIDATED · ");

  LevelsAnswer f;
  f.mode = "futures";
  f.source_symbol = "ES";
  f.as_of = "2026-10-14T22:05:00Z";
  f.volume_date = "2026-10-14";
  EXPECT_EQ(family_source_badge(f, false), "FUTURES FEED · ES options · 22:05Z · volume 10-14");
  f.volume_date = "2026-10";
  EXPECT_EQ(family_source_badge(f, false), "FUTURES FEED · ES options · 22:05Z");

  LevelsAnswer c;
  c.mode = "crypto";
  c.source_symbol = "BTC";
  c.stale = true;
  EXPECT_EQ(family_source_badge(c, false), "CRYPTO OPTIONS · BTC options · stale");

  LevelsAnswer r;
  r.mode = "auto";
  r.stale = true;
  r.as_of = "2026-10-14T14:30:05Z";
  EXPECT_EQ(family_source_badge(r, false), "RTH CHAIN");
  EXPECT_EQ(family_source_badge(r, true), "سلسلة الجلسة");

  // A time cut in the middle of a multi-byte character is left out.
  r.mode = "crypto";
  r.stale = false;
  r.as_of = "2026-10-14T14:3\xD9\x85:05Z";
  EXPECT_EQ(family_source_badge(r, false), "CRYPTO OPTIONS ·  options");
}

TEST(LevelSources, FuturesClosedNotice) {
  const std::string weekend =
      "The futures market is closed for the weekend: es's levels come back on Sunday at 18:00 New "
      "York.";
  const std::string daily =
      "The futures market is in its daily break (17:00–18:00 New York): es's levels come back when "
      "it reopens at "
      "18:00.";
  struct Case {
    int day;
    int h, m, s;
    const std::string* text;
  };
  const Case cases[] = {
      {16, 16, 59, 59, nullptr},  {16, 17, 0, 0, &weekend},  {17, 12, 0, 0, &weekend},
      {18, 17, 59, 59, &weekend}, {18, 18, 0, 0, nullptr},   {14, 17, 30, 0, &daily},
      {14, 18, 0, 0, nullptr},    {14, 16, 59, 59, nullptr}, {15, 17, 0, 0, &daily},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.day << " " << c.h << ":" << c.m << ":" << c.s);
    const auto got =
        futures_closed_notice("es", false, ny_oct_2026_ms(c.day, c.h, c.m, c.s), false);
    if (c.text) {
      EXPECT_EQ(got, *c.text);
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  }
  const int64_t saturday = ny_oct_2026_ms(17, 12, 0);
  EXPECT_EQ(futures_closed_notice("SPY", false, saturday, false),
            std::nullopt);  // option member, no flag
  EXPECT_TRUE(futures_closed_notice("SPY", true, saturday, false).has_value());
  EXPECT_TRUE(
      futures_closed_notice("EURUSD", false, saturday, false).has_value());  // FX with a root
  EXPECT_TRUE(futures_closed_notice("US500", false, saturday, false).has_value());
  EXPECT_EQ(futures_closed_notice("BTC", false, saturday, false), std::nullopt);
  EXPECT_EQ(futures_closed_notice("ES", false, saturday, true),
            "سوق العقود الآجلة مغلق في عطلة نهاية الأسبوع: تعود مستويات ES يوم الأحد الساعة 18:00 "
            "بتوقيت نيويورك.");
}

}  // namespace
}  // namespace kova
