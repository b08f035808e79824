#pragma once
// Evaluating a lab expression over a decision frame into one column, with
// three-valued logic on missing values and the refusal of look-ahead where a
// decision is made. Reads the frame only; any number of threads at once.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/lab/decision_frame.h"
#include "core/lab/expr/lab_expr.h"
#include "core/lab/lab_result.h"

namespace kova::lab {

struct EvalColumn {
  std::vector<double> values;  // one per frame row; NaN is missing
  bool reads_future = false;   // some value depends on later bars
};

// The values of a decision: refused with "{label} `{text}` reads the future
// (fwd / lead / a fwd_ target): a decision may only use what was known when
// it is made" when any part looks ahead. Labels: "the alert", "a rule", "the
// event condition", "the term `{}`", "the variable `{}`".
LabResult<std::vector<double>> eval_lab_expr(const DecisionFrame& frame, const LabExpr& tree, std::string_view label);

// Any tree, targets included; no look-ahead refusal.
LabResult<EvalColumn> eval_expr_node(const DecisionFrame& frame, const LabExpr& tree);

// One of the 24 functions over its argument trees.
LabResult<EvalColumn> eval_lab_function(const DecisionFrame& frame, std::string_view name,
                                        std::span<const LabExpr> args);

// A number written in the expression ("-3" and "--3" too).
LabResult<double> constant_arg(std::string_view label, const LabExpr& tree);
// A window of 1 to 5,000 bars, rounded halves away from zero after the check.
LabResult<std::size_t> window_arg(std::string_view function, const LabExpr& tree);
// 5 to 390 minutes in steps of 5, as bars.
LabResult<std::size_t> minutes_arg(std::string_view function, const LabExpr& tree);

enum class ReturnDirection { past, future };
// 10,000 × ln of the close `bars` away (back or ahead) within the session,
// both closes above 0; else NaN.
std::vector<double> log_return_column(const DecisionFrame& frame, std::span<const double> close, std::size_t bars,
                                      ReturnDirection direction);

enum class PairPick { min, max };
// The smaller or larger of a and b per row; NaN when either is.
std::vector<double> pairwise_min_max(std::span<const double> a, std::span<const double> b, PairPick which);

}  // namespace kova::lab
