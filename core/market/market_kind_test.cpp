#include "core/market/market_kind.h"

#include <gtest/gtest.h>

#include "core/market/market_test_support.h"

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {
namespace {

TEST(MarketKind, KindsOfSymbols) {
  EXPECT_EQ(market_kind_of_symbol("spx"), MarketClass::UsIndex);
  EXPECT_EQ(market_kind_of_symbol("  SPXW "), MarketClass::UsIndex);
  EXPECT_EQ(market_kind_of_symbol("XSP"), MarketClass::UsIndex);
  EXPECT_EQ(market_kind_of_symbol("SPY"), MarketClass::UsEquity);
  EXPECT_EQ(market_kind_of_symbol("ARKK"), MarketClass::UsEquity);
  EXPECT_EQ(market_kind_of_symbol("AAPL"), MarketClass::UsEquity);
  EXPECT_EQ(market_kind_of_symbol("FOO.CFD"), MarketClass::Cfd);
  EXPECT_EQ(market_kind_of_symbol("sol"), MarketClass::Crypto);
  EXPECT_EQ(market_kind_of_symbol(""), MarketClass::UsEquity);
  EXPECT_EQ(market_kind_of_symbol("ES"), MarketClass::Futures);
  EXPECT_EQ(underlying_class("spx"), UnderlyingClass::Stock);
  EXPECT_EQ(underlying_class("ARKK"), UnderlyingClass::Etf);
  EXPECT_EQ(underlying_class("ARKF"), UnderlyingClass::Stock);
}

TEST(MarketKind, StatesByKind) {
  struct Case {
    MarketClass kind;
    int64_t t;
    std::string_view key;
  };
  const Case cases[] = {
      // 2026-03-09 is a Monday, 2026-03-13 a Friday, 2026-03-15 a Sunday.
      {MarketClass::Futures, market_test::ny_ms(2026, 3, 9, 17, 30), "futures_break"},
      {MarketClass::Futures, market_test::ny_ms(2026, 3, 13, 17, 30), "weekend"},
      {MarketClass::Futures, market_test::ny_ms(2026, 3, 15, 17, 59), "weekend"},
      {MarketClass::Futures, market_test::ny_ms(2026, 3, 15, 18, 0), "open"},
      {MarketClass::Futures, market_test::ny_ms(2026, 4, 2, 18, 30), "holiday"},
      {MarketClass::Futures, market_test::ny_ms(2026, 1, 19, 12, 59), "open"},
      {MarketClass::Futures, market_test::ny_ms(2026, 1, 19, 13, 0), "holiday"},
      {MarketClass::Futures, market_test::ny_ms(2026, 1, 19, 18, 0), "open"},
      {MarketClass::Futures, market_test::ny_ms(2026, 11, 27, 13, 14), "open"},
      {MarketClass::Futures, market_test::ny_ms(2026, 11, 27, 13, 15), "weekend"},
      {MarketClass::Futures, market_test::ny_ms(2027, 12, 23, 18, 0), "holiday"},
      {MarketClass::Cfd, market_test::ny_ms(2026, 3, 9, 17, 30), "futures_break"},
      {MarketClass::Fx, market_test::ny_ms(2026, 3, 13, 17, 0), "weekend"},
      {MarketClass::Fx, market_test::ny_ms(2026, 3, 15, 17, 0), "open"},
      {MarketClass::Fx, market_test::ny_ms(2026, 12, 24, 17, 0), "holiday"},
      {MarketClass::Crypto, market_test::ny_ms(2026, 3, 14, 12, 0), "open"},
      {MarketClass::UsIndex, market_test::ny_ms(2026, 3, 9, 21, 0), "overnight"},
      {MarketClass::UsEquity, market_test::ny_ms(2026, 3, 9, 21, 0), "closed"},
      {MarketClass::UsEquity, market_test::ny_ms(2026, 3, 9, 10, 0), "open"},
  };
  for (const Case& c : cases) {
    MarketState s = market_state_for_kind(c.kind, c.t);
    EXPECT_EQ(s.key, c.key) << static_cast<int>(c.kind) << " at " << c.t;
    EXPECT_EQ(s.open, s.key == "open" || s.key == "overnight");
    EXPECT_EQ(s.regular, s.key == "open");
  }
}

TEST(MarketKind, LastSessionDay) {
  EXPECT_EQ(last_session_day(market_test::ny_ms(2026, 3, 9, 9, 29)), days_from_civil(2026, 3, 6));
  EXPECT_EQ(last_session_day(market_test::ny_ms(2026, 3, 9, 9, 30)), days_from_civil(2026, 3, 9));
  EXPECT_EQ(last_session_day(market_test::ny_ms(2026, 3, 14, 12, 0)), days_from_civil(2026, 3, 13));
}

TEST(MarketKind, SymbolMarketKindOnCanonicalTickers) {
  struct Case {
    std::string_view symbol;
    SymbolMarket kind;
  };
  const Case cases[] = {
      {"es", SymbolMarket::Futures},       {"EURUSD", SymbolMarket::Cfd},
      {"EURUSD.CFD", SymbolMarket::Cfd},   {"BTCUSD", SymbolMarket::Crypto},
      {"RTY", SymbolMarket::Futures},      {"RTYM", SymbolMarket::UsEquity},
      {"SPX", SymbolMarket::UsEquity},     {"", SymbolMarket::UsEquity},
      {"GC", SymbolMarket::Futures},       {"X", SymbolMarket::UsEquity},
  };
  for (const Case& c : cases) EXPECT_EQ(symbol_market_kind(c.symbol), c.kind) << c.symbol;
}

TEST(MarketKind, SymbolSessionState) {
  // Saturday: gold (futures hours) is shut, BTC trades, SPX is a weekend.
  int64_t sat = market_test::ny_ms(2026, 3, 14, 12, 0);
  EXPECT_FALSE(symbol_session_state("GC", sat).open);
  EXPECT_TRUE(symbol_session_state("BTC", sat).open);
  EXPECT_EQ(symbol_session_state("SPX", sat).key, "weekend");
  // Monday 21:00: SPX is in its overnight session, SPY is not.
  int64_t mon = market_test::ny_ms(2026, 3, 9, 21, 0);
  EXPECT_EQ(symbol_session_state("SPX", mon).key, "overnight");
  EXPECT_EQ(symbol_session_state("SPY", mon).key, "closed");
}

TEST(MarketKind, StateLabelOnCalendarEdges) {
  auto label = [](int64_t ms, bool ar) { return market_state_label(ms / 1000, ar); };
  EXPECT_EQ(label(market_test::ny_ms(2026, 11, 27, 12, 59, 59), false).text, "MARKET OPEN");
  EXPECT_EQ(label(market_test::ny_ms(2026, 11, 27, 13, 0), false).text, "MARKET CLOSED");
  EXPECT_EQ(label(market_test::ny_ms(2026, 12, 25, 12, 0), false).text, "HOLIDAY · CLOSED");
  EXPECT_EQ(label(market_test::ny_ms(2026, 12, 25, 12, 0), true).text, "عطلة · مغلق");
  EXPECT_EQ(label(market_test::ny_ms(2026, 3, 14, 12, 0), false).text, "MARKET CLOSED");
  EXPECT_EQ(label(market_test::ny_ms(2026, 3, 9, 9, 29, 59), true).text, "السوق مغلق");
  MarketStateLabel open = label(market_test::ny_ms(2026, 3, 9, 15, 59, 59), true);
  EXPECT_EQ(open.text, "السوق مفتوح");
  EXPECT_FLOAT_EQ(open.rgba[1], 208 / 255.0f);
  // A later year follows the same rules (no fixed list).
  EXPECT_EQ(label(market_test::ny_ms(2030, 12, 25, 12, 0), false).text, "HOLIDAY · CLOSED");
}

TEST(MarketKind, AgeAgoAndDayOpen) {
  EXPECT_EQ(age_ago_text(59'999, false), "59 s ago");
  EXPECT_EQ(age_ago_text(60'000, false), "1 min ago");
  EXPECT_EQ(age_ago_text(-5, false), "0 s ago");
  EXPECT_EQ(age_ago_text(7'200'000, true), "قبل 2 س");
  EXPECT_EQ(day_open_ms(days_from_civil(2026, 7, 1)),
            (days_from_civil(2026, 7, 1) * 86400 + 13 * 3600 + 1800) * 1000);
  EXPECT_EQ(day_open_ms(days_from_civil(2026, 1, 15)),
            (days_from_civil(2026, 1, 15) * 86400 + 14 * 3600 + 1800) * 1000);
}

}  // namespace
}  // namespace kova
