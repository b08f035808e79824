#pragma once
// What expressions produce and what they are evaluated against.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/playground/compute/budget.h"
#include "core/playground/table/tool_table.h"

namespace kova::playground {

// A number (missing = NaN) or a text: a parameter's value, and the result of
// a place that needs one value.
using ScalarValue = std::variant<double, std::string>;
using ParamValue = ScalarValue;

// The `$names` of one evaluation, in byte order of the names.
using ParamValues = std::map<std::string, ScalarValue, std::less<>>;

// An expression's value: a number, a text, a column of numbers or a column of
// texts (the last two "column-like"). A value owns its content.
using ExprValue = std::variant<double, std::string, std::vector<double>, std::vector<std::string>>;

enum class ValueKind : uint8_t { number, text, column, text_column };
inline ValueKind value_kind(const ExprValue& v) { return static_cast<ValueKind>(v.index()); }
inline bool is_column_like(const ExprValue& v) { return v.index() >= 2; }
inline size_t column_length(const ExprValue& v) {
  if (v.index() == 2) return std::get<2>(v).size();
  if (v.index() == 3) return std::get<3>(v).size();
  return 1;
}

// What one evaluation reads, borrowed for its duration. `current` is the
// table whose columns bare names read (none for a one-number place).
struct ExprScope {
  const ToolTableMap* tables = nullptr;
  const ParamValues* params = nullptr;
  ComputeBudget* budget = nullptr;
  const ToolTable* current = nullptr;
};

}  // namespace kova::playground
