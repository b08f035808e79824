#include "core/levels/futures_group.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

struct GroupCase {
  const char* input;
  const char* index_root;  // nullptr: no group
  const char* session;
  const char* symbol;
  const char* futures_root;
};

TEST(FuturesGroup, ResolvesSymbolsToGroupsAndSessions) {
  const GroupCase cases[] = {
      {"SPY", "SPX", "rth", "SPY", "ES"},      {"  spx ", "SPX", "rth", "SPX", "ES"},
      {"/SPY", "SPX", "rth", "SPY", "ES"},     {"ES", "SPX", "futures", "ES", "ES"},
      {"MES", "SPX", "futures", "ES", "ES"},   {"US500", "SPX", "futures", "ES", "ES"},
      {"QQQ", "NDX", "rth", "QQQ", "NQ"},      {"NQ", "NDX", "futures", "NQ", "NQ"},
      {"RUTW", "RUT", "rth", "RUTW", "RTY"},   {"GLD", "GC", "rth", "GLD", "GC"},
      {"XAUUSD", "GC", "futures", "GC", "GC"}, {"MGC", "GC", "futures", "GC", "GC"},
      {"OG", "GC", "futures", "GC", "GC"},     {"USO", "CL", "rth", "USO", "CL"},
      {"USOIL", "CL", "futures", "CL", "CL"},  {"MCL", "CL", "futures", "CL", "CL"},
      {"DIA", "YM", "rth", "DIA", "YM"},       {"US30", "YM", "futures", "YM", "YM"},
      {"MYM", "YM", "futures", "YM", "YM"},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<FuturesGroup> g = futures_group_for_symbol(c.input);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->index_root, c.index_root);
    EXPECT_EQ(g->session, c.session);
    EXPECT_EQ(g->symbol, c.symbol);
    EXPECT_EQ(g->futures_root, c.futures_root);
  }
  const std::optional<FuturesGroup> spx = futures_group_for_symbol("XSP");
  ASSERT_TRUE(spx);
  ASSERT_EQ(spx->aliases.size(), 4u);
  EXPECT_EQ(spx->aliases[0], "SPXW");
  EXPECT_EQ(spx->aliases[3], "SPX");
}

TEST(FuturesGroup, KeysWithoutGroupsAndUnknownFormsGiveNone) {
  for (const char* s :
       {"BTC",    "IBIT",  "ETH",    "ETHA", "PALL",    "PPLT",     "SPX500", "SP500",
        "NAS100", "US100", "US2000", "XAU",  "GOLDUSD", "XAG",      "XTIUSD", "WTI",
        "NG",     "ZN",    "6E",     "ESZ5", "ES1!",    "CBOE:SPY", ""}) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(futures_group_for_symbol(s).has_value());
  }
}

}  // namespace
}  // namespace kova
