#include "core/family/price_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

namespace kova {
namespace {

LevelsAnswer answer_in(const char* symbol, double spot) {
  LevelsAnswer a;
  a.mode = "auto";
  a.price_of = symbol;
  a.spot = spot;
  return a;
}

PriceBasis basis_at(double price, const char* state = "live", double age_s = 1) {
  return PriceBasis{fmt::format("X live, {}", price), state, price, age_s};
}

TEST(PriceCheck, IdentityNeedsNoBasis) {
  const std::pair<const char*, const char*> pairs[] = {
      {"SPXW", "SPX"}, {"SPX", "SPX"},    {"NDXP", "NDX"},   {"MES", "ES"},
      {"ES1!", "ES"},  {"BTCUSD", "BTC"}, {"XBTUSD", "BTC"},
  };
  for (const auto& [pane, source] : pairs) {
    SCOPED_TRACE(pane);
    const auto rel = family_price_check(answer_in(source, 5600), pane, std::nullopt);
    ASSERT_TRUE(rel.has_value());
    EXPECT_TRUE(rel->identity);
    EXPECT_EQ(rel->ratio, 1.0);
    EXPECT_EQ(rel->expected_ratio, 1.0);
    EXPECT_EQ(rel->quote_price, std::nullopt);
    EXPECT_EQ(rel->basis_state, "none");
  }
  // A consolidated answer is priced in its basis symbol.
  LevelsAnswer consolidated = answer_in("ES", 5600);
  consolidated.mode = "consolidated";
  consolidated.source_symbol = "SPX";
  const auto rel = family_price_check(consolidated, "SPX", basis_at(5601));
  ASSERT_TRUE(rel);
  EXPECT_TRUE(rel->identity);
  EXPECT_EQ(rel->source, "SPX");
  EXPECT_EQ(rel->quote_price, 5601);
}

TEST(PriceCheck, ConvertsOrWithholdsWithItsReason) {
  struct Case {
    const char* pane;
    const char* source;
    double source_price;
    std::optional<PriceBasis> basis;
    std::optional<double> ratio;  // converted ratio, or none when withheld
    const char* withheld;
  };
  const Case cases[] = {
      {"SPY", "SPX", 5600, basis_at(560), 0.1, nullptr},
      {"SPX", "SPY", 560, basis_at(5600), 10.0, nullptr},
      {"SPY", "SPX", 5600, basis_at(700), std::nullopt,
       "SPY 700.00 against SPX 5600.00 is a ratio of 0.1250, outside the family's expected 0.1000 "
       "(±10 %): the levels "
       "are withheld rather than drawn off-scale."},
      {"US500", "SPX", 5600, basis_at(5880), 1.05, nullptr},
      {"US500", "SPX", 5600, basis_at(6200), std::nullopt,
       "US500 6200.00 against SPX 5600.00 is a ratio of 1.1071, outside the family's expected "
       "1.0000 (±10 %): the "
       "levels are withheld rather than drawn off-scale."},
      {"NQ", "ES", 6000, basis_at(21000), std::nullopt,
       "NQ and ES have no known price relation (ratio 3.5000): the levels are withheld rather than "
       "drawn off-scale."},
      {"IBIT", "BTC", 100000, basis_at(63.6), std::nullopt,
       "IBIT and BTC have no known price relation (ratio 0.0006): the levels are withheld rather "
       "than drawn "
       "off-scale."},
      {"AAPL", "MSFT", 400, basis_at(220), 0.55, nullptr},
      {"SPY", "SPX", 5600, std::nullopt, std::nullopt,
       "No price for SPY on this device yet, so the levels from SPX cannot be put on its scale."},
      {"SPY", "SPX", 5600, basis_at(std::nan("")), std::nullopt,
       "No price for SPY on this device yet, so the levels from SPX cannot be put on its scale."},
      {"SPY", "SPX", 5600, basis_at(560, "stale", 601), std::nullopt,
       "The price of SPY is 10 min old, too old to convert the levels from SPX."},
      {"SPY", "SPX", 5600, basis_at(560, "stale", 600), 0.1, nullptr},
      {"SPY", "SPX", 0, basis_at(560), std::nullopt,
       "The source SPX has no price to convert from."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pane << " from " << c.source);
    const auto rel = family_price_check(answer_in(c.source, c.source_price), c.pane, c.basis);
    if (c.ratio) {
      ASSERT_TRUE(rel.has_value()) << rel.error().text;
      EXPECT_FALSE(rel->identity);
      EXPECT_DOUBLE_EQ(rel->ratio, *c.ratio);
      EXPECT_EQ(rel->quote_price, c.basis->price);
    } else {
      ASSERT_FALSE(rel.has_value());
      EXPECT_EQ(rel.error().text, c.withheld);
      EXPECT_FALSE(rel.error().text_ar.empty());
    }
  }
  const auto fixed = family_price_check(answer_in("SPX", 5600), "SPY", basis_at(560));
  EXPECT_DOUBLE_EQ(*fixed->expected_ratio, 0.1);
  const auto loose = family_price_check(answer_in("MSFT", 400), "AAPL", basis_at(220));
  EXPECT_EQ(loose->expected_ratio, std::nullopt);
  const auto ar = family_price_check(answer_in("SPX", 0), "SPY", basis_at(560));
  EXPECT_EQ(ar.error().text_ar, "المصدر SPX بلا سعر يُحوَّل منه.");
}

TEST(PriceCheck, ConvertsPriceLikeValuesOnly) {
  LevelGroup g;
  g.call_wall = 5850;
  g.put_wall = 5000;
  g.gamma_flip = 100000;
  g.net_gex = 1.5e9;
  g.call_wall_oi = 12000;
  g.regime = "positive";
  g.dte = "0dte";
  g.call_marker = SecondaryMarker{0.96, 5900, MarkerKind::next};
  g.profile = {{5000, 10, 20, -30, 40, 50, 60, 70, 80}, {5850, 1, 2, 3, 4, 5, 6, 7, 8}};

  const LevelGroup spy = convert_levels_by_ratio(0.1, false, g);
  EXPECT_EQ(spy.call_wall, 585);
  EXPECT_EQ(spy.put_wall, 500);
  EXPECT_EQ(spy.call_marker->strike, 590);
  EXPECT_EQ(spy.call_marker->ratio, 0.96);
  EXPECT_EQ(spy.profile[0].strike, 500);
  EXPECT_EQ(spy.profile[0].call_gex, 20);
  EXPECT_EQ(spy.net_gex, 1.5e9);
  EXPECT_EQ(spy.call_wall_oi, 12000);
  EXPECT_EQ(spy.regime, "positive");
  EXPECT_EQ(spy.dte, "0dte");

  const LevelGroup small = convert_levels_by_ratio(0.00063612, false, g);
  EXPECT_EQ(small.gamma_flip, 63.61);   // 63.612, 2 decimals
  EXPECT_EQ(small.put_wall, 3.1806);    // below 5: 5 decimals
  EXPECT_EQ(small.call_wall, 3.72130);  // 3.721302
  EXPECT_FALSE(small.zero_gamma.has_value());

  EXPECT_EQ(convert_levels_by_ratio(0.37, true, g), g);

  // SPY levels onto SPX: the ratio is 10 and the product is above 5.
  LevelGroup spy_group;
  spy_group.call_wall = 585;
  spy_group.put_wall = 0.3;
  const LevelGroup spx = convert_levels_by_ratio(10, false, spy_group);
  EXPECT_EQ(spx.call_wall, 5850);
  EXPECT_EQ(spx.put_wall, 3);
}

TEST(PriceCheck, SourceLabel) {
  const auto identity = family_price_check(answer_in("SPX", 5600), "SPXW", std::nullopt);
  EXPECT_EQ(family_source_label(*identity, false), "built on SPX 5,600.00");
  EXPECT_EQ(family_source_label(*identity, true), "مبنية على SPX 5,600.00");

  PriceBasis estimate{
      "SPY estimated from the future, 565.60 (ES 5,656.00 × the Wed 14 Oct close ratio SPY 560.00 "
      "/ "
      "settle 5,600.00)",
      "estimate", 565.6, 3};
  const auto converted = family_price_check(answer_in("SPX", 5656), "SPY", estimate);
  ASSERT_TRUE(converted);
  EXPECT_EQ(
      family_source_label(*converted, false),
      "converted from SPX 5,656.00 onto SPY estimated from the future, 565.60 · ratio 0.10000");

  PriceRelation bare = *converted;
  bare.basis_words.clear();
  EXPECT_EQ(family_source_label(bare, false),
            "converted from SPX 5,656.00 onto SPY 565.60 · ratio 0.10000");
  bare.quote_price.reset();
  EXPECT_EQ(family_source_label(bare, true), "محوّلة من SPX 5,656.00 على SPY  · النسبة 0.10000");
}

}  // namespace
}  // namespace kova
