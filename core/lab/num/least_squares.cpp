#include "core/lab/num/least_squares.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace kova::lab {

namespace {

// The incomplete-beta continued fraction by the modified Lentz method.
double beta_continued_fraction(double a, double b, double x) {
  constexpr double kFloor = 1e-300;
  constexpr double kEps = 1e-15;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 - qab * x / qap;
  if (std::fabs(d) < kFloor) d = kFloor;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 3000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kFloor) d = kFloor;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kFloor) c = kFloor;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kFloor) d = kFloor;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kFloor) c = kFloor;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kEps) break;
  }
  return h;
}

// lnΓ(a + b) − lnΓ(a). For large a the two log-gammas are big numbers whose
// rounding alone moves a p value by 1e-12 at a = 5,000 (a t test with 10,000
// degrees of freedom); there the difference is taken from Stirling's series
// term by term, with the leading terms written so that nothing cancels.
double log_gamma_ratio(double a, double b) {
  if (a < 100.0) return std::lgamma(a + b) - std::lgamma(a);
  const double z = a + b;
  auto tail = [](double x) {
    const double x2 = x * x;
    return (1.0 / 12.0 - (1.0 / 360.0 - (1.0 / 1260.0 - 1.0 / (1680.0 * x2)) / x2) / x2) / x;
  };
  return (a - 0.5) * std::log1p(b / a) + b * std::log(z) - b + (tail(z) - tail(a));
}

}  // namespace

double incomplete_beta(double a, double b, double x) { return incomplete_beta(a, b, x, 1.0 - x); }

double incomplete_beta(double a, double b, double x, double one_minus_x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  // lnΓ(a + b) − lnΓ(a) − lnΓ(b), the larger argument paired with a + b.
  const auto lab_log_gamma_front = [](double p, double q) {
    return p >= q ? log_gamma_ratio(p, q) - std::lgamma(q) : log_gamma_ratio(q, p) - std::lgamma(p);
  };
  const double front =
      std::exp(a * std::log(x) + b * std::log(one_minus_x) + lab_log_gamma_front(a, b));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_continued_fraction(a, b, x) / a;
  return 1.0 - front * beta_continued_fraction(b, a, one_minus_x) / b;
}

double student_t_p(double t, double df) {
  if (df == 0.0 || !std::isfinite(t)) return std::nan("");
  const double x = df / (t * t + df);
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  // 1 − x from t directly: for a small t and many degrees of freedom x is
  // within 1e-6 of 1, and 1.0 − x would keep only ten good digits.
  return incomplete_beta(df / 2.0, 0.5, x, t * t / (t * t + df));
}

double normal_p(double t) {
  if (!std::isfinite(t)) return std::nan("");
  return std::erfc(std::fabs(t) / std::sqrt(2.0));
}

LabResult<FitResult> fit_least_squares(const FitDesign& design, ErrorsChoice errors) {
  const std::size_t width = design.rows.empty() ? 0 : design.rows.front().size();
  for (const std::vector<double>& row : design.rows)
    if (row.size() != width) return lab_fail("the design's rows differ in length");
  const NormalEquations ne = normal_equations(design.rows, design.y);
  const std::optional<LabMatrix> inv = invert_matrix(ne.xtx);
  if (!inv) return lab_fail("the terms are collinear (one is a combination of the others): drop one");
  const std::size_t k = ne.xtx.rows;
  const std::size_t n = design.rows.size();
  const std::vector<double> beta = mat_vec_mul(*inv, ne.xty);

  const std::size_t m = std::min(n, design.y.size());
  std::vector<double> resid(m);
  double rss = 0.0;
  for (std::size_t t = 0; t < m; ++t) {
    double fit = 0.0;
    const std::vector<double>& x = design.rows[t];
    for (std::size_t c = 0; c < k; ++c) fit += x[c] * beta[c];
    resid[t] = design.y[t] - fit;
    rss += resid[t] * resid[t];
  }
  double centre = 0.0;
  if (design.intercept || design.y.empty()) {
    for (double v : design.y) centre += v;
    centre = design.y.empty() ? 0.0 : centre / static_cast<double>(design.y.size());
  }
  double tss = 0.0;
  for (double v : design.y) tss += (v - centre) * (v - centre);

  LabMatrix cov;
  if (errors.kind == ErrorsKind::classical) {
    cov = *inv;
    const double s2 = rss / (static_cast<double>(n) - static_cast<double>(k));
    for (double& v : cov.values) v *= s2;
  } else {
    cov = mat_mul(mat_mul(*inv, hac_meat(design.rows, resid, errors.lags)), *inv);
  }

  FitResult r;
  r.model = "ols";
  r.names = design.names;
  r.coef = beta;
  r.se.resize(k);
  r.t.resize(k);
  r.p.resize(k);
  const double df = static_cast<double>(n) - static_cast<double>(k);
  for (std::size_t c = 0; c < k; ++c) {
    const double var = cov.at(c, c);
    r.se[c] = var > 0.0 ? std::sqrt(var) : 0.0;
    r.t[c] = beta[c] / r.se[c];
    r.p[c] = errors.kind == ErrorsKind::classical ? student_t_p(r.t[c], df) : normal_p(r.t[c]);
  }
  r.errors = errors.kind == ErrorsKind::classical ? std::string("classical")
                                                  : fmt::format("Newey-West HAC, {} lags", errors.lags);
  r.n = n;
  r.r2 = 1.0 - rss / tss;
  return r;
}

double quantile_of_finite(std::span<const double> values, double q) {
  std::vector<double> v;
  v.reserve(values.size());
  for (double x : values)
    if (std::isfinite(x)) v.push_back(x);
  if (v.empty() || std::isnan(q)) return std::nan("");
  std::sort(v.begin(), v.end());
  q = std::clamp(q, 0.0, 1.0);
  const double pos = q * static_cast<double>(v.size() - 1);
  const std::size_t i = static_cast<std::size_t>(pos);
  const std::size_t j = std::min(i + 1, v.size() - 1);
  return v[i] + (v[j] - v[i]) * (pos - static_cast<double>(i));
}

}  // namespace kova::lab
