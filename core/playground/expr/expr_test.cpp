// What the case files cannot say: trees built by hand, bytes that are not
// UTF-8, the budget's clock, the function table's shape and chart points.

#include <gtest/gtest.h>

#include <cmath>

#include "core/playground/expr/eval.h"
#include "core/playground/expr/functions.h"
#include "core/playground/expr/window.h"

namespace kova::playground {
namespace {

ExprPtr deep_negations(int depth) {
  ExprPtr e = make_number_expr(1);
  for (int i = 0; i < depth; ++i) e = make_unary_expr(ExprKind::negate, std::move(e));
  return e;
}

TEST(PlaygroundExprTree, DeepHandBuiltTreesFailInsteadOfOverflowing) {
  ManualClock clock;
  ComputeBudget budget = make_compute_budget(clock, UINT64_MAX);
  ToolTableMap tables;
  ParamValues params;
  {
    ExprPtr huge = deep_negations(100'000);
    auto c = clone_expr(*huge);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().text, kExprTooDeep);
    auto v = eval_scalar(*huge, tables, params, budget);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().text, kExprTooDeep);
  }  // destroyed here without recursion
  // A tree at the walk limit still works; one level more does not.
  ExprPtr edge = deep_negations(kMaxExprWalkDepth - 1);
  ASSERT_TRUE(clone_expr(*edge));
  auto v = eval_scalar(*edge, tables, params, budget);
  ASSERT_TRUE(v);
  EXPECT_EQ(std::get<double>(*v), -1);
  EXPECT_FALSE(clone_expr(*deep_negations(kMaxExprWalkDepth)));
  // A deep chain of calls also stops at the limit.
  ExprPtr calls = make_number_expr(2);
  for (int i = 0; i < 200; ++i) {
    std::vector<ExprPtr> args;
    args.push_back(std::move(calls));
    calls = make_call_expr("abs", std::move(args));
  }
  EXPECT_FALSE(eval_scalar(*calls, tables, params, budget));
}

TEST(PlaygroundExprTree, CloneIsIndependentAndTokensCompare) {
  auto tree = parse_expression("if(a.b > 1, 'x', $p) + -2");
  ASSERT_TRUE(tree);
  auto copy = clone_expr(**tree);
  ASSERT_TRUE(copy);
  tree->reset();
  EXPECT_EQ(expr_sexpr(**copy), "(+ (call if (> a.b 1) 'x' $p) (neg 2))");

  ExprToken open{ExprTokenKind::open, 0, "ignored"};
  EXPECT_TRUE(expr_token_eq(open, ExprToken{ExprTokenKind::open, 0, {}}));
  EXPECT_TRUE(expr_token_eq(ExprToken{ExprTokenKind::number, 2.5, {}}, ExprToken{ExprTokenKind::number, 2.5, "x"}));
  EXPECT_FALSE(expr_token_eq(ExprToken{ExprTokenKind::op, 0, "^"}, ExprToken{ExprTokenKind::op, 0, "*"}));
  EXPECT_FALSE(expr_token_eq(ExprToken{ExprTokenKind::name, 0, "a"}, ExprToken{ExprTokenKind::param, 0, "a"}));
}

TEST(PlaygroundExprParse, InvalidUtf8CountsOneCharacterPerByteAndCutsQuotedTextsOnBoundaries) {
  // 298 stray bytes inside quotes make 300 characters; one more passes the limit.
  std::string ok = "'" + std::string(298, '\xff') + "'";
  EXPECT_TRUE(parse_expression(ok));
  std::string over = "'" + std::string(299, '\xff') + "'";
  EXPECT_EQ(parse_expression(over).error().text, "an expression is at most 300 characters");
  auto bad = parse_expression("a \xc3");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "\"\xEF\xBF\xBD\" is not allowed in an expression");
  // 59 ASCII letters then a two-byte letter: the 60th character is kept whole.
  auto cut = parse_expression("'" + std::string(59, 'a') + "\xc3\xa9xyz'");
  ASSERT_TRUE(cut);
  EXPECT_EQ((*cut)->name, std::string(59, 'a') + "\xc3\xa9");
}

TEST(PlaygroundComputeBudget, CountBeforeClockAndSaturation) {
  ManualClock clock;
  ComputeBudget b = make_compute_budget(clock);
  ASSERT_TRUE(charge_compute_budget(b, 8'000'000));
  auto next = charge_compute_budget(b, 0);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().text,
            "the computation is too large (more than 8000000 element operations): use fewer rows or simpler steps");
  EXPECT_EQ(b.used, 8'000'001u);

  ComputeBudget huge = make_compute_budget(clock);
  EXPECT_FALSE(charge_compute_budget(huge, UINT64_MAX));
  EXPECT_EQ(huge.used, UINT64_MAX);
  EXPECT_FALSE(charge_compute_budget(huge, 5));
  EXPECT_EQ(huge.used, UINT64_MAX);
  EXPECT_EQ(sat_mul(UINT64_MAX / 2, 3), UINT64_MAX);

  ComputeBudget late = make_compute_budget(clock);
  clock.advance_ms(250);
  EXPECT_TRUE(charge_compute_budget(late, 1));  // exactly at the deadline
  clock.advance_us(1);
  auto slow = charge_compute_budget(late, 1);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().text, "the computation took too long: use fewer rows or simpler steps");
  late.allowed = 1;
  EXPECT_EQ(charge_compute_budget(late, 1).error().text,
            "the computation is too large (more than 1 element operations): use fewer rows or simpler steps");
}

TEST(PlaygroundExprFunctions, TableShape) {
  auto rows = expr_functions();
  ASSERT_EQ(rows.size(), 68u);
  EXPECT_EQ(rows[0].name, "abs");
  EXPECT_EQ(rows[27].name, "pi");
  EXPECT_EQ(rows[67].name, "r2");
  int bounded = 0;
  for (const ExprFunction& f : rows) {
    bounded += f.bounded_arg.has_value();
    EXPECT_EQ(find_expr_function(f.name), &f);
    EXPECT_LE(f.min_args, f.max_args);
  }
  EXPECT_EQ(bounded, 16);
  EXPECT_EQ(find_expr_function("polyfit")->bound, 6u);
  EXPECT_EQ(*find_expr_function("rolling_corr")->bounded_arg, 2u);
  EXPECT_EQ(find_expr_function("LAST"), nullptr);
}

TEST(PlaygroundExprKernels, LineFitMeanStdAndQuantiles) {
  LineFit f = fit_line({1, 3, 5}, {0, 1, 2});
  EXPECT_EQ(f.slope, 2);
  EXPECT_EQ(f.intercept, 1);
  EXPECT_EQ(f.r2, 1);
  EXPECT_EQ(f.pairs, 3u);
  LineFit flat = fit_line({1, 3, 5}, {2, 2, 2});
  EXPECT_TRUE(std::isnan(flat.slope) && std::isnan(flat.intercept) && std::isnan(flat.r2));
  MeanStd ms = mean_and_std({2, 4, 4, 4, 5, 5, 7, 9});
  EXPECT_EQ(ms.mean, 5);
  EXPECT_NEAR(ms.std, 2.138, 1e-3);
  EXPECT_TRUE(std::isnan(mean_and_std({NAN, 3}).std));
  EXPECT_EQ(rolling_quantile_column({1, 2, 3, 4}, 4, 0.5)[3], 2.5);
  EXPECT_EQ(finite_values({1, NAN, INFINITY, 2}), (std::vector<double>{1, 2}));
  EXPECT_EQ(eval_window_function("nope", {1, 2}, nullptr, 1, 1).size(), 2u);
  EXPECT_TRUE(eval_window_function("rolling_corr", {1, 2}, nullptr, 1, 3).empty());
  // Huge windows from direct callers do not allocate per window length.
  EXPECT_TRUE(std::isnan(eval_window_function("rolling_std", {1, 2}, nullptr, UINT64_MAX, 2)[1]));
}

TEST(PlaygroundExprKernels, RollingStdOfConstantRunIsExactlyZeroAfterLargeValues) {
  std::vector<double> x;
  for (int i = 0; i < 50; ++i) x.push_back(1e9 + i * 12345.678);
  for (int i = 0; i < 50; ++i) x.push_back(0.1);
  auto s = eval_window_function("rolling_std", x, nullptr, 7, 2);
  for (size_t j = 57; j < x.size(); ++j) EXPECT_EQ(s[j], 0.0) << j;
  auto z = eval_window_function("zscore", x, nullptr, 7, 2);
  for (size_t j = 57; j < x.size(); ++j) EXPECT_TRUE(std::isnan(z[j])) << j;
}

TEST(PlaygroundExprPoints, TimeToXAndSeriesValue) {
  std::vector<double> xs;
  for (int i = 0; i < 100; ++i) xs.push_back(1000.0 + i);
  ExprContext none;
  auto bar = [&](int64_t b) { return time_to_x(TimeValue{TimeValue::Kind::bar, 0, b, nullptr}, xs, none); };
  EXPECT_EQ(bar(-1), 1099);
  EXPECT_EQ(bar(-500), 1000);
  EXPECT_EQ(bar(999), 1099);
  EXPECT_EQ(bar(0), 1000);
  EXPECT_FALSE(time_to_x(TimeValue{TimeValue::Kind::bar, 0, 0, nullptr}, {}, none));
  EXPECT_EQ(time_to_x(TimeValue{TimeValue::Kind::ms, 5.5, 0, nullptr}, {}, none), 5.5);
  EXPECT_FALSE(time_to_x(TimeValue{}, xs, none));

  ToolTableMap tables;
  ParamValues params{{"t0", 42.0}, {"s", std::string("x")}};
  ManualClock clock;
  ComputeBudget budget = make_compute_budget(clock);
  ExprContext ctx{&tables, &params, &budget};
  auto expr_time = [&](const char* text) {
    std::shared_ptr<const Expr> e(std::move(*parse_expression(text)));
    return time_to_x(TimeValue{TimeValue::Kind::expression, 0, 0, e}, xs, ctx);
  };
  EXPECT_EQ(expr_time("$t0 + 1"), 43);
  EXPECT_FALSE(expr_time("$s"));
  EXPECT_FALSE(expr_time("$missing"));

  std::vector<SeriesPoints> drawn{{"a", {{0, 1}, {10, 2}}}, {"b", {{0, 5}, {4, 6}, {6, 7}}}};
  EXPECT_EQ(series_value_at(std::string("b"), 5, drawn, {}), 6);  // first of two equally near
  EXPECT_EQ(series_value_at(std::nullopt, 9, drawn, {}), 2);
  EXPECT_EQ(series_value_at(std::string("zz"), 1, drawn, {}), 1);
  EXPECT_EQ(series_value_at(std::nullopt, 3, {}, {{1, 100}, {4, 101}}), 101);
  EXPECT_FALSE(series_value_at(std::nullopt, 3, {}, {}));
}

}  // namespace
}  // namespace kova::playground
