#include "core/lab/num/lab_matrix.h"

#include <cmath>
#include <utility>

namespace kova::lab {

NormalEquations normal_equations(const DesignRows& rows, std::span<const double> target,
                                 std::optional<std::span<const double>> weights) {
  const std::size_t k = rows.empty() ? 0 : rows.front().size();
  NormalEquations out{LabMatrix::zeros(k, k), std::vector<double>(k, 0.0)};
  double* a = out.xtx.values.data();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].size() < k) continue;  // a malformed row is never read past its end
    const double* x = rows[i].data();
    const double w = !weights ? 1.0 : i < weights->size() ? (*weights)[i] : 0.0;
    const double y = i < target.size() ? target[i] : 0.0;
    for (std::size_t p = 0; p < k; ++p) {
      const double g = x[p] * w;
      // NaN compares unequal to 0 and is summed, so it shows in the result.
      if (g == 0.0) continue;
      out.xty[p] += y * g;
      double* arow = a + p * k;
      for (std::size_t c = p; c < k; ++c) arow[c] += x[c] * g;
    }
  }
  for (std::size_t p = 0; p < k; ++p)
    for (std::size_t c = p + 1; c < k; ++c) a[c * k + p] = a[p * k + c];
  return out;
}

std::optional<LabMatrix> invert_matrix(const LabMatrix& m) {
  const std::size_t k = m.rows;
  if (m.cols != k) return std::nullopt;
  double largest = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    const double d = std::fabs(m.at(i, i));
    if (d > largest) largest = d;  // NaN never compares above
  }
  const double tolerance = 1e-12 * std::max(largest, 1e-300);
  LabMatrix a = m;
  LabMatrix inv = LabMatrix::zeros(k, k);
  for (std::size_t i = 0; i < k; ++i) inv.at(i, i) = 1.0;
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    double best = std::fabs(a.at(col, col));
    for (std::size_t r = col + 1; r < k; ++r) {
      const double v = std::fabs(a.at(r, col));
      if (v > best) {
        best = v;
        pivot = r;
      }
    }
    if (!(best > tolerance)) return std::nullopt;
    if (pivot != col) {
      for (std::size_t c = 0; c < k; ++c) {
        std::swap(a.at(pivot, c), a.at(col, c));
        std::swap(inv.at(pivot, c), inv.at(col, c));
      }
    }
    const double p = a.at(col, col);
    for (std::size_t c = 0; c < k; ++c) {
      a.at(col, c) /= p;
      inv.at(col, c) /= p;
    }
    for (std::size_t r = 0; r < k; ++r) {
      if (r == col) continue;
      const double f = a.at(r, col);
      if (f == 0.0) continue;
      for (std::size_t c = 0; c < k; ++c) {
        a.at(r, c) -= f * a.at(col, c);
        inv.at(r, c) -= f * inv.at(col, c);
      }
    }
  }
  return inv;
}

std::vector<double> mat_vec_mul(const LabMatrix& m, std::span<const double> v) {
  std::vector<double> out(m.rows, 0.0);
  for (std::size_t i = 0; i < m.rows; ++i) {
    double s = 0.0;
    for (std::size_t j = 0; j < m.cols && j < v.size(); ++j) s += m.at(i, j) * v[j];
    out[i] = s;
  }
  return out;
}

LabMatrix mat_mul(const LabMatrix& a, const LabMatrix& b) {
  LabMatrix c = LabMatrix::zeros(a.rows, b.cols);
  for (std::size_t i = 0; i < a.rows; ++i) {
    double* crow = &c.values[i * b.cols];
    for (std::size_t m = 0; m < a.cols && m < b.rows; ++m) {
      const double f = a.at(i, m);
      if (f == 0.0) continue;
      const double* brow = &b.values[m * b.cols];
      for (std::size_t j = 0; j < b.cols; ++j) crow[j] += f * brow[j];
    }
  }
  return c;
}

LabMatrix hac_meat(const DesignRows& rows, std::span<const double> residuals, std::size_t lags) {
  const std::size_t k = rows.empty() ? 0 : rows.front().size();
  const std::size_t n = std::min(rows.size(), residuals.size());
  // With u_t = e_t x_t the lag sums fold into one pass:
  //   Σ_l w_l Σ_t (u_t u_{t−l}' + u_{t−l} u_t') = Σ_t (u_t v_t' + v_t u_t'),
  //   v_t = Σ_{l=1..min(L,t)} w_l u_{t−l},
  // so each row costs L·k for v and k² for the symmetric update instead of
  // L·k² for the lag products.
  std::vector<double> u(n * k);
  for (std::size_t t = 0; t < n; ++t)
    for (std::size_t c = 0; c < k && c < rows[t].size(); ++c) u[t * k + c] = residuals[t] * rows[t][c];
  std::vector<double> weight(lags + 1);
  for (std::size_t l = 1; l <= lags; ++l)
    weight[l] = 1.0 - static_cast<double>(l) / static_cast<double>(lags + 1);
  LabMatrix s = LabMatrix::zeros(k, k);
  std::vector<double> v(k), a(k);
  for (std::size_t t = 0; t < n; ++t) {
    const double* ut = &u[t * k];
    std::fill(v.begin(), v.end(), 0.0);
    for (std::size_t l = 1; l <= std::min(lags, t); ++l) {
      const double w = weight[l];
      const double* us = &u[(t - l) * k];
      for (std::size_t c = 0; c < k; ++c) v[c] += w * us[c];
    }
    for (std::size_t c = 0; c < k; ++c) a[c] = ut[c] + v[c];
    // Upper triangle of u u' + u v' + v u' = u a' + v u'.
    for (std::size_t p = 0; p < k; ++p) {
      const double up = ut[p], vp = v[p];
      double* srow = &s.values[p * k];
      for (std::size_t c = p; c < k; ++c) srow[c] += up * a[c] + vp * ut[c];
    }
  }
  for (std::size_t p = 0; p < k; ++p)
    for (std::size_t c = p + 1; c < k; ++c) s.values[c * k + p] = s.values[p * k + c];
  return s;
}

}  // namespace kova::lab
