// The function table: the language's vocabulary, in its fixed order.

#include "core/playground/expr/functions.h"

namespace kova::playground {
namespace {

using FK = FunctionKind;
constexpr std::optional<uint64_t> kNoCount = std::nullopt;

constexpr ExprFunction kFunctions[] = {
    {kNoCount, "abs", "abs(x)", 1, 1, 0, FK::per_row},
    {kNoCount, "sqrt", "sqrt(x)", 1, 1, 0, FK::per_row},
    {kNoCount, "ln", "ln(x), natural log", 1, 1, 0, FK::per_row},
    {kNoCount, "log", "log(x), base 10", 1, 1, 0, FK::per_row},
    {kNoCount, "exp", "exp(x)", 1, 1, 0, FK::per_row},
    {kNoCount, "round", "round(x, digits=0)", 1, 2, 0, FK::per_row},
    {kNoCount, "floor", "floor(x)", 1, 1, 0, FK::per_row},
    {kNoCount, "ceil", "ceil(x)", 1, 1, 0, FK::per_row},
    {kNoCount, "sign", "sign(x): -1, 0, 1", 1, 1, 0, FK::per_row},
    {kNoCount, "if", "if(cond, a, b)", 3, 3, 0, FK::per_row},
    {kNoCount, "coalesce", "coalesce(x, fallback) for missing values", 2, 2, 0, FK::per_row},
    {kNoCount, "is_missing", "is_missing(x): 1 where x has no value", 1, 1, 0, FK::per_row},
    {kNoCount, "clamp", "clamp(x, lo, hi)", 3, 3, 0, FK::per_row},
    {kNoCount, "min", "min(a, b) per row; min(x) = smallest value (aggregate)", 1, 2, 0, FK::per_row},
    {kNoCount, "max", "max(a, b) per row; max(x) = largest value (aggregate)", 1, 2, 0, FK::per_row},
    {kNoCount, "sin", "sin(x), x in radians", 1, 1, 0, FK::per_row},
    {kNoCount, "cos", "cos(x), x in radians", 1, 1, 0, FK::per_row},
    {kNoCount, "tan", "tan(x), x in radians", 1, 1, 0, FK::per_row},
    {kNoCount, "asin", "asin(x) in radians", 1, 1, 0, FK::per_row},
    {kNoCount, "acos", "acos(x) in radians", 1, 1, 0, FK::per_row},
    {kNoCount, "atan", "atan(x) in radians", 1, 1, 0, FK::per_row},
    {kNoCount, "atan2", "atan2(y, x) in radians", 2, 2, 0, FK::per_row},
    {kNoCount, "pow", "pow(x, y) = x ^ y", 2, 2, 0, FK::per_row},
    {kNoCount, "hypot", "hypot(a, b) = sqrt(a² + b²)", 2, 2, 0, FK::per_row},
    {kNoCount, "log10", "log10(x)", 1, 1, 0, FK::per_row},
    {kNoCount, "log2", "log2(x)", 1, 1, 0, FK::per_row},
    {kNoCount, "in_range", "in_range(x, lo, hi): 1 where lo <= x <= hi (a zone's bounds)", 3, 3, 0, FK::per_row},
    {kNoCount, "pi", "pi() = 3.14159…", 0, 0, 0, FK::per_row},
    {1, "lag", "lag(x, n=1): the value n rows earlier", 1, 2, 5000, FK::over_rows},
    {1, "diff", "diff(x, n=1) = x - lag(x, n)", 1, 2, 5000, FK::over_rows},
    {1, "pct_change", "pct_change(x, n=1) = x / lag(x, n) - 1 (a fraction)", 1, 2, 5000, FK::over_rows},
    {1, "log_return", "log_return(x, n=1) = ln(x / lag(x, n))", 1, 2, 5000, FK::over_rows},
    {1, "rolling_mean", "rolling_mean(x, n): mean of the last n rows (sma is the same)", 2, 2, 5000, FK::over_rows},
    {1, "sma", "sma(x, n) = rolling_mean(x, n)", 2, 2, 5000, FK::over_rows},
    {1, "ema", "ema(x, n): exponential mean, alpha 2/(n+1)", 2, 2, 5000, FK::over_rows},
    {1, "rolling_std", "rolling_std(x, n): sample standard deviation of the last n rows", 2, 2, 5000, FK::over_rows},
    {1, "rolling_min", "rolling_min(x, n)", 2, 2, 5000, FK::over_rows},
    {1, "rolling_max", "rolling_max(x, n)", 2, 2, 5000, FK::over_rows},
    {1, "rolling_sum", "rolling_sum(x, n)", 2, 2, 5000, FK::over_rows},
    {2, "rolling_corr", "rolling_corr(x, y, n): correlation of the last n rows", 3, 3, 5000, FK::over_rows},
    {1, "zscore", "zscore(x) over the whole column; zscore(x, n) over the last n rows", 1, 2, 5000, FK::over_rows},
    {1, "percentile_rank",
     "percentile_rank(x, n): share (0..1) of the last n values at or below this one (n <= 1000)", 2, 2, 1000,
     FK::over_rows},
    {kNoCount, "rank", "rank(x): percent rank 0..1 over the whole column", 1, 1, 0, FK::over_rows},
    {kNoCount, "cumsum", "cumsum(x): running total", 1, 1, 0, FK::over_rows},
    {kNoCount, "cummax", "cummax(x): running maximum", 1, 1, 0, FK::over_rows},
    {kNoCount, "cummin", "cummin(x): running minimum", 1, 1, 0, FK::over_rows},
    {1, "rolling_quantile", "rolling_quantile(x, n, q): the q quantile (0..1) of the last n rows (n <= 1000)", 3, 3,
     1000, FK::over_rows},
    {2, "polyfit", "polyfit(y, x, deg): the least-squares polynomial of degree 1-6 evaluated on each row's x", 3, 3, 6,
     FK::over_rows},
    {kNoCount, "cross_above", "cross_above(a, b): 1 on the row where a goes from at or below b to above it", 2, 2, 0,
     FK::over_rows},
    {kNoCount, "cross_below", "cross_below(a, b): 1 on the row where a goes from at or above b to below it", 2, 2, 0,
     FK::over_rows},
    {kNoCount, "row", "row(): 0, 1, 2 … the row number", 0, 0, 0, FK::over_rows},
    {kNoCount, "time_of_day", "time_of_day(t): minutes since midnight New York (570 = 09:30)", 1, 1, 0, FK::time},
    {kNoCount, "hour", "hour(t): New York hour 0-23", 1, 1, 0, FK::time},
    {kNoCount, "weekday", "weekday(t): 1 = Monday … 7 = Sunday (New York)", 1, 1, 0, FK::time},
    {kNoCount, "date", "date(t): the New York day as YYYYMMDD", 1, 1, 0, FK::time},
    {kNoCount, "last", "last(x): the last value that is not missing", 1, 1, 0, FK::aggregate},
    {kNoCount, "first", "first(x)", 1, 1, 0, FK::aggregate},
    {kNoCount, "mean", "mean(x)", 1, 1, 0, FK::aggregate},
    {kNoCount, "sum", "sum(x) (count of rows where a condition holds: sum(cond))", 1, 1, 0, FK::aggregate},
    {kNoCount, "count", "count(x): values that are not missing", 1, 1, 0, FK::aggregate},
    {kNoCount, "std", "std(x): sample standard deviation", 1, 1, 0, FK::aggregate},
    {kNoCount, "median", "median(x)", 1, 1, 0, FK::aggregate},
    {kNoCount, "quantile", "quantile(x, q): q in 0..1", 2, 2, 0, FK::aggregate},
    {kNoCount, "percentile", "percentile(x, p): p in 0..100", 2, 2, 0, FK::aggregate},
    {kNoCount, "corr", "corr(x, y): Pearson correlation", 2, 2, 0, FK::aggregate},
    {kNoCount, "slope", "slope(y, x): least-squares slope of y on x", 2, 2, 0, FK::aggregate},
    {kNoCount, "intercept", "intercept(y, x)", 2, 2, 0, FK::aggregate},
    {kNoCount, "r2", "r2(y, x): R² of the straight-line fit", 2, 2, 0, FK::aggregate},
};
static_assert(std::size(kFunctions) == 68);

}  // namespace

std::span<const ExprFunction> expr_functions() { return kFunctions; }

const ExprFunction* find_expr_function(std::string_view name) {
  for (const ExprFunction& f : kFunctions)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace kova::playground
