#pragma once
// The lab's ordinary least-squares fit with classical or Newey-West errors,
// its two-sided p values and the quantile of a series' finite values.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/lab/lab_result.h"
#include "core/lab/num/lab_matrix.h"

namespace kova::lab {

// The design of a fit: complete rows only, every value finite.
struct FitDesign {
  std::string target;                // the target expression's canonical text
  std::vector<std::string> names;    // "(Intercept)" first when `intercept`
  DesignRows rows;                   // one row per kept frame row, k values each
  std::vector<double> y;             // the target of each row
  std::vector<std::size_t> row_index;  // frame row of each row, ascending
  bool intercept = false;            // the first column is the constant 1
};

enum class ErrorsKind : uint8_t { classical, hac };

// How a fit reports its covariance; `lags` is read only with hac.
struct ErrorsChoice {
  ErrorsKind kind = ErrorsKind::classical;
  std::size_t lags = 0;
};

// What every coefficient fit of the lab answers with.
struct FitResult {
  std::string model;
  std::vector<std::string> names;
  std::vector<double> coef;
  std::vector<double> se;
  std::vector<double> t;
  std::vector<double> p;
  std::string errors;
  std::vector<std::string> notes;
  std::size_t n = 0;
  double r2 = 0.0;
};

// OLS over the design. Fails only with "the terms are collinear (one is a
// combination of the others): drop one". Classical p values from Student's t
// with n − k degrees of freedom (NaN when n = k), Newey-West ones from the
// normal distribution.
LabResult<FitResult> fit_least_squares(const FitDesign& design, ErrorsChoice errors);

// Two-sided p value of t under Student's t with `df` degrees of freedom (NaN
// for df 0 or a t that is not finite), by the regularized incomplete beta.
double student_t_p(double t, double df);
// Two-sided p value of t under the normal distribution: erfc(|t| / √2).
double normal_p(double t);
// I_x(a, b), the regularized incomplete beta function (0 < x < 1).
double incomplete_beta(double a, double b, double x);
// The same with 1 − x given by the caller, who may know it to more digits.
double incomplete_beta(double a, double b, double x, double one_minus_x);

// The q quantile (clamped to 0..1, linear between order statistics) of the
// finite values; NaN without any or for a NaN q.
double quantile_of_finite(std::span<const double> values, double q);

}  // namespace kova::lab
