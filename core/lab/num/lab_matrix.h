#pragma once
// The lab's small dense linear algebra: weighted normal equations, Gauss-Jordan
// inversion, products and the Newey-West middle matrix. Pure functions over
// values the caller owns; any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kova::lab {

// rows × cols doubles, row after row.
struct LabMatrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> values;

  static LabMatrix zeros(std::size_t r, std::size_t c) { return {r, c, std::vector<double>(r * c, 0.0)}; }
  double& at(std::size_t r, std::size_t c) { return values[r * cols + c]; }
  double at(std::size_t r, std::size_t c) const { return values[r * cols + c]; }
};

// One observation per entry, each with the same k values (k from the first).
using DesignRows = std::vector<std::vector<double>>;

struct NormalEquations {
  LabMatrix xtx;            // k × k, X'WX
  std::vector<double> xty;  // k, X'Wy
};

// X'WX and X'Wy (W = 1 without weights, else one weight per row). Terms whose
// weighted value is 0 on a row cost nothing there; the upper triangle is summed
// and mirrored. No rows gives k = 0.
NormalEquations normal_equations(const DesignRows& rows, std::span<const double> target,
                                 std::optional<std::span<const double>> weights = std::nullopt);

// The inverse of a square matrix by Gauss-Jordan elimination with partial
// pivoting (ties go to the first row); nothing when a pivot is not above
// 1e-12 × max(largest absolute diagonal value, 1e-300).
std::optional<LabMatrix> invert_matrix(const LabMatrix& a);

// M v, summed in column order; a matrix without columns gives zeros.
std::vector<double> mat_vec_mul(const LabMatrix& m, std::span<const double> v);

// A B, accumulated row by row, skipping entries of A that are 0.
LabMatrix mat_mul(const LabMatrix& a, const LabMatrix& b);

// The Newey-West middle matrix: Σ e_t² x_t x_t' plus, for each lag l = 1..L,
// (1 − l / (L + 1)) Σ_{t ≥ l} e_t e_{t−l} (x_t x_{t−l}' + x_{t−l} x_t'). Lags
// count rows, across sessions. k from the first row; at least one row.
LabMatrix hac_meat(const DesignRows& rows, std::span<const double> residuals, std::size_t lags);

}  // namespace kova::lab
