#pragma once
// Evaluation of expression trees over the tables of one tool evaluation.
//
// Every failure is one plain English sentence; the first ends the whole
// expression. A missing value is NaN and never a failure. Work is charged to
// the scope's budget before it is done: 1 per node, the row count per column
// read, the column length per column operation (see functions.h for calls).
// One evaluation runs on one thread; nothing is locked.

#include <optional>
#include <string>
#include <vector>

#include "core/playground/expr/expr.h"
#include "core/playground/expr/value.h"

namespace kova::playground {

struct ExprFunction;

// The tree's value. A tree deeper than kMaxExprWalkDepth fails with
// kExprTooDeep instead of recursing further.
Result<ExprValue> eval_expr(const Expr& e, const ExprScope& scope);
// The same, for a node at a known depth (used by function calls).
Result<ExprValue> eval_expr_at(const Expr& e, const ExprScope& scope, int depth);

// One operator over two values it takes over. Messages:
//   "columns of different lengths (<n> and <m>): combine two tables with a join step first"
//   "a text cannot be used in arithmetic (compare it with == 'value')"
//   "a text can only be compared with == or !="
// and the budget's.
Result<ExprValue> eval_operator(ExprOp op, ExprValue left, ExprValue right, ComputeBudget& budget);

// The rule for two numbers, also used row by row. Any result that is not
// finite is missing; `==` has a relative tolerance of 1e-12 (at least 1e-12).
double apply_number_op(ExprOp op, double a, double b);

// One value with no current table: a number, a text, or a one-row column's
// number; other columns give "this needs one number: wrap the column in an
// aggregate such as last(…)".
Result<ScalarValue> eval_scalar(const Expr& e, const ToolTableMap& tables, const ParamValues& params,
                                ComputeBudget& budget);

// One value per row of `table` (a number or text repeated; a column as it is).
Result<ToolColumn> eval_column(const Expr& e, const ToolTable& table, const ToolTableMap& tables,
                               const ParamValues& params, ComputeBudget& budget);

// A number becomes a one-row column; a column is used unchanged; a text gives
// "<name> needs numbers, not text".
Result<std::vector<double>> arg_as_numbers(ExprValue v, std::string_view name);

// A count argument: a whole number from 1 to the row's bound, else
// "<name>(): the length must be a number" or
// "<name>(): the length must be a whole number from 1 to <bound> (got <x>)".
Result<uint64_t> window_length_arg(const ExprValue& v, const ExprFunction& row);

// ---- Placing chart points ----

// The time of a drawing or shape point: milliseconds, a bar row (negative
// from the end), or a one-number expression taken as milliseconds.
struct TimeValue {
  enum class Kind : uint8_t { none, ms, bar, expression };
  Kind kind = Kind::none;
  double ms = 0;
  int64_t bar = 0;
  std::shared_ptr<const Expr> expr;
};

// What `time_to_x` needs for an expression time.
struct ExprContext {
  const ToolTableMap* tables = nullptr;
  const ParamValues* params = nullptr;
  ComputeBudget* budget = nullptr;
};

// The x of a point time over the chart's finite x values (bars clamp into the
// list, negative counting from the end). None when there is no value.
std::optional<double> time_to_x(const TimeValue& time, const std::vector<double>& xs, const ExprContext& ctx);

// One drawn series: its y column name and its points (x, y).
struct SeriesPoints {
  std::string y;
  std::vector<std::pair<double, double>> points;
};

// The value of the point nearest to `t` of the series named `series` (the
// first series when none is named or none matches), else of the nearest
// candle's close. None without either.
std::optional<double> series_value_at(const std::optional<std::string>& series, double t,
                                      const std::vector<SeriesPoints>& drawn,
                                      const std::vector<std::pair<double, double>>& candle_closes);

// A flow table read in buckets of `read_ms` summed into buckets of `asked_ms`
// (bought, sold, net, prints by sum, the other columns left out),
// under a budget of its own (8,000,000 operations, 0.5 s). Unchanged when the
// read buckets are at least as long.
Result<ToolTable> coarsen_flow_buckets(const ToolTable& table, int64_t asked_ms, int64_t read_ms, const Clock& clock);

}  // namespace kova::playground
