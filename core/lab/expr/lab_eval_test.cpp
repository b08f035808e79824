#include "core/lab/expr/lab_eval.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/lab/frame/frame_columns.h"
#include "testing/lab/small_frame.h"

namespace kova::lab {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

LabResult<std::vector<double>> eval(const DecisionFrame& f, std::string_view text) {
  auto t = parse_lab_expr(text);
  if (!t) return tl::unexpected(t.error());
  auto c = eval_expr_node(f, *t);
  if (!c) return tl::unexpected(c.error());
  return c->values;
}

std::vector<double> values(const DecisionFrame& f, std::string_view text) {
  auto v = eval(f, text);
  EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error());
  return v ? *v : std::vector<double>(f.rows(), -12345.0);
}

// 1, 0, NaN, 1: x with a missing value at row 2.
DecisionFrame logic_frame() {
  DecisionFrame f = testing::small_frame({4});
  add_column(f, "x", {2, 0, kNaN, 5}, ColumnKind::base);
  add_column(f, "y", {1, kNaN, 3, kNaN}, ColumnKind::base);
  return f;
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(LabEval, OperatorsAndThreeValuedLogic) {
  const DecisionFrame f = logic_frame();
  struct Case {
    const char* text;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"x > 1 and 0", {0, 0, 0, 0}},
      {"x > 1 or 1", {1, 1, 1, 1}},
      {"x > 1 or 0", {1, 0, kNaN, 1}},
      {"not (x > 1)", {0, 1, kNaN, 0}},
      {"x and y", {1, 0, kNaN, kNaN}},
      {"x or y", {1, kNaN, 1, 1}},
      {"x / 0", {kNaN, kNaN, kNaN, kNaN}},
      {"1e300 * 1e300", {kNaN, kNaN, kNaN, kNaN}},
      {"-x", {-2, -0.0, kNaN, -5}},
      {"x ^ 2 - 1", {3, -1, kNaN, 24}},
      {"x == 0", {0, 1, kNaN, 0}},
      {"x != 0", {1, 0, kNaN, 1}},
      {"x >= 2", {1, 0, kNaN, 1}},
      {"x <= 2", {1, 1, kNaN, 0}},
      {"sign(x - 2)", {0, -1, kNaN, 1}},
      {"sign(-0)", {0, 0, 0, 0}},
      {"sqrt(-1) + log(0)", {kNaN, kNaN, kNaN, kNaN}},
      {"abs(-1e300)", {1e300, 1e300, 1e300, 1e300}},
      {"exp(1000)", {kNaN, kNaN, kNaN, kNaN}},
      {"min(x, y)", {1, kNaN, kNaN, kNaN}},
      {"max(x, 3)", {3, 3, kNaN, 5}},
      {"clamp(x, 5, 1)", {1, 1, kNaN, 1}},
      {"clamp(x, y, 4)", {2, 0, kNaN, 4}},
      {"between(x, 1, y)", {0, kNaN, kNaN, kNaN}},
      {"between(x, 0, 2)", {1, 1, kNaN, 0}},
      {"if(x, 7, 7)", {7, 7, kNaN, 7}},
      {"if(x - 2, y, 9)", {9, kNaN, kNaN, kNaN}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = values(f, c.text);
    ASSERT_EQ(got.size(), c.want.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(same(got[i], c.want[i]) && (std::isnan(got[i]) || std::signbit(got[i]) == std::signbit(c.want[i])))
          << c.text << " row " << i << ": " << got[i];
  }
}

TEST(LabEval, LookAheadIsRefusedForDecisions) {
  DecisionFrame f = testing::small_frame({20, 20});
  for (const char* text : {"close > 0 and fwd(30) > 0", "fwd_30m > 0", "fwd_close > 0", "lead(close) > close",
                           "sma(lead(close, 2), 3) > 1"}) {
    auto t = parse_lab_expr(text);
    ASSERT_TRUE(t.has_value());
    auto got = eval_lab_expr(f, *t, "a rule");
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error(), "a rule `" + lab_expr_text(*t) +
                               "` reads the future (fwd / lead / a fwd_ target): a decision may only use what was "
                               "known when it is made");
    EXPECT_TRUE(eval_expr_node(f, *t).has_value()) << text;
  }
  auto ok = eval_lab_expr(f, *parse_lab_expr("lag(close) < close"), "the alert");
  EXPECT_TRUE(ok.has_value());
  auto unknown = eval_lab_expr(f, *parse_lab_expr("foo > 1"), "a rule");
  EXPECT_EQ(unknown.error().rfind("unknown variable 'foo'; variables: ", 0), 0u);
}

TEST(LabEval, ArgumentReaders) {
  const DecisionFrame f = testing::small_frame({10});
  const std::pair<const char*, const char*> errors[] = {
      {"lag(close, 0)", "lag's window is 1 to 5,000 bars"},
      {"lag(close, 0.6)", "lag's window is 1 to 5,000 bars"},
      {"sma(close, 5000.4)", "sma's window is 1 to 5,000 bars"},
      {"lag(close, close)", "lag's window must be a number written in the expression"},
      {"lag(nothing, 0)", "lag's window is 1 to 5,000 bars"},  // the window is read before the column
      {"ret(7)", "ret(n): n is 5 to 390 minutes, in steps of 5 (the bars are 5 minutes)"},
      {"ret(395)", "ret(n): n is 5 to 390 minutes, in steps of 5 (the bars are 5 minutes)"},
      {"rv(-5)", "rv(n): n is 5 to 390 minutes, in steps of 5 (the bars are 5 minutes)"},
      {"orh(1 + 4)", "orh's minutes must be a number written in the expression"},
  };
  for (auto& [text, want] : errors) {
    auto v = eval(f, text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error(), want) << text;
  }
  const std::vector<double> one = values(f, "lag(close, 1)");
  const std::vector<double> rounded = values(f, "lag(close, 1.4)");
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_TRUE(same(one[i], rounded[i]));
  EXPECT_EQ(*constant_arg("x", *parse_lab_expr("--3")), 3.0);
  EXPECT_EQ(*window_arg("sma", *parse_lab_expr("2.5")), 3u);
  EXPECT_EQ(*minutes_arg("ret", *parse_lab_expr("390")), 78u);
  EXPECT_EQ(eval_lab_function(f, "nope", {}).error(), "'nope' is not a Lab function");
}

TEST(LabEval, SessionFunctions) {
  const DecisionFrame f = testing::small_frame({8, 8});
  const std::vector<double>& c = f.find("close")->values;
  const std::vector<double> lag = values(f, "lag(close, 1)");
  const std::vector<double> diff = values(f, "diff(close, 2)");
  const std::vector<double> lead = values(f, "lead(close, 1)");
  const std::vector<double> ret = values(f, "ret(5)");
  const std::vector<double> fwd = values(f, "fwd(10)");
  const std::vector<double> rv = values(f, "rv(5)");
  const std::vector<double> orh = values(f, "orh(30)");
  for (std::size_t s : {0u, 8u}) {
    EXPECT_TRUE(std::isnan(lag[s]));
    EXPECT_TRUE(std::isnan(diff[s + 1]));
    EXPECT_TRUE(std::isnan(ret[s]));
    EXPECT_TRUE(std::isnan(lead[s + 7]));
    EXPECT_TRUE(std::isnan(fwd[s + 6]));
    EXPECT_TRUE(std::isnan(rv[s]) && std::isnan(rv[s + 1]));
    for (std::size_t i = s; i < s + 5; ++i) EXPECT_TRUE(std::isnan(orh[i]));
    double hi = -1e9;
    for (std::size_t i = s; i < s + 6; ++i) hi = std::max(hi, c[i] + 1);
    EXPECT_EQ(orh[s + 5], hi);
    EXPECT_EQ(orh[s + 7], hi);
  }
  EXPECT_EQ(lag[3], c[2]);
  EXPECT_EQ(diff[3], c[3] - c[1]);
  EXPECT_EQ(lead[3], c[4]);
  EXPECT_DOUBLE_EQ(ret[3], std::log(c[3] / c[2]) * 10'000);
  EXPECT_DOUBLE_EQ(fwd[3], std::log(c[5] / c[3]) * 10'000);
  const double r1 = std::log(c[2] / c[1]), r2 = std::log(c[3] / c[2]), m = (r1 + r2) / 2;
  EXPECT_NEAR(rv[3], std::sqrt((r1 - m) * (r1 - m) + (r2 - m) * (r2 - m)) * 140.19985734657507 * 100, 1e-9);
  EXPECT_FALSE(std::isnan(rv[2]));
}

TEST(LabEval, RollingWindowsCrossSessionsAndNeedEightyPercent) {
  DecisionFrame f = testing::small_frame({6, 6});
  std::vector<double> x(12);
  for (std::size_t i = 0; i < 12; ++i) x[i] = double(i);
  x[3] = kNaN;
  x[4] = kNaN;
  add_column(f, "x", x, ColumnKind::base);
  const std::vector<double> sma10 = values(f, "sma(x, 10)");  // rows 0..9: 2 missing of 10
  EXPECT_DOUBLE_EQ(sma10[9], (0 + 1 + 2 + 5 + 6 + 7 + 8 + 9) / 8.0);
  EXPECT_TRUE(std::isnan(sma10[8]));
  f.columns["x"].values[5] = kNaN;  // three missing
  EXPECT_TRUE(std::isnan(values(f, "sma(x, 10)")[9]));
  const std::vector<double> sma = values(f, "sma(close, 3)");  // crosses into the second session
  const std::vector<double>& c = f.find("close")->values;
  EXPECT_DOUBLE_EQ(sma[6], (c[4] + c[5] + c[6]) / 3);
  const std::vector<double> rank = values(f, "rank(close, 5)");
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(rank[i]));
  EXPECT_FALSE(std::isnan(rank[5]));
  add_column(f, "flat", std::vector<double>(12, 3.0), ColumnKind::base);
  EXPECT_EQ(values(f, "rank(flat, 5)")[7], 0.0);
  EXPECT_TRUE(std::isnan(values(f, "z(flat, 4)")[7]));
  EXPECT_EQ(values(f, "std(flat, 1)")[7], 0.0);  // divisor max(c − 1, 1)
}

}  // namespace
}  // namespace kova::lab
