#include "core/lab/expr/lab_expr.h"

#include <gtest/gtest.h>

namespace kova::lab {
namespace {

std::string render(std::string_view text) {
  auto t = parse_lab_expr(text);
  return t ? lab_expr_text(*t) : "error: " + t.error();
}

std::string sum_of_names(int n) {
  std::string s = "a0";
  for (int i = 1; i < n; ++i) s += "+a" + std::to_string(i);
  return s;
}

TEST(LabExprParse, CanonicalTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"a+b*c", "a + (b * c)"},
      {"!(x>1)", "not (x > 1)"},
      {"-(a+b)", "-(a + b)"},
      {"a AND b", "a and b"},
      {"SMA(Close, 12) AND TRUE", "sma(close, 12) and 1"},
      {"rv(60) > 20%", "rv(60) > 20"},
      {"a = b", "a == b"},
      {"not a > 1 and b", "not (a > 1) and b"},
      {"!a + 1", "not (a + 1)"},
      {"-2^2", "-(2 ^ 2)"},
      {"2^3^2", "2 ^ (3 ^ 2)"},
      {"2^-1", "2 ^ -1"},
      {"--x", "--x"},
      {"-+x", "-x"},
      {"close > 1e5", "close > 100000"},
      {".5 + 5. + 1e-3", "(0.5 + 5) + 0.001"},
      {"a || b && c", "a or (b and c)"},
      {"x >= 0.25 or false", "(x >= 0.25) or 0"},
      {"lag(close)", "lag(close)"},
      {"if(a>1, b, -c)", "if(a > 1, b, -c)"},
      {"((((x))))", "x"},
      {"ret.x_1 / 3", "ret.x_1 / 3"},
      {"1e20 * 0.0000001", "100000000000000000000 * 0"},
      {"\u00a0x\u3000>\t1 ", "x > 1"},
  };
  for (auto& [text, want] : cases) EXPECT_EQ(render(text), want) << text;
}

TEST(LabExprParse, Messages) {
  const std::string unknown_char =
      "' is not part of the Lab's expressions (numbers, names, + - * / ^, comparisons, and / or / not, functions)";
  const std::string functions =
      "lag, diff, ret, rv, sma, std, z, rmax, rmin, rank, orh, orl, abs, log, exp, sqrt, sign, min, max, clamp, "
      "between, if, fwd, lead";
  const std::pair<std::string, std::string> cases[] = {
      {" \t\n ", "the expression is empty"},
      {"", "the expression is empty"},
      {std::string(301, '('), "an expression is at most 300 characters"},
      {std::string(300, ' ') + "x", "an expression is at most 300 characters"},
      {"close > 1E5", "unexpected Id(\"e5\") after a complete expression"},
      {"1.2.3", "'1.2.3' is not a number"},
      {"1e", "'1e' is not a number"},
      {"1e+", "'1e+' is not a number"},
      {"10 % 3", "'%" + unknown_char},
      {"10% 3", "unexpected Num(3.0) after a complete expression"},
      {"a < = b", "unexpected Op(\"==\") in the expression"},
      {"a < b < c", "unexpected Op(\"<\") after a complete expression"},
      {"+-x", "unexpected Op(\"-\") in the expression"},
      {"a & b", "'&" + unknown_char},
      {"a | b", "'|" + unknown_char},
      {"a . b", "'." + unknown_char},
      {"a ? b", "'?" + unknown_char},
      {"café > 1", "'é" + unknown_char},
      {"sma(close)", "sma takes 2 argument(s)"},
      {"lag()", "lag takes 1 to 2 argument(s)"},
      {"lead(a, 1, 2)", "lead takes 1 to 2 argument(s)"},
      {"foo(1)", "'foo' is not a Lab function; the functions are: " + functions},
      {"close(1)", "'close' is not a Lab function; the functions are: " + functions},
      {"sma(close, 5", "sma(: a ')' is missing"},
      {"sma(close 5)", "sma(: a ')' is missing"},
      {"sma(", "the expression ends too early"},
      {"sma(foo(1), 5", "'foo' is not a Lab function; the functions are: " + functions},
      {"(a + b", "a ')' is missing"},
      {"a +", "the expression ends too early"},
      {")", "unexpected RParen in the expression"},
      {"a, b", "unexpected Comma after a complete expression"},
      {"(a) (b)", "unexpected LParen after a complete expression"},
      {"x and and y", "unexpected Op(\"&&\") in the expression"},
      {"5 0.25", "unexpected Num(0.25) after a complete expression"},
      {sum_of_names(41), "the expression has more than 80 parts"},
  };
  for (auto& [text, want] : cases) {
    auto t = parse_lab_expr(text);
    ASSERT_FALSE(t.has_value()) << text;
    EXPECT_EQ(t.error(), want) << text;
  }
  EXPECT_TRUE(parse_lab_expr(sum_of_names(40)).has_value());
}

TEST(LabExprParse, TreeShapes) {
  auto t = parse_lab_expr("-2^2");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->kind, LabExpr::Kind::neg);
  EXPECT_EQ(t->args[0].op, LabOp::pow);
  t = parse_lab_expr("close(1)");
  EXPECT_FALSE(t.has_value());
  t = parse_lab_expr("Close");
  EXPECT_EQ(t->kind, LabExpr::Kind::var);
  EXPECT_EQ(t->name, "close");
  auto toks = tokenize_lab_expr("x and 1e-3% <= (y)");
  ASSERT_TRUE(toks.has_value());
  std::string debug;
  for (const LabToken& k : *toks) debug += lab_token_debug(k) + " ";
  EXPECT_EQ(debug, "Id(\"x\") Op(\"&&\") Num(0.001) Op(\"<=\") LParen Id(\"y\") RParen ");
  const std::pair<double, const char*> numbers[] = {
      {5, "Num(5.0)"},        {0.25, "Num(0.25)"},     {1e16, "Num(1e16)"},   {1.5e-7, "Num(1.5e-7)"},
      {1e15, "Num(1000000000000000.0)"}, {0.0001, "Num(0.0001)"}, {0.00001, "Num(1e-5)"},
      {123456789012345680000.0, "Num(1.2345678901234568e20)"}, {0.1, "Num(0.1)"}, {0, "Num(0.0)"}};
  for (auto& [x, want] : numbers) EXPECT_EQ(lab_token_debug({LabToken::Kind::num, x, {}}), want);
  EXPECT_EQ(lab_function_table().size(), 24u);
  EXPECT_EQ(lab_functions()[16].help, "sign(x): −1, 0 or 1");
  EXPECT_FALSE(lab_table_find("SMA"));
}

}  // namespace
}  // namespace kova::lab
