#include "core/playground/expr/eval.h"

#include <cmath>
#include <limits>

#include "core/playground/expr/functions.h"
#include "core/playground/expr/numeric.h"
#include "core/playground/table/resample.h"

namespace kova::playground {
namespace {


tl::unexpected<Error> eval_fail(std::string text) { return fail(std::move(text), ErrorKind::refused); }

constexpr std::string_view kTextInArithmetic = "a text cannot be used in arithmetic (compare it with == 'value')";
constexpr std::string_view kTextCompare = "a text can only be compared with == or !=";

inline bool truthy(double v) { return std::isfinite(v) && v != 0; }
inline double keep_finite(double v) { return std::isfinite(v) ? v : kNaN; }

// Relative tolerance of 1e-12 (never below 1e-12). An infinite side equals
// only the same infinity: its tolerance would be infinite too.
inline bool tol_equal(double a, double b) {
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::fabs(a - b) <= 1e-12 * std::max({std::fabs(a), std::fabs(b), 1.0});
}

// Applies one operator over n rows; a stride of 0 repeats a number. The
// operator is chosen once, outside the row loop.
template <class F>
void apply_rows(double* out, const double* a, size_t sa, const double* b, size_t sb, size_t n, F f) {
  for (size_t i = 0; i < n; ++i) out[i] = f(a[i * sa], b[i * sb]);
}

void apply_op_rows(ExprOp op, double* out, const double* a, size_t sa, const double* b, size_t sb, size_t n) {
  switch (op) {
    case ExprOp::add:
      return apply_rows(out, a, sa, b, sb, n, [](double x, double y) { return keep_finite(x + y); });
    case ExprOp::sub:
      return apply_rows(out, a, sa, b, sb, n, [](double x, double y) { return keep_finite(x - y); });
    case ExprOp::mul:
      return apply_rows(out, a, sa, b, sb, n, [](double x, double y) { return keep_finite(x * y); });
    case ExprOp::lt:
      return apply_rows(out, a, sa, b, sb, n, [](double x, double y) { return x < y ? 1.0 : 0.0; });
    case ExprOp::le:
      return apply_rows(out, a, sa, b, sb, n, [](double x, double y) { return x <= y ? 1.0 : 0.0; });
    case ExprOp::gt:
      return apply_rows(out, a, sa, b, sb, n, [](double x, double y) { return x > y ? 1.0 : 0.0; });
    case ExprOp::ge:
      return apply_rows(out, a, sa, b, sb, n, [](double x, double y) { return x >= y ? 1.0 : 0.0; });
    default:
      return apply_rows(out, a, sa, b, sb, n, [op](double x, double y) { return apply_number_op(op, x, y); });
  }
}

Result<ExprValue> eval_text_compare(ExprOp op, ExprValue& l, ExprValue& r, ComputeBudget& budget) {
  if (op != ExprOp::eq && op != ExprOp::ne) return eval_fail(std::string(kTextCompare));
  bool want_equal = op == ExprOp::eq;
  auto cmp = [&](const std::string& a, const std::string& b) { return (a == b) == want_equal ? 1.0 : 0.0; };
  if (!is_column_like(l) && !is_column_like(r)) return ExprValue(cmp(std::get<1>(l), std::get<1>(r)));
  size_t n = is_column_like(l) ? column_length(l) : column_length(r);
  if (auto c = charge_compute_budget(budget, n); !c) return tl::unexpected(c.error());
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string& a = is_column_like(l) ? std::get<3>(l)[i] : std::get<1>(l);
    const std::string& b = is_column_like(r) ? std::get<3>(r)[i] : std::get<1>(r);
    out[i] = cmp(a, b);
  }
  return ExprValue(std::move(out));
}

Result<ExprValue> read_column_value(const ToolColumn& c) {
  if (c.is_numbers()) return ExprValue(c.numbers());
  return ExprValue(c.texts());
}

}  // namespace

double apply_number_op(ExprOp op, double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    switch (op) {
      case ExprOp::ne:
        return 1;
      case ExprOp::lt:
      case ExprOp::le:
      case ExprOp::gt:
      case ExprOp::ge:
      case ExprOp::eq:
      case ExprOp::logical_and:
      case ExprOp::logical_or:
        return 0;
      default:
        return kNaN;
    }
  }
  switch (op) {
    case ExprOp::add:
      return keep_finite(a + b);
    case ExprOp::sub:
      return keep_finite(a - b);
    case ExprOp::mul:
      return keep_finite(a * b);
    case ExprOp::div:
      return b == 0 ? kNaN : keep_finite(a / b);
    case ExprOp::mod:
      return b == 0 ? kNaN : keep_finite(std::fmod(a, b));
    case ExprOp::pow:
      return keep_finite(std::pow(a, b));
    case ExprOp::lt:
      return a < b ? 1 : 0;
    case ExprOp::le:
      return a <= b ? 1 : 0;
    case ExprOp::gt:
      return a > b ? 1 : 0;
    case ExprOp::ge:
      return a >= b ? 1 : 0;
    case ExprOp::eq:
      return tol_equal(a, b) ? 1 : 0;
    case ExprOp::ne:
      return tol_equal(a, b) ? 0 : 1;
    case ExprOp::logical_and:
      return truthy(a) && truthy(b) ? 1 : 0;
    case ExprOp::logical_or:
      return truthy(a) || truthy(b) ? 1 : 0;
  }
  return kNaN;
}

Result<ExprValue> eval_operator(ExprOp op, ExprValue left, ExprValue right, ComputeBudget& budget) {
  if (is_column_like(left) && is_column_like(right) && column_length(left) != column_length(right))
    return eval_fail("columns of different lengths (" + std::to_string(column_length(left)) + " and " +
                     std::to_string(column_length(right)) +
                     "): combine two tables with a join step first");
  ValueKind lk = value_kind(left), rk = value_kind(right);
  bool l_text = lk == ValueKind::text || lk == ValueKind::text_column;
  bool r_text = rk == ValueKind::text || rk == ValueKind::text_column;
  if (l_text != r_text) return eval_fail(std::string(kTextInArithmetic));
  if (l_text) return eval_text_compare(op, left, right, budget);
  if (lk == ValueKind::number && rk == ValueKind::number)
    return ExprValue(apply_number_op(op, std::get<double>(left), std::get<double>(right)));
  size_t n = lk == ValueKind::column ? column_length(left) : column_length(right);
  if (auto c = charge_compute_budget(budget, n); !c) return tl::unexpected(c.error());
  // The result is written into the column operand's storage (the left one
  // when both are columns).
  if (lk == ValueKind::column) {
    auto& a = std::get<2>(left);
    if (rk == ValueKind::column) {
      const auto& b = std::get<2>(right);
      apply_op_rows(op, a.data(), a.data(), 1, b.data(), 1, n);
    } else {
      double b = std::get<double>(right);
      apply_op_rows(op, a.data(), a.data(), 1, &b, 0, n);
    }
    return left;
  }
  auto& b = std::get<2>(right);
  double a = std::get<double>(left);
  apply_op_rows(op, b.data(), &a, 0, b.data(), 1, n);
  return right;
}

Result<ExprValue> eval_expr(const Expr& e, const ExprScope& scope) { return eval_expr_at(e, scope, 0); }

Result<ExprValue> eval_expr_at(const Expr& e, const ExprScope& scope, int depth) {
  if (depth >= kMaxExprWalkDepth) return fail(std::string(kExprTooDeep), ErrorKind::limit);
  ComputeBudget& budget = *scope.budget;
  if (auto c = charge_compute_budget(budget, 1); !c) return tl::unexpected(c.error());
  auto child = [&](size_t i) -> Result<ExprValue> {
    if (i >= e.args.size() || !e.args[i]) return eval_fail("an expression part is missing");
    return eval_expr_at(*e.args[i], scope, depth + 1);
  };
  switch (e.kind) {
    case ExprKind::number:
      return ExprValue(e.number);
    case ExprKind::text:
      return ExprValue(e.name);
    case ExprKind::column: {
      if (scope.current == nullptr)
        return eval_fail("\"" + e.name + "\": say which table, e.g. last(mytable." + e.name + ")");
      if (auto c = charge_compute_budget(budget, scope.current->rows); !c) return tl::unexpected(c.error());
      const ToolColumn* col = find_column(*scope.current, e.name);
      if (col == nullptr)
        return eval_fail("no column \"" + e.name + "\"; the columns are: " + join_names(scope.current->names));
      return read_column_value(*col);
    }
    case ExprKind::table_column: {
      static const ToolTableMap kNoTables;
      const ToolTableMap& tables = scope.tables ? *scope.tables : kNoTables;
      auto it = tables.find(e.name);
      if (it == tables.end()) {
        std::string names;
        for (const auto& [k, _] : tables) names += (names.empty() ? "" : ", ") + k;
        return eval_fail("no table \"" + e.name + "\"; the tables are: " + names);
      }
      if (auto c = charge_compute_budget(budget, it->second.rows); !c) return tl::unexpected(c.error());
      const ToolColumn* col = find_column(it->second, e.column);
      if (col == nullptr)
        return eval_fail("table \"" + e.name + "\" has no column \"" + e.column +
                         "\"; its columns are: " + join_names(it->second.names));
      return read_column_value(*col);
    }
    case ExprKind::parameter: {
      if (scope.params) {
        auto it = scope.params->find(e.name);
        if (it != scope.params->end()) {
          if (const double* d = std::get_if<double>(&it->second)) return ExprValue(*d);
          return ExprValue(std::get<std::string>(it->second));
        }
      }
      return eval_fail("$" + e.name + " is not a parameter of this tool (params, or a scalar step)");
    }
    case ExprKind::negate:
    case ExprKind::logical_not: {
      auto v = child(0);
      if (!v) return v;
      bool neg = e.kind == ExprKind::negate;
      ValueKind k = value_kind(*v);
      if (k == ValueKind::text || k == ValueKind::text_column)
        return eval_fail(neg ? "a text cannot be negative" : "! needs a condition, not a text");
      auto f = [neg](double x) { return neg ? -x : (truthy(x) ? 0.0 : 1.0); };
      if (k == ValueKind::number) return ExprValue(f(std::get<double>(*v)));
      auto& col = std::get<2>(*v);
      if (auto c = charge_compute_budget(budget, col.size()); !c) return tl::unexpected(c.error());
      for (double& x : col) x = f(x);
      return v;
    }
    case ExprKind::binary: {
      auto l = child(0);
      if (!l) return l;
      auto r = child(1);
      if (!r) return r;
      return eval_operator(e.op, std::move(*l), std::move(*r), budget);
    }
    case ExprKind::call:
      return eval_function_call(e.name, e.args, scope, depth);
  }
  return eval_fail("an expression part is missing");
}

Result<ScalarValue> eval_scalar(const Expr& e, const ToolTableMap& tables, const ParamValues& params,
                                ComputeBudget& budget) {
  ExprScope scope{&tables, &params, &budget, nullptr};
  auto v = eval_expr(e, scope);
  if (!v) return tl::unexpected(std::move(v.error()));
  switch (value_kind(*v)) {
    case ValueKind::number:
      return ScalarValue(std::get<double>(*v));
    case ValueKind::text:
      return ScalarValue(std::move(std::get<std::string>(*v)));
    case ValueKind::column:
      if (std::get<2>(*v).size() == 1) return ScalarValue(std::get<2>(*v)[0]);
      break;
    case ValueKind::text_column:
      break;
  }
  return eval_fail("this needs one number: wrap the column in an aggregate such as last(…)");
}

Result<ToolColumn> eval_column(const Expr& e, const ToolTable& table, const ToolTableMap& tables,
                               const ParamValues& params, ComputeBudget& budget) {
  ExprScope scope{&tables, &params, &budget, &table};
  auto v = eval_expr(e, scope);
  if (!v) return tl::unexpected(std::move(v.error()));
  switch (value_kind(*v)) {
    case ValueKind::number:
      return ToolColumn(std::vector<double>(table.rows, std::get<double>(*v)));
    case ValueKind::text:
      return ToolColumn(std::vector<std::string>(table.rows, std::get<std::string>(*v)));
    case ValueKind::column:
      return ToolColumn(std::move(std::get<2>(*v)));
    case ValueKind::text_column:
      return ToolColumn(std::move(std::get<3>(*v)));
  }
  return ToolColumn();
}

Result<std::vector<double>> arg_as_numbers(ExprValue v, std::string_view name) {
  switch (value_kind(v)) {
    case ValueKind::number:
      return std::vector<double>{std::get<double>(v)};
    case ValueKind::column:
      return std::move(std::get<2>(v));
    default:
      return eval_fail(std::string(name) + " needs numbers, not text");
  }
}

Result<uint64_t> window_length_arg(const ExprValue& v, const ExprFunction& row) {
  std::string name(row.name);
  if (value_kind(v) != ValueKind::number) return eval_fail(name + "(): the length must be a number");
  double x = std::get<double>(v);
  if (!(x >= 1 && x <= static_cast<double>(row.bound) && std::trunc(x) == x))
    return eval_fail(name + "(): the length must be a whole number from 1 to " + std::to_string(row.bound) +
                     " (got " + plain_number_text(x) + ")");
  return static_cast<uint64_t>(x);
}

std::optional<double> time_to_x(const TimeValue& time, const std::vector<double>& xs, const ExprContext& ctx) {
  switch (time.kind) {
    case TimeValue::Kind::none:
      return std::nullopt;
    case TimeValue::Kind::ms:
      if (std::isnan(time.ms)) return std::nullopt;
      return time.ms;
    case TimeValue::Kind::bar: {
      if (xs.empty()) return std::nullopt;
      int64_t n = static_cast<int64_t>(xs.size());
      int64_t i = time.bar < 0 ? n + time.bar : time.bar;
      i = std::clamp<int64_t>(i, 0, n - 1);
      return xs[static_cast<size_t>(i)];
    }
    case TimeValue::Kind::expression: {
      if (!time.expr || !ctx.tables || !ctx.params || !ctx.budget) return std::nullopt;
      auto v = eval_scalar(*time.expr, *ctx.tables, *ctx.params, *ctx.budget);
      if (!v) return std::nullopt;
      const double* d = std::get_if<double>(&*v);
      if (d == nullptr || std::isnan(*d)) return std::nullopt;
      return *d;
    }
  }
  return std::nullopt;
}

std::optional<double> series_value_at(const std::optional<std::string>& series, double t,
                                      const std::vector<SeriesPoints>& drawn,
                                      const std::vector<std::pair<double, double>>& candle_closes) {
  auto nearest = [t](const std::vector<std::pair<double, double>>& pts) -> std::optional<double> {
    std::optional<double> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (const auto& [x, y] : pts) {
      double d = std::fabs(x - t);
      if (!best || d < best_d) best = y, best_d = d;
    }
    return best;
  };
  const SeriesPoints* chosen = drawn.empty() ? nullptr : &drawn.front();
  if (series) {
    for (const SeriesPoints& s : drawn)
      if (s.y == *series) {
        chosen = &s;
        break;
      }
  }
  if (chosen && !chosen->points.empty()) {
    auto v = nearest(chosen->points);
    if (v && !std::isnan(*v)) return v;
    return std::nullopt;
  }
  auto c = nearest(candle_closes);
  if (c && !std::isnan(*c)) return c;
  return std::nullopt;
}

Result<ToolTable> coarsen_flow_buckets(const ToolTable& table, int64_t asked_ms, int64_t read_ms, const Clock& clock) {
  if (read_ms >= asked_ms) return table;
  ComputeBudget budget = make_compute_budget(clock, 8'000'000, 500);
  std::vector<Aggregation> aggs;
  for (const char* name : {"bought", "sold", "net", "prints"})
    if (find_column(table, name)) aggs.push_back({name, AggKind::sum});
  return resample_table(table, asked_ms, aggs, budget);
}

}  // namespace kova::playground
