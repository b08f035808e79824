#pragma once
// The 68 functions of the expression language, one constant table shared by
// the evaluator, the spec checks and the agents' language reference.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/playground/expr/eval.h"

namespace kova::playground {

enum class FunctionKind : uint8_t { per_row = 0, over_rows = 1, aggregate = 2, time = 3 };

struct ExprFunction {
  std::optional<uint64_t> bounded_arg;  // the count argument's position, when there is one
  std::string_view name;
  std::string_view help;
  uint64_t min_args = 0;
  uint64_t max_args = 0;
  uint64_t bound = 0;  // the count's largest value (0 without a count)
  FunctionKind kind = FunctionKind::per_row;
};

// The rows in their fixed order (the language reference follows it).
std::span<const ExprFunction> expr_functions();

// The row named exactly `name`, or null.
const ExprFunction* find_expr_function(std::string_view name);

// Evaluates one call node: finds the row ("<name>() is not a known function"),
// evaluates the arguments in order (the first failure is the result), charges
// the budget for the work, then computes by the row's kind. `depth` is the
// call node's depth in the tree.
Result<ExprValue> eval_function_call(std::string_view name, const std::vector<ExprPtr>& args,
                                     const ExprScope& scope, int depth);

}  // namespace kova::playground
