#pragma once
// The lab's formula language: conditions, features, fit terms and rules over
// the decision frame. Parsing gives a tree (LabExpr) or a message for the
// member or the agent; lab_expr_text renders a tree in its canonical text.
// Pure functions; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/lab/lab_result.h"

namespace kova::lab {

enum class LabOp : uint8_t { add, sub, mul, div, pow, lt, le, gt, ge, eq, ne, and_, or_ };

// "+", "-", "*", "/", "^", "<", "<=", ">", ">=", "==", "!=", "and", "or".
std::string_view lab_op_symbol(LabOp op);

struct LabExpr {
  enum class Kind : uint8_t { number, var, call, neg, not_, bin };
  Kind kind = Kind::number;
  double number = 0.0;        // number
  std::string name;           // var, call (lower case)
  LabOp op = LabOp::add;      // bin
  std::vector<LabExpr> args;  // call: the arguments; neg, not: the child; bin: left, right
};

struct LabToken {
  enum class Kind : uint8_t { num, id, op, lparen, rparen, comma };
  Kind kind = Kind::num;
  double number = 0.0;
  std::string text;  // id: the lower-case name; op: the operator text
};

// The token as messages show it: Num(5.0), Id("close"), Op("&&"), LParen,
// RParen, Comma.
std::string lab_token_debug(const LabToken& t);

// The tokens of a text, or the first bad number or character.
LabResult<std::vector<LabToken>> tokenize_lab_expr(std::string_view text);

// Length and emptiness checks, tokens, grammar, end check; at most 300
// characters and 80 parts. The message names the first fault met.
LabResult<LabExpr> parse_lab_expr(std::string_view text);

// The canonical text: "a + (b * c)", "not (x > 1)", "sma(close, 12) and 1".
std::string lab_expr_text(const LabExpr& e);

struct LabFunctionSpec {
  std::string_view name;
  int min_args;
  int max_args;
  std::string_view help;
};

// The 24 functions in table order.
std::span<const LabFunctionSpec> lab_functions();
std::vector<std::string_view> lab_function_table();
// The first row with exactly this name, or null.
const LabFunctionSpec* lab_table_find(std::string_view name);

}  // namespace kova::lab
