#include "core/ticker/canonical_ticker.h"

#include <gtest/gtest.h>

#include <string>

namespace kova {
namespace {

TEST(CanonicalTicker, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  $spxw ", "SPX"},
      {"/ES", "ES"},
      {"SPXW.X", "SPX"},
      {"$/$SPX", "SPX"},
      {"SPX.X.X", "SPX"},
      {"spx.x", "SPX.X"},
      {"SPX.X", "SPX"},
      {"XBT", "BTC"},
      {"XBTUSD", "XBTUSD"},
      {"BTCUSDT", "BTC"},
      {"ethusd", "ETH"},
      {"ndxp", "NDX"},
      {"SPX500", "US500.CFD"},
      {"NAS100", "USTEC.CFD"},
      {"US100", "USTEC.CFD"},
      {"XAU", "XAUUSD.CFD"},
      {"GOLDUSD", "XAUUSD.CFD"},
      {"EURUSD", "EURUSD.CFD"},
      {"US500.CFD", "US500.CFD"},
      {"us500.cfd", "US500.CFD"},
      {"US500.CFD.CFD", "US500.CFD.CF"},  // the suffix is removed once only
      {"GOLD", "GOLD"},
      {"ES.CFD", "ES.CFD"},
      {"es.cfd", "ES.CFD"},
      {"$ US500", "US500.CFD"},
      {"$ SPX", "SPX"},
      {"BRK-B", "BRKB"},
      {"BRK.B", "BRK.B"},
      {"\xC3\xA9SPY", "SPY"},  // a leading non-ASCII letter is dropped
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
      {"", ""},
      {"   ", ""},
      {"$", ""},
      {"/", ""},
      {".X", ""},
      {"\u3000\u00a0aapl\u2003", "AAPL"},  // Unicode white space is trimmed
      {"a_b^c/d", "ABCD"},
      {"\xFF\xFEQQQ", "QQQ"},  // bytes that are not UTF-8 are dropped
      // Aliases and CFD names are matched after the filter.
      {"SPXW*", "SPX"},
      {"SPXW", "SPX"},
      {"BTCUSDT!", "BTC"},
      {"$ SPXW", "SPX"},
      {"x-b-t", "BTC"},
      {"US 500", "US500.CFD"},
      {"SPX.X!", "SPX"},
      {"ABCDEFGHIJ.xy", "ABCDEFGHIJ"},  // the cut at twelve exposes ".X"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string once = canonical_ticker(c.in);
    EXPECT_EQ(once, c.out);
    // Applying it again gives the same key; a lower-case ".x" typed as such
    // is the one exception ("spx.x" gives "SPX.X", which then gives "SPX").
    EXPECT_EQ(canonical_ticker(once), c.in == "spx.x" ? "SPX" : once);
  }
}

}  // namespace
}  // namespace kova
