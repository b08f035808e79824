#include "core/chain/chain_row_numbers.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "core/text/clean_symbol.h"

namespace kova {
namespace {

TEST(ChainRowNumbers, ReadsEveryColumnByItsAlternativeNames) {
  const boost::json::value rows = boost::json::parse(R"([
    {"strike":"7,550","Expiry Date":"","expiry_date":"2026-11-13","Option Type":"","option_type":"call",
     "Mid":0,"Bid":1.1,"Ask":1.3,"Gamma":1e-13,"OpenInterest":12,"Vol":"3","Delta":0.4,"underlying_price":7500},
    {"Strike Price":100,"expiry_date":20261113,"Option Type":"P","Mid":2.5,"Bid":9,"gamma":0.02},
    {"Strike":"abc","strike":5,"Option Type":"c"},
    7
  ])");
  const auto r = parse_chain_row_keys(rows.as_array());
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].strike, 7550);
  EXPECT_EQ(r[0].expiry, 20770);  // 2026-11-13
  EXPECT_TRUE(r[0].is_call);
  EXPECT_DOUBLE_EQ(r[0].mid, 1.2);
  EXPECT_EQ(r[0].gamma, 0);
  EXPECT_EQ(r[0].open_interest, 12);
  EXPECT_EQ(r[0].volume, 3);
  EXPECT_EQ(r[0].delta, 0.4);
  EXPECT_EQ(r[0].underlying_price, 7500);
  // A numeric "expiry_date" is not read; "Mid" above 0 wins over bid and ask.
  EXPECT_EQ(r[1].expiry, std::nullopt);
  EXPECT_FALSE(r[1].is_call);
  EXPECT_EQ(r[1].mid, 2.5);
  EXPECT_EQ(r[1].gamma, 0.02);
  EXPECT_EQ(r[1].strike, 100);
  // A text that does not parse falls through to the next name.
  EXPECT_EQ(r[2].strike, 5);
  EXPECT_TRUE(r[2].is_call);
  EXPECT_EQ(r[2].mid, 0);
  EXPECT_EQ(r[3], ChainRowNumbers{});
}

TEST(ChainRowNumbers, CleanSymbolTextKeepsOnlySymbolBytes) {
  EXPECT_EQ(clean_symbol_text(" $spx.X^-1 "), "$spx.X^-1");
  EXPECT_EQ(clean_symbol_text("SP Y&=?#/\xd8\xa7"), "SPY");
  EXPECT_EQ(clean_symbol_text("\t,;"), "");
}

}  // namespace
}  // namespace kova
