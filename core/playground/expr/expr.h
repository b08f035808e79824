#pragma once
// The Playground's expression language: the parsed tree and its parser.
//
// A formula an agent writes into a tool (a compute column, a filter, a tile
// value, a `{{…}}` place, a drawing time or price) is parsed once into an
// `Expr` tree of at most 80 nodes and 12 levels. Every failure is one plain
// English sentence (ErrorKind::parse). Pure functions; any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace kova::playground {

// Binary operators, in this fixed order.
enum class ExprOp : uint8_t { add, sub, mul, div, mod, pow, lt, le, gt, ge, eq, ne, logical_and, logical_or };

enum class ExprKind : uint8_t {
  number,        // `number` (true = 1, false = 0)
  text,          // `name` holds the text
  column,        // `name` holds a bare column name
  table_column,  // `name` the table, `column` the column
  parameter,     // `name` without its "$" (may hold dots)
  negate,        // args[0]
  logical_not,   // args[0]
  binary,        // `op`, args[0] left, args[1] right
  call,          // `name` lower-cased, args in order (possibly none)
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// One node; it owns its children. Destruction is iterative, so a hand-built
// tree of any depth is freed without deep recursion.
struct Expr {
  ExprKind kind = ExprKind::number;
  ExprOp op = ExprOp::add;
  double number = 0;
  std::string name;
  std::string column;
  std::vector<ExprPtr> args;

  Expr() = default;
  Expr(Expr&&) noexcept = default;
  Expr& operator=(Expr&&) noexcept = default;
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
  ~Expr();
};

// Node builders (tests, and callers that make trees of their own).
ExprPtr make_number_expr(double v);
ExprPtr make_text_expr(std::string text);
ExprPtr make_column_expr(std::string name);
ExprPtr make_table_column_expr(std::string table, std::string column);
ExprPtr make_parameter_expr(std::string name);
ExprPtr make_unary_expr(ExprKind kind, ExprPtr child);  // negate or logical_not
ExprPtr make_binary_expr(ExprOp op, ExprPtr left, ExprPtr right);
ExprPtr make_call_expr(std::string name, std::vector<ExprPtr> args);

// The deepest tree that clone_expr and eval_expr walk (the parser makes at
// most 12 levels of nesting, i.e. well under this many nodes deep).
inline constexpr int kMaxExprWalkDepth = 64;
// The message of a walk that meets a deeper tree.
inline constexpr std::string_view kExprTooDeep = "an expression nests too deep to work out (more than 64 levels)";

// The operator as written ("+", "<=", "&&" …).
std::string_view expr_op_text(ExprOp op);

// A token of the text (the parser's unit; exposed for `expr_token_eq`).
enum class ExprTokenKind : uint8_t { number, text, name, param, op, open, close, comma };
struct ExprToken {
  ExprTokenKind kind = ExprTokenKind::number;
  double number = 0;
  std::string text;  // text, name, $name (without "$") or operator characters
};

// Equal kinds and, for a number, equal values; for a text, name, $name or
// operator, equal characters. "(", ")" and "," compare by kind alone.
bool expr_token_eq(const ExprToken& a, const ExprToken& b);

// The text as a tree, or the first fault's message:
//   "an expression is at most 300 characters"
//   "\"<text>\" is not a number", "a name is 1 to 48 letters, digits or _",
//   "a text in quotes is not closed", "\"<c>\" is not allowed in an expression"
//   "the expression is too long" (more than 160 tokens), "the expression is empty"
//   "the expression ends too early", "unexpected <token>", "a \"(\" is not closed",
//   "the call to <name>( is not closed", "\"<name>\" is not a column or table.column",
//   "an expression nests at most 12 deep", "an expression has at most 80 parts"
//   "unexpected <token> after the end of the expression"
// Characters are Unicode scalar values; a byte that is not valid UTF-8 counts
// as one character. Cost linear in the text.
Result<ExprPtr> parse_expression(std::string_view text);

// A deep copy; fails with kExprTooDeep for a tree deeper than kMaxExprWalkDepth.
Result<ExprPtr> clone_expr(const Expr& e);

// The tree as an S-expression, for tests and logs: numbers in shortest plain
// form, texts in single quotes, `t.c` for a table column, `$p`, (neg x),
// (not x), (+ a b), (call f a b).
std::string expr_sexpr(const Expr& e);

// A number in plain decimal notation, the shortest digits that read back to
// the same value and never an exponent ("2.5", "3", "6000", "0.0000001").
std::string plain_number_text(double v);

}  // namespace kova::playground
