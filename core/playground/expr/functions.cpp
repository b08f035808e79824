// Calls of the expression language: per-row math, functions over the rows,
// New York time functions and aggregates. Each branch validates, charges the
// budget for its work, then computes.

#include "core/playground/expr/functions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/playground/expr/numeric.h"
#include "core/playground/expr/window.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::playground {
namespace {

using CallValues = std::vector<ExprValue>;

tl::unexpected<Error> call_fail(std::string text) { return fail(std::move(text), ErrorKind::refused); }

Result<void> charge_call(const ExprScope& scope, uint64_t count) { return charge_compute_budget(*scope.budget, count); }

double fin_or_nan(double v) { return std::isfinite(v) ? v : kNaN; }

using RowFn = double (*)(double, double, double);

// The per-row rule of a function, chosen once per call.
RowFn per_row_fn(std::string_view f) {
  struct Entry {
    std::string_view name;
    RowFn fn;
  };
  static constexpr Entry kRowFns[] = {
      {"abs", [](double x, double, double) { return std::fabs(x); }},
      {"sqrt", [](double x, double, double) { return x >= 0 ? std::sqrt(x) : kNaN; }},
      {"ln", [](double x, double, double) { return x > 0 ? std::log(x) : kNaN; }},
      {"log", [](double x, double, double) { return x > 0 ? std::log10(x) : kNaN; }},
      {"exp", [](double x, double, double) { return std::isnan(x) ? kNaN : std::exp(std::min(x, 700.0)); }},
      {"round",
       [](double x, double y, double) {
         double d = std::isnan(y) ? 0 : std::trunc(std::clamp(y, 0.0, 8.0));
         double scale = std::pow(10.0, d);
         // From 2^52 every double is whole: scaling it could only overflow.
         if (!(std::fabs(x) < 4503599627370496.0)) return x;
         return std::round(x * scale) / scale;
       }},
      {"floor", [](double x, double, double) { return std::floor(x); }},
      {"ceil", [](double x, double, double) { return std::ceil(x); }},
      {"sign",
       [](double x, double, double) {
         if (std::isnan(x)) return kNaN;
         return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
       }},
      {"if",
       [](double x, double y, double z) {
         if (std::isnan(x)) return kNaN;
         return std::isfinite(x) && x != 0 ? y : z;
       }},
      {"coalesce", [](double x, double y, double) { return std::isnan(x) ? y : x; }},
      {"is_missing", [](double x, double, double) { return std::isnan(x) ? 1.0 : 0.0; }},
      {"clamp",
       [](double x, double y, double z) {
         if (std::isnan(x)) return kNaN;
         double r = x;
         if (!std::isnan(y)) r = std::max(r, y);
         if (!std::isnan(z)) r = std::min(r, z);
         return r;
       }},
      {"min", [](double x, double y, double) { return std::isnan(x) || std::isnan(y) ? kNaN : std::min(x, y); }},
      {"max", [](double x, double y, double) { return std::isnan(x) || std::isnan(y) ? kNaN : std::max(x, y); }},
      {"sin", [](double x, double, double) { return std::sin(x); }},
      {"cos", [](double x, double, double) { return std::cos(x); }},
      {"tan", [](double x, double, double) { return std::tan(x); }},
      {"asin", [](double x, double, double) { return std::fabs(x) <= 1 ? std::asin(x) : kNaN; }},
      {"acos", [](double x, double, double) { return std::fabs(x) <= 1 ? std::acos(x) : kNaN; }},
      {"atan", [](double x, double, double) { return std::atan(x); }},
      {"atan2", [](double x, double y, double) { return std::atan2(x, y); }},
      {"pow", [](double x, double y, double) { return std::pow(x, y); }},
      {"hypot", [](double x, double y, double) { return std::hypot(x, y); }},
      {"log10", [](double x, double, double) { return x > 0 ? std::log10(x) : kNaN; }},
      {"log2", [](double x, double, double) { return x > 0 ? std::log2(x) : kNaN; }},
      {"in_range",
       [](double x, double y, double z) {
         if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return kNaN;
         return std::min(y, z) <= x && x <= std::max(y, z) ? 1.0 : 0.0;
       }},
      {"pi", [](double, double, double) { return 3.141592653589793; }},
  };
  for (const Entry& e : kRowFns)
    if (e.name == f) return e.fn;
  return [](double, double, double) { return kNaN; };
}

Result<ExprValue> eval_per_row(const ExprFunction& fn, CallValues& vals, const ExprScope& scope) {
  std::string name(fn.name);
  size_t rows = 1;
  bool any_column = false;
  for (const ExprValue& v : vals) {
    if (!is_column_like(v)) continue;
    if (any_column && column_length(v) != rows)
      return call_fail(name + "(): columns of different lengths: join the tables first");
    rows = column_length(v);
    any_column = true;
  }
  if (auto c = charge_call(scope, sat_mul(rows, vals.size())); !c) return tl::unexpected(c.error());
  for (const ExprValue& v : vals) {
    ValueKind k = value_kind(v);
    if (k == ValueKind::text || k == ValueKind::text_column) return call_fail(name + " needs numbers, not text");
  }
  // Row i of argument a: a number repeats, a column gives its row.
  auto at = [&](size_t a, size_t i) -> double {
    if (a >= vals.size()) return kNaN;
    const ExprValue& v = vals[a];
    if (v.index() == 0) return std::get<0>(v);
    return std::get<2>(v)[i];
  };
  RowFn f = per_row_fn(fn.name);
  if (!any_column) return ExprValue(fin_or_nan(f(at(0, 0), at(1, 0), at(2, 0))));
  // Write into the first column argument's storage.
  size_t target = 0;
  while (!is_column_like(vals[target])) ++target;
  std::vector<double> out = std::move(std::get<2>(vals[target]));
  vals[target] = ExprValue(0.0);
  for (size_t i = 0; i < rows; ++i) {
    double x = target == 0 ? out[i] : at(0, i);
    double y = target == 1 ? out[i] : at(1, i);
    double z = target == 2 ? out[i] : at(2, i);
    out[i] = fin_or_nan(f(x, y, z));
  }
  return ExprValue(std::move(out));
}

Result<ExprValue> eval_over_rows(const ExprFunction& fn, CallValues& vals, const ExprScope& scope) {
  std::string name(fn.name);
  if (vals.size() < fn.min_args || vals.size() > fn.max_args)
    return call_fail(name + "() takes " +
                     (fn.min_args == fn.max_args ? std::to_string(fn.min_args)
                                                 : std::to_string(fn.min_args) + " to " + std::to_string(fn.max_args)) +
                     " arguments: " + std::string(fn.help));
  if (scope.current != nullptr) {
    for (size_t i = 0; i < vals.size(); ++i)
      if (vals[i].index() == 0 && (!fn.bounded_arg || *fn.bounded_arg != i))
        vals[i] = std::vector<double>(scope.current->rows, std::get<0>(vals[i]));
  }
  if (name == "row") {
    size_t n = scope.current ? scope.current->rows : 1;
    if (auto c = charge_call(scope, n); !c) return tl::unexpected(c.error());
    return ExprValue(row_numbers(n));
  }
  auto x = arg_as_numbers(std::move(vals[0]), name);
  if (!x) return tl::unexpected(x.error());
  size_t rows = x->size();
  if (name == "cross_above" || name == "cross_below") {
    auto b = arg_as_numbers(std::move(vals[1]), name);
    if (!b) return tl::unexpected(b.error());
    if (b->size() != rows) return call_fail(name + "(a, b): a and b are columns of one table (or a number)");
    if (auto c = charge_call(scope, sat_mul(2, rows)); !c) return tl::unexpected(c.error());
    return ExprValue(crossing_flags(*x, *b, name == "cross_above" ? CrossDirection::above : CrossDirection::below));
  }
  if (name == "rolling_corr" || name == "polyfit") {
    auto second = arg_as_numbers(std::move(vals[1]), name);
    if (!second) return tl::unexpected(second.error());
    auto n = window_length_arg(vals[2], fn);
    if (!n) return tl::unexpected(n.error());
    if (name == "polyfit") {
      if (second->size() != rows) return call_fail("polyfit(y, x, deg): y and x are columns of one table");
      if (auto c = charge_call(scope, sat_mul(sat_mul(4, (*n + 1) * (*n + 1)), rows)); !c) return tl::unexpected(c.error());
      return ExprValue(fit_polynomial(*x, *second, *n, *second));
    }
    if (auto c = charge_call(scope, sat_mul(4, rows)); !c) return tl::unexpected(c.error());
    return ExprValue(eval_window_function(name, *x, &*second, *n, vals.size()));
  }
  uint64_t n = 1;
  if (vals.size() >= 2 && fn.bounded_arg) {
    auto count = window_length_arg(vals[1], fn);
    if (!count) return tl::unexpected(count.error());
    n = *count;
  }
  if (name == "rolling_quantile") {
    double q = kNaN;
    const ExprValue& qv = vals[2];
    if (qv.index() == 0) q = std::get<0>(qv);
    else if (qv.index() == 2) q = std::get<2>(qv).empty() ? kNaN : std::get<2>(qv).front();
    if (!(q >= 0 && q <= 1)) return call_fail("rolling_quantile(x, n, q): q is a number from 0 to 1");
    if (auto c = charge_call(scope, sat_mul(sat_mul(2, n), rows)); !c) return tl::unexpected(c.error());
    return ExprValue(rolling_quantile_column(*x, n, q));
  }
  uint64_t per_row = name == "rank" ? 20 : name == "percentile_rank" ? n : 4;
  if (auto c = charge_call(scope, sat_mul(per_row, rows)); !c) return tl::unexpected(c.error());
  return ExprValue(eval_window_function(name, *x, nullptr, n, vals.size()));
}

// New York local time of many instants in a row: the offset is worked out
// once per UTC day (again only on the two days a year when it changes), and
// the civil date once per local day, so a column of times costs a few integer
// operations per value.
struct NyTimeCache {
  int64_t utc_day = INT64_MIN;
  int64_t day_offset = 0;
  bool offset_changes = false;
  int64_t civil_day = INT64_MIN;
  CivilDate civil;

  int64_t offset(int64_t s) {
    int64_t day = time_math::floor_div(s, 86'400);
    if (day != utc_day) {
      utc_day = day;
      day_offset = ny_utc_offset(day * 86'400);
      offset_changes = ny_utc_offset(day * 86'400 + 86'399) != day_offset;
    }
    return offset_changes ? ny_utc_offset(s) : day_offset;
  }
  const CivilDate& civil_of(int64_t local_day) {
    if (local_day != civil_day) {
      civil_day = local_day;
      civil = civil_from_days(local_day);
    }
    return civil;
  }
};

Result<ExprValue> eval_time_fn(const ExprFunction& fn, CallValues& vals, const ExprScope& scope) {
  std::string name(fn.name);
  if (vals.size() != 1) return call_fail(name + "() takes 1 argument: " + std::string(fn.help));
  if (scope.current != nullptr && vals[0].index() == 0)
    vals[0] = std::vector<double>(scope.current->rows, std::get<0>(vals[0]));
  auto x = arg_as_numbers(std::move(vals[0]), name);
  if (!x) return tl::unexpected(x.error());
  if (auto c = charge_call(scope, x->size()); !c) return tl::unexpected(c.error());
  char which = name == "time_of_day" ? 't' : name == "hour" ? 'h' : name == "weekday" ? 'w' : 'd';
  NyTimeCache cache;
  for (double& v : *x) {
    if (!std::isfinite(v)) {
      v = kNaN;
      continue;
    }
    // Whole seconds: every sum below stays far from the 64-bit ends.
    int64_t s = time_math::floor_div(sat_cast_i64(v), 1000);
    int64_t local = s + cache.offset(s);
    int64_t local_day = time_math::floor_div(local, 86'400);
    int64_t second_of_day = local - local_day * 86'400;
    switch (which) {
      case 't':
        v = static_cast<double>(second_of_day / 60);
        break;
      case 'h':
        v = static_cast<double>(second_of_day / 3600);
        break;
      case 'w':  // 1970-01-05 (day 4) was a Monday
        v = static_cast<double>(time_math::floor_mod(local_day + 3, 7) + 1);
        break;
      default: {
        const CivilDate& c = cache.civil_of(local_day);
        v = fin_or_nan(static_cast<double>(c.year) * 10000 + c.month * 100 + c.day);
      }
    }
  }
  if (scope.current == nullptr && x->size() == 1) return ExprValue((*x)[0]);
  return ExprValue(std::move(*x));
}

// Linear interpolation at position (n - 1) × p / 100 of the sorted values.
double percentile_of(std::vector<double>& v, double p) {
  if (v.empty()) return kNaN;
  double pos = static_cast<double>(v.size() - 1) * p / 100;
  size_t lo = static_cast<size_t>(std::floor(pos)), hi = static_cast<size_t>(std::ceil(pos));
  lo = std::min(lo, v.size() - 1), hi = std::min(hi, v.size() - 1);
  std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(lo), v.end());
  double vlo = v[lo];
  double vhi = hi == lo ? vlo : *std::min_element(v.begin() + static_cast<ptrdiff_t>(lo) + 1, v.end());
  return vlo + (pos - static_cast<double>(lo)) * (vhi - vlo);
}

Result<ExprValue> eval_aggregate(const ExprFunction& fn, CallValues& vals, const ExprScope& scope) {
  std::string name(fn.name);
  if (vals.empty()) return call_fail(name + "() needs a column");
  std::vector<double> x;
  switch (value_kind(vals[0])) {
    case ValueKind::number:
      x.push_back(std::get<0>(vals[0]));
      break;
    case ValueKind::column:
      x = std::move(std::get<2>(vals[0]));
      break;
    case ValueKind::text:
      return call_fail(name + "() needs numbers, not text");
    case ValueKind::text_column: {
      if (name != "count") return call_fail(name + "() needs numbers, not text");
      double n = 0;
      for (const std::string& s : std::get<3>(vals[0])) n += s.empty() ? 0 : 1;
      return ExprValue(n);
    }
  }
  bool sorts = name == "median" || name == "quantile" || name == "percentile";
  if (auto c = charge_call(scope, sat_mul(sorts ? 20 : 2, x.size())); !c) return tl::unexpected(c.error());
  if (name == "corr" || name == "slope" || name == "intercept" || name == "r2") {
    if (vals.size() < 2 || vals[1].index() != 2) return call_fail(name + "() needs two columns of numbers");
    const auto& xs = std::get<2>(vals[1]);
    if (xs.size() != x.size())
      return call_fail(name + "(): the two columns have different lengths (" + std::to_string(x.size()) + " and " +
                       std::to_string(xs.size()) + "): put them in one table with a join step");
    LineFit f = fit_line(x, xs);
    double r = kNaN;
    if (name == "slope") r = f.slope;
    else if (name == "intercept") r = f.intercept;
    else if (name == "r2") r = f.r2;
    else if (!std::isnan(f.r2) && !std::isnan(f.slope)) r = std::copysign(std::sqrt(f.r2), f.slope);
    return ExprValue(fin_or_nan(r));
  }
  if (name == "quantile" || name == "percentile") {
    bool q = name == "quantile";
    double p = vals.size() >= 2 && vals[1].index() == 0 ? std::get<0>(vals[1]) : kNaN;
    if (!(p >= 0 && p <= (q ? 1 : 100)))
      return call_fail(q ? "quantile(x, q): q is a number from 0 to 1" : "percentile(x, p): p is a number from 0 to 100");
    std::vector<double> v = finite_values(x);
    return ExprValue(fin_or_nan(percentile_of(v, q ? p * 100 : p)));
  }
  if (name == "median") {
    std::vector<double> v = finite_values(x);
    return ExprValue(fin_or_nan(percentile_of(v, 50)));
  }
  if (name == "mean" || name == "std") {
    MeanStd ms = mean_and_std(x);
    return ExprValue(fin_or_nan(name == "mean" ? ms.mean : ms.std));
  }
  double acc = name == "sum" || name == "count" ? 0 : kNaN;
  for (double v : x) {
    if (!std::isfinite(v)) continue;
    if (name == "sum") acc += v;
    else if (name == "count") acc += 1;
    else if (name == "last") acc = v;
    else if (name == "first") {
      if (std::isnan(acc)) acc = v;
    } else if (name == "min") acc = std::isnan(acc) ? v : std::min(acc, v);
    else if (name == "max") acc = std::isnan(acc) ? v : std::max(acc, v);
  }
  return ExprValue(fin_or_nan(acc));
}

}  // namespace

Result<ExprValue> eval_function_call(std::string_view name, const std::vector<ExprPtr>& args, const ExprScope& scope,
                                     int depth) {
  const ExprFunction* fn = find_expr_function(name);
  if (fn == nullptr) return call_fail(std::string(name) + "() is not a known function");
  CallValues vals;
  vals.reserve(args.size());
  for (const ExprPtr& a : args) {
    if (!a) return call_fail("an expression part is missing");
    auto v = eval_expr_at(*a, scope, depth + 1);
    if (!v) return tl::unexpected(std::move(v.error()));
    vals.push_back(std::move(*v));
  }
  FunctionKind kind = fn->kind;
  if ((name == "min" || name == "max") && vals.size() == 1) kind = FunctionKind::aggregate;
  switch (kind) {
    case FunctionKind::per_row:
      return eval_per_row(*fn, vals, scope);
    case FunctionKind::over_rows:
      return eval_over_rows(*fn, vals, scope);
    case FunctionKind::time:
      return eval_time_fn(*fn, vals, scope);
    case FunctionKind::aggregate:
      return eval_aggregate(*fn, vals, scope);
  }
  return call_fail(std::string(name) + "() is not a known function");
}

}  // namespace kova::playground
