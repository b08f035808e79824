#pragma once
// The compute steps of a spec: pure steps over the data sources' tables.
// Nothing is computed while a spec is read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/playground/backtest/backtest_step.h"
#include "core/playground/backtest/lab_step.h"
#include "core/playground/tooldoc/expr_refs.h"

namespace kova::playground {

enum class AggFn : std::uint8_t { first, last, min, max, sum, mean, count, std, median };
std::string_view agg_fn_name(AggFn fn);

struct AggColumn {
  std::string column;
  AggFn fn = AggFn::last;
};

struct ColumnStep {
  std::string table, name;
  SpecExpr expr;  // over the table's rows
};
struct FilterStep {
  std::string table, as;
  SpecExpr where;
};
struct SortStep {
  std::string table, as, by;
  bool desc = false;
};
struct RowsStep {  // tail and head
  std::string table, as;
  std::uint64_t n = 0;
  bool head = false;
};
struct ResampleStep {
  std::string table, as;
  std::vector<AggColumn> agg;
  std::uint64_t every_ms = 0;
};
struct GroupBy {
  enum class Kind : std::uint8_t { time_of_day, weekday, date, column };
  Kind kind = Kind::column;
  std::int64_t minutes = 30;  // time_of_day
  std::string column;         // column
};
struct GroupStep {
  std::string table, as;
  std::vector<AggColumn> agg;
  GroupBy by;
};
struct JoinStep {
  std::string left, right, as;
  bool left_join = false;
};
struct SelectStep {
  std::string table, as;
  std::vector<std::string> columns;
};
struct ScalarStep {
  std::string name;
  SpecExpr expr;  // one number
};
struct RangeStep {
  std::string as, col;
  SpecExpr from, to;
  std::uint64_t n = 100;
  bool log = false;
};
enum class FitMethod : std::uint8_t { poly, spline, loess };
struct FitStep {
  FitMethod method = FitMethod::poly;
  std::uint64_t degree = 1;  // poly
  double frac = 0.3;         // loess
  std::string as, table, x, y;
  std::optional<std::string> on;
  std::string out = "fit";
};
struct HullStep {
  std::string table, as, x, y;
};
struct ContourStep {
  std::string table, as, x, y, z;
  std::vector<double> levels;  // at most 12
  std::uint64_t n = 0;         // at most 12
};
struct QuantilesStep {
  std::optional<std::uint64_t> window;
  std::string y, table, as;
  std::vector<double> q;
};
struct LabStep {
  LabStepSpec spec;
};
struct BacktestStep {
  std::shared_ptr<const BacktestSpec> spec;
};

using ComputeStep =
    std::variant<ColumnStep, FilterStep, SortStep, RowsStep, ResampleStep, GroupStep, JoinStep,
                 SelectStep, ScalarStep, RangeStep, FitStep, HullStep, ContourStep, QuantilesStep,
                 LabStep, BacktestStep>;

// Reads one step at `path` ("/compute/{i}"), extending `table_names` with the
// tables it makes and `defined_names` with the $names it defines. Nothing
// always comes with at least one error.
std::optional<ComputeStep> parse_compute_step(SpecErrorList& errors, const JsonValue& step,
                                              std::string_view path,
                                              std::vector<std::string>& table_names,
                                              std::vector<std::string>& defined_names);

// The "compute" member (or nullptr): a list of at most 24 steps, each read by
// parse_compute_step at "/compute/{i}"; the steps that come back, in order.
std::vector<ComputeStep> parse_compute_steps(SpecErrorList& errors, const JsonValue* compute,
                                             std::vector<std::string>& table_names,
                                             std::vector<std::string>& defined_names);

// The result table's name ("as", else `fallback`), appended to `table_names`.
std::string read_step_table_name(SpecErrorList& errors, const JsonObject& step,
                                 std::string_view path, std::string_view fallback,
                                 std::vector<std::string>& table_names);

std::vector<AggColumn> read_agg_map(SpecErrorList& errors, const JsonValue* value,
                                    std::string_view path);

// The texts of a list in order, at most `most`.
std::vector<std::string> collect_list_texts(const boost::json::array& list, std::size_t most);

// The geometry steps (range, fit, hull, contour, quantiles), read by
// parse_compute_step once the op and keys are checked.
struct StepContext {
  const JsonObject& step;
  std::string path;
  std::vector<std::string>& table_names;
  std::vector<std::string>& defined_names;
};
std::optional<ComputeStep> parse_geometry_step(SpecErrorList& errors, std::string_view op,
                                               StepContext& ctx);

// A JSON number, or a text read as a one-number expression (leading "=" cut).
std::optional<SpecExpr> read_one_number_field(const StepContext& ctx, SpecErrorList& errors,
                                              std::string_view key);
// The first 12 finite numbers of a list.
std::vector<double> read_contour_levels(const boost::json::array& list);
// The key's text, else the letter itself.
std::string read_letter_field(const JsonObject& step, std::string_view letter);

}  // namespace kova::playground
