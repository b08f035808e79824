#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/lab/expr/rolling.h"
#include "core/lab/num/lab_numbers.h"
#include "core/lab/num/least_squares.h"
#include "testing/lab/testdata_path.h"

namespace kova::lab {
namespace {

namespace bj = boost::json;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bj::value fixture(const char* name) {
  auto v = json::parse_strict(testing::read_source_file(std::string("core/lab/num/testdata/") + name));
  EXPECT_TRUE(v.has_value()) << name;
  return v ? *v : bj::value();
}

double num(const bj::value& v) { return v.is_null() ? kNaN : v.to_number<double>(); }

std::vector<double> nums(const bj::value& v) {
  std::vector<double> out;
  for (const bj::value& e : v.as_array()) out.push_back(num(e));
  return out;
}

DesignRows rows_of(const bj::value& v) {
  DesignRows out;
  for (const bj::value& r : v.as_array()) out.push_back(nums(r));
  return out;
}

// Relative agreement; a reference null means "not a finite number".
void expect_close(double got, double want, double rel, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_FALSE(std::isfinite(got)) << what;
    return;
  }
  EXPECT_NEAR(got, want, rel * std::max(std::fabs(want), 1e-300)) << what;
}

TEST(LabNumerics, LeastSquaresAgreesWithStatsmodels) {
  const bj::value doc = fixture("ols.json");
  const std::vector<double> y = nums(doc.at("y"));
  for (const bj::value& c : doc.at("cases").as_array()) {
    const std::string name(c.at("name").as_string());
    const std::string kind(c.at("errors").as_string());
    SCOPED_TRACE(name + " " + kind);
    FitDesign d;
    d.intercept = c.at("intercept").as_bool();
    d.rows = rows_of(doc.at(d.intercept ? "rows" : "no_intercept_rows"));
    d.y = y;
    d.names.resize(d.rows.front().size(), "x");
    ErrorsChoice errors;
    if (kind != "classical") errors = {ErrorsKind::hac, std::stoul(kind.substr(4))};
    auto fit = fit_least_squares(d, errors);
    ASSERT_TRUE(fit.has_value()) << fit.error();
    const char* fields[] = {"coef", "se", "t"};
    const std::vector<double>* got[] = {&fit->coef, &fit->se, &fit->t};
    for (int f = 0; f < 3; ++f) {
      const std::vector<double> want = nums(c.at(fields[f]));
      ASSERT_EQ(got[f]->size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) expect_close((*got[f])[i], want[i], 1e-9, fields[f]);
    }
    const std::vector<double> p = nums(c.at("p"));
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(fit->p[i], p[i], 1e-12) << "p " << i;
    expect_close(fit->r2, num(c.at("r2")), 1e-9, "r2");
    EXPECT_EQ(fit->errors, kind == "classical" ? "classical" : "Newey-West HAC, " + kind.substr(4) + " lags");
    EXPECT_EQ(fit->model, "ols");
    EXPECT_EQ(fit->n, y.size());
  }
}

TEST(LabNumerics, InverseAgreesWithNumpy) {
  const bj::value doc = fixture("inverse.json");
  for (const bj::value& c : doc.at("cases").as_array()) {
    SCOPED_TRACE(std::string(c.at("name").as_string()));
    const DesignRows m = rows_of(c.at("matrix"));
    LabMatrix a = LabMatrix::zeros(m.size(), m.size());
    for (size_t i = 0; i < m.size(); ++i)
      for (size_t j = 0; j < m.size(); ++j) a.at(i, j) = m[i][j];
    auto inv = invert_matrix(a);
    ASSERT_TRUE(inv.has_value());
    const DesignRows want = rows_of(c.at("inverse"));
    for (size_t i = 0; i < m.size(); ++i)
      for (size_t j = 0; j < m.size(); ++j) {
        if (want[i][j] == 0.0) EXPECT_NEAR(inv->at(i, j), 0.0, 1e-12);
        else expect_close(inv->at(i, j), want[i][j], 1e-9, "entry");
      }
  }
}

TEST(LabNumerics, QuantileAgreesWithNumpy) {
  const bj::value doc = fixture("quantile.json");
  const std::vector<double> values = nums(doc.at("values"));
  // The fixture writes its infinity as null: put it back so it is dropped as one.
  std::vector<double> with_inf = values;
  with_inf[55] = std::numeric_limits<double>::infinity();
  for (const bj::value& c : doc.at("cases").as_array()) {
    const double q = num(c.at("q"));
    expect_close(quantile_of_finite(with_inf, q), num(c.at("want")), 1e-9, "q " + std::to_string(q));
  }
}

TEST(LabNumerics, QuantileEdgeCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> v{3, kNaN, 1, 2};
  EXPECT_EQ(quantile_of_finite(v, 0.5), 2.0);
  EXPECT_EQ(quantile_of_finite(v, 0.25), 1.5);
  EXPECT_EQ(quantile_of_finite(v, 1.7), 3.0);
  EXPECT_EQ(quantile_of_finite(v, -1.0), 1.0);
  EXPECT_TRUE(std::isnan(quantile_of_finite(v, kNaN)));
  EXPECT_TRUE(std::isnan(quantile_of_finite(std::vector<double>{kNaN, inf}, 0.5)));
}

TEST(LabNumerics, StudentPAgreesWithScipy) {
  const bj::value doc = fixture("t_p.json");
  for (const bj::value& c : doc.at("cases").as_array()) {
    const double t = num(c.at("t")), df = num(c.at("df"));
    EXPECT_NEAR(student_t_p(t, df), num(c.at("want")), 1e-12) << "t " << t << " df " << df;
  }
}

TEST(LabNumerics, PValueEdges) {
  EXPECT_EQ(student_t_p(0.0, 10), 1.0);
  EXPECT_TRUE(std::isnan(student_t_p(2.0, 0)));
  EXPECT_TRUE(std::isnan(student_t_p(std::numeric_limits<double>::infinity(), 5)));
  EXPECT_NEAR(normal_p(1.959964), 0.05, 5e-7);
  EXPECT_NEAR(normal_p(-1.959964), 0.05, 5e-7);
  EXPECT_TRUE(std::isnan(normal_p(kNaN)));
}

TEST(LabNumerics, CollinearDesignsAreRefused) {
  const char* kText = "the terms are collinear (one is a combination of the others): drop one";
  FitDesign same, sum;
  for (int i = 0; i < 50; ++i) {
    const double a = std::sin(i * 0.7), b = std::cos(i * 1.3);
    same.rows.push_back({1.0, a, a});
    sum.rows.push_back({1.0, a, b, a + b});
    same.y.push_back(a + 0.1 * i);
    sum.y.push_back(b - 0.2 * i);
  }
  for (const FitDesign* d : {&same, &sum}) {
    auto r = fit_least_squares(*d, {});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kText);
  }
}

TEST(LabNumerics, ConstantOnlyFitIsTheMean) {
  FitDesign d;
  d.intercept = true;
  d.names = {"(Intercept)"};
  for (double v : {1.0, 2.0, 4.0, 9.0}) {
    d.rows.push_back({1.0});
    d.y.push_back(v);
  }
  auto r = fit_least_squares(d, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_DOUBLE_EQ(r->coef[0], 4.0);
  EXPECT_DOUBLE_EQ(r->r2, 0.0);
  EXPECT_EQ(r->notes.size(), 0u);
  // n = k: no degrees of freedom left, so no p value.
  d.rows.resize(1);
  d.y.resize(1);
  r = fit_least_squares(d, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(std::isnan(r->p[0]));
}

TEST(LabNumerics, MatrixKit) {
  LabMatrix swap{2, 2, {0, 1, 1, 0}};
  auto inv = invert_matrix(swap);
  ASSERT_TRUE(inv.has_value());
  EXPECT_EQ(inv->values, swap.values);
  EXPECT_FALSE(invert_matrix(LabMatrix{2, 2, {1, 2, 2, 4}}).has_value());
  EXPECT_FALSE(invert_matrix(LabMatrix{2, 2, {0, 0, 0, 0}}).has_value());

  // Weighted normal equations: a zero weight drops the row, the lower half mirrors the upper.
  const DesignRows rows{{1, 2}, {1, 3}, {1, 100}};
  const std::vector<double> y{1, 2, 50}, w{1, 2, 0};
  NormalEquations ne = normal_equations(rows, y, std::span<const double>(w));
  EXPECT_EQ(ne.xtx.values, (std::vector<double>{3, 8, 8, 22}));
  EXPECT_EQ(ne.xty, (std::vector<double>{5, 14}));
  EXPECT_EQ(normal_equations({}, {}).xtx.rows, 0u);

  EXPECT_EQ(mat_vec_mul(LabMatrix{2, 0, {}}, {}), (std::vector<double>{0, 0}));
  EXPECT_EQ(mat_mul(LabMatrix{1, 2, {1, 2}}, LabMatrix{2, 1, {3, 4}}).values, (std::vector<double>{11}));

  // hac_meat at lag 1 adds the cross products with weight 1/2.
  const DesignRows x{{1.0}, {2.0}, {3.0}};
  const std::vector<double> e{1.0, -1.0, 2.0};
  EXPECT_DOUBLE_EQ(hac_meat(x, e, 0).values[0], 1 + 4 + 36);
  EXPECT_DOUBLE_EQ(hac_meat(x, e, 1).values[0], 41 + 0.5 * 2 * (-2.0 + -12.0));
}

TEST(LabNumerics, RollingAgreesWithNumpy) {
  const bj::value doc = fixture("rolling.json");
  std::vector<double> x = nums(doc.at("x"));
  x[150] = std::numeric_limits<double>::infinity();
  const std::pair<const char*, RollingKind> kinds[] = {{"sma", RollingKind::sma}, {"std", RollingKind::std},
                                                       {"z", RollingKind::z},     {"rmax", RollingKind::rmax},
                                                       {"rmin", RollingKind::rmin}, {"rank", RollingKind::rank}};
  for (const bj::value& c : doc.at("cases").as_array()) {
    const std::string kind(c.at("kind").as_string());
    const size_t n = c.at("n").to_number<size_t>();
    SCOPED_TRACE(kind + " " + std::to_string(n));
    RollingKind k = RollingKind::sma;
    for (auto& [name, value] : kinds)
      if (kind == name) k = value;
    const std::vector<double> got = rolling_stat(x, n, k);
    const std::vector<double> want = nums(c.at("want"));
    ASSERT_EQ(got.size(), want.size());
    // Sliding sums must stay within 1e-12 of the two-pass form. z divides
    // x − mean, a difference of two price-sized numbers, so it keeps fewer
    // digits than the mean it is made of, in either form.
    const double rel = k == RollingKind::z ? 1e-9 : 1e-12;
    for (size_t i = 0; i < want.size(); ++i) expect_close(got[i], want[i], rel, "row " + std::to_string(i));
  }
}

TEST(LabNumbers, TextsAndRounding) {
  const std::pair<double, const char*> texts[] = {
      {10, "10"}, {-3, "-3"}, {-0.0, "0"}, {0.5, "0.5"}, {1.23456789, "1.234568"}, {0.0000001, "0"},
      {-0.0000001, "-0"}, {1e15, "1000000000000000"}, {kNaN, "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"}};
  for (auto& [x, want] : texts) EXPECT_EQ(lab_number_text(x), want) << x;
  const std::tuple<double, int, double> rounds[] = {
      {123.456789, 6, 123.457}, {0.000123456789, 6, 0.000123457}, {1234567.8, 6, 1234570},
      {0.0123456789, 6, 0.0123457}, {0.30000000000000004, 6, 0.3}, {0.000123456, 4, 0.0001235},
      {1e-10, 6, 1e-10}, {-2.5, 1, -3}, {0.0, 6, 0.0}};
  for (auto& [x, s, want] : rounds) EXPECT_EQ(round_significant(x, s), want) << x;
  EXPECT_TRUE(std::isnan(round_significant(kNaN, 6)));
}

}  // namespace
}  // namespace kova::lab
