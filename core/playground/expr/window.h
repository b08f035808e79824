#pragma once
// Numeric kernels over plain columns: lags, rolling windows, ranks, running
// totals, crossings and fits. Pure: they never fail, never charge a budget
// (callers charge first) and skip values that are not finite. A window is a
// window of rows; the warm-up rows 0 to n - 2 of a rolling result are missing.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kova::playground {

using Column = std::vector<double>;

// lag, diff, pct_change, log_return, rolling_mean, sma, ema, rolling_std,
// rolling_min, rolling_max, rolling_sum, rolling_corr (with `y`), zscore
// (`arg_count` 1: over the whole column), percentile_rank, rank, cumsum,
// cummax, cummin. Another name gives a column of missing values.
// Linear in the rows (percentile_rank: n log n per row at worst).
Column eval_window_function(std::string_view name, const Column& x, const Column* y, uint64_t n, size_t arg_count);

// The q quantile (0..1) of the finite values of each n-row window, by linear
// interpolation. Keeps the window sorted as it slides.
Column rolling_quantile_column(const Column& x, uint64_t n, double q);

// The least-squares polynomial of y on x (degree 1..6, 0 counting as 1) at
// each point; all missing with too few pairs or a singular system.
Column fit_polynomial(const Column& y, const Column& x, uint64_t degree, const Column& points);

enum class CrossDirection : uint8_t { above, below };
Column crossing_flags(const Column& a, const Column& b, CrossDirection dir);

Column row_numbers(size_t n);

struct LineFit {
  double slope;
  double intercept;
  double r2;
  uint64_t pairs;
};
LineFit fit_line(const Column& y, const Column& x);

struct MeanStd {
  double mean;
  double std;
};
// The mean and the sample standard deviation (two passes) of the finite values.
MeanStd mean_and_std(const Column& x);

Column finite_values(const Column& x);

}  // namespace kova::playground
