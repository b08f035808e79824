#include "core/family/families.h"

#include <gtest/gtest.h>

#include <set>

namespace kova {
namespace {

struct LookupCase {
  const char* input;
  const char* ticker;
  const char* family;  // nullptr when no member
  std::optional<double> ratio;
  MemberKind kind;
};

TEST(FamilyLookup, NormalisesAndFindsMembersOfEveryKind) {
  const LookupCase cases[] = {
      {" spy ", "SPY", "SPX", 0.1, MemberKind::Options},
      {"$/spy", "SPY", "SPX", 0.1, MemberKind::Options},
      {"/SPY", "SPY", "SPX", 0.1, MemberKind::Options},
      {"CBOE:SPY", "SPY", "SPX", 0.1, MemberKind::Options},
      {"NASDAQ:QQQ", "QQQ", "NDX", 0.0241, MemberKind::Options},
      {"US500.CFD", "US500", "SPX", 1.0, MemberKind::Cfd},
      {"us500.cfd", "US500", "SPX", 1.0, MemberKind::Cfd},
      {"ES1!", "ES", "SPX", 1.0, MemberKind::Futures},
      {"NQ1!!", "NQ", "NDX", 1.0, MemberKind::Futures},
      {"ES1", "ES", "SPX", 1.0, MemberKind::Futures},
      {"ZZ1!", "ZZ1!", nullptr, std::nullopt, MemberKind::Options},
      {"ESZ5", "ES", "SPX", 1.0, MemberKind::Futures},
      {"esz25", "ES", "SPX", 1.0, MemberKind::Futures},
      {"/ESH6", "ES", "SPX", 1.0, MemberKind::Futures},
      {"ESZ2025", "ESZ2025", nullptr, std::nullopt, MemberKind::Options},
      {"ESZ", "ESZ", nullptr, std::nullopt, MemberKind::Options},
      {"ESA5", "ESA5", nullptr, std::nullopt, MemberKind::Options},
      {"MGCZ5", "MGC", "GOLD", 1.0, MemberKind::Futures},
      {"MNQH26", "MNQ", "NDX", 1.0, MemberKind::Futures},
      {"6EZ25", "6E", "EUR", 1.0, MemberKind::Futures},
      {"6JH26", "6J", "JPY", 1.0, MemberKind::Futures},
      {"NYMEX: CLZ5", "CL", "OIL", 1.0, MemberKind::Futures},
      {"EURUSD", "EURUSD", "EUR", 1.0, MemberKind::Fx},
      {"xauusd", "XAUUSD", "GOLD", 1.0, MemberKind::Cfd},
      {"BTCUSD", "BTCUSD", "BTC", 1.0, MemberKind::Crypto},
      {"IBIT", "IBIT", "BTC", std::nullopt, MemberKind::Options},
      {"ETHA", "ETHA", "ETH", std::nullopt, MemberKind::Options},
      {"AAPL", "AAPL", nullptr, std::nullopt, MemberKind::Options},
      {"\xC2\xA0qqq\xE2\x80\x83", "QQQ", "NDX", 0.0241, MemberKind::Options},  // NBSP and em space
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.input);
    const FamilyLookup got = family_of_ticker(c.input);
    EXPECT_EQ(got.ticker, c.ticker);
    if (c.family) {
      ASSERT_NE(got.family, nullptr);
      EXPECT_EQ(got.family->id, c.family);
    } else {
      EXPECT_EQ(got.family, nullptr);
    }
    EXPECT_EQ(got.ratio, c.ratio);
    EXPECT_EQ(got.kind, c.kind);
  }
}

TEST(FamilyLookup, TablesAreWholeAndConsistent) {
  EXPECT_EQ(futures_families().size(), 18u);
  ASSERT_EQ(family_members().size(), 61u);
  std::set<std::string_view> tickers;
  for (const FamilyMember& m : family_members()) {
    EXPECT_TRUE(tickers.insert(m.ticker).second) << m.ticker;
    // Every member resolves to itself: the contract-code step never rewrites one.
    const FamilyLookup got = family_of_ticker(m.ticker);
    EXPECT_EQ(got.ticker, m.ticker);
    ASSERT_NE(got.family, nullptr) << m.ticker;
    EXPECT_EQ(got.family->id, m.family_id);
  }
  const FamilyLookup ndx = family_of_ticker("NDX");
  ASSERT_NE(ndx.family, nullptr);
  EXPECT_EQ(ndx.family->option_tickers.front(), "QQQ");
}

TEST(FamilyLookup, KindTestsAndFuturesOnlyRoots) {
  EXPECT_FALSE(is_non_option_member("AAPL"));
  EXPECT_FALSE(is_non_option_member("SPY"));
  EXPECT_TRUE(is_non_option_member("ES1!"));
  EXPECT_TRUE(is_non_option_member("US30"));
  EXPECT_TRUE(is_non_option_member("GBPUSD"));
  EXPECT_TRUE(is_non_option_member("XBTUSD"));

  EXPECT_EQ(futures_only_root("EURUSD"), "6E");
  EXPECT_EQ(futures_only_root("NG"), "NG");
  EXPECT_EQ(futures_only_root("6SM26"), "6S");
  EXPECT_EQ(futures_only_root("GLD"), std::nullopt);
  EXPECT_EQ(futures_only_root("BTC"), std::nullopt);
  EXPECT_EQ(futures_only_root("AAPL"), std::nullopt);
}

TEST(FamilyLookup, FamilyEqualityComparesEveryField) {
  const auto families = futures_families();
  EXPECT_TRUE(family_equal(families[0], families[0]));
  EXPECT_FALSE(family_equal(families[0], families[1]));
  FuturesFamily copy = families[0];
  EXPECT_TRUE(family_equal(families[0], copy));
  copy.band = 0.2;
  EXPECT_FALSE(family_equal(families[0], copy));
  copy = families[0];
  copy.option_tickers = copy.option_tickers.first(3);
  EXPECT_FALSE(family_equal(families[0], copy));
  copy = families[0];
  copy.futures_root = std::nullopt;
  EXPECT_FALSE(family_equal(families[0], copy));
}

}  // namespace
}  // namespace kova
