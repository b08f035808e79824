#include "core/text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace kova {
namespace {

struct NumCase {
  double x;
  std::string text;
};

void expect_all(std::string (*f)(double), std::initializer_list<NumCase> cases) {
  for (const NumCase& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(f(c.x), c.text);
  }
}

TEST(FormatTrimZeros, Table) {
  expect_all(format_trim_zeros, {{1, "1"},
                                 {-3, "-3"},
                                 {1.5, "1.5"},
                                 {2.0004, "2"},
                                 {0.1239, "0.124"},
                                 {0.0004, "0"},
                                 {-0.25, "-0.25"},
                                 {-0.0004, "0"},
                                 {-0.0, "0"},
                                 {1e20, "100000000000000000000"}});
}

TEST(FormatAbsGrouped, Table) {
  expect_all(format_abs_grouped, {{1234567, "1,234,567"},
                                  {-45000, "-45,000"},
                                  {-500, "-500"},
                                  {0, "0"},
                                  {999, "999"},
                                  {1000, "1,000"},
                                  {100000, "100,000"},
                                  {-0.3, "0"},
                                  {1234.5, "1,234"}});
}

TEST(FormatMoneyCompact, Table) {
  expect_all(format_money_compact, {{0, "$0"},
                                    {999.4, "$999"},
                                    {999.5, "$1000"},
                                    {950.4, "$950"},
                                    {1000, "$1K"},
                                    {1050, "$1.1K"},
                                    {1540, "$1.5K"},
                                    {25000, "$25K"},
                                    {999960, "$1000K"},
                                    {1e6, "$1M"},
                                    {1230000, "$1.23M"},
                                    {2.5e6, "$2.5M"},
                                    {5e6, "$5M"},
                                    {1.5e9, "$1.50B"},
                                    {2e9, "$2.00B"},
                                    {-3400, "-$3.4K"},
                                    {-2.5e6, "-$2.5M"},
                                    {-0.0, "$0"}});
}

TEST(FormatIntGrouped, Table) {
  expect_all(format_int_grouped, {{999, "999"},
                                  {1000, "1,000"},
                                  {1234.5, "1,234"},
                                  {-1234.6, "-1,235"},
                                  {-0.3, "0"},
                                  {-0.5, "0"},
                                  {-1.5, "-2"},
                                  {1234567, "1,234,567"}});
}

TEST(FormatMoney2dp, Table) {
  struct Case {
    std::optional<double> amount;
    PlusSign plus;
    std::string text;
  } cases[] = {
      {1234567.891, PlusSign::omit, "$1,234,567.89"},
      {-0.004, PlusSign::omit, "\u2212$0.00"},
      {5, PlusSign::show, "+$5.00"},
      {std::nullopt, PlusSign::show, "\u2013"},
      {NAN, PlusSign::omit, "\u2013"},
      {INFINITY, PlusSign::omit, "\u2013"},
      {-1234.5, PlusSign::show, "\u2212$1,234.50"},
      {0.05, PlusSign::omit, "$0.05"},
      {0, PlusSign::show, "$0.00"},
      {-0.0, PlusSign::show, "$0.00"},
      {0.004, PlusSign::show, "+$0.00"},
      {12, PlusSign::omit, "$12.00"},
      {999.999, PlusSign::omit, "$1,000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_money_2dp(c.amount, c.plus), c.text);
  }
}

TEST(NumberText, CompactAndGroupedDecimals) {
  EXPECT_EQ(fmt_compact_kmb(1'260'000), "1.3M");
  EXPECT_EQ(fmt_compact_kmb(-2'600), "-3K");
  EXPECT_EQ(fmt_compact_kmb(999), "999");
  EXPECT_EQ(fmt_compact_kmb(3e9), "3.00B");
  for (double bad : {INFINITY, -INFINITY, NAN}) EXPECT_EQ(fmt_compact_kmb(bad), "\u2013") << bad;
  EXPECT_EQ(fmt_grouped_decimals(1234567.891, 2), "1,234,567.89");
  EXPECT_EQ(fmt_grouped_decimals(-0.001, 2), "0.00");
  EXPECT_EQ(fmt_grouped_decimals(-5, 0), "-5");
  EXPECT_EQ(fmt_grouped_decimals(123, 0), "123");
}

}  // namespace
}  // namespace kova
