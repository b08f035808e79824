#include "core/playground/expr/expr.h"

#include "core/json/json.h"

namespace kova::playground {

Expr::~Expr() {
  // Children are moved onto a work list and freed one level at a time, so a
  // tree of any depth never recurses more than one level here.
  if (args.empty()) return;
  std::vector<ExprPtr> pending = std::move(args);
  while (!pending.empty()) {
    ExprPtr node = std::move(pending.back());
    pending.pop_back();
    if (!node) continue;
    for (ExprPtr& c : node->args) pending.push_back(std::move(c));
    node->args.clear();
  }
}

ExprPtr make_number_expr(double v) {
  auto e = std::make_unique<Expr>();
  e->number = v;
  return e;
}

ExprPtr make_text_expr(std::string text) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::text;
  e->name = std::move(text);
  return e;
}

ExprPtr make_column_expr(std::string name) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::column;
  e->name = std::move(name);
  return e;
}

ExprPtr make_table_column_expr(std::string table, std::string column) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::table_column;
  e->name = std::move(table);
  e->column = std::move(column);
  return e;
}

ExprPtr make_parameter_expr(std::string name) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::parameter;
  e->name = std::move(name);
  return e;
}

ExprPtr make_unary_expr(ExprKind kind, ExprPtr child) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->args.push_back(std::move(child));
  return e;
}

ExprPtr make_binary_expr(ExprOp op, ExprPtr left, ExprPtr right) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::binary;
  e->op = op;
  e->args.reserve(2);
  e->args.push_back(std::move(left));
  e->args.push_back(std::move(right));
  return e;
}

ExprPtr make_call_expr(std::string name, std::vector<ExprPtr> args) {
  auto e = std::make_unique<Expr>();
  e->kind = ExprKind::call;
  e->name = std::move(name);
  e->args = std::move(args);
  return e;
}

std::string_view expr_op_text(ExprOp op) {
  static constexpr std::string_view kTexts[] = {"+", "-", "*", "/",  "%",  "^",  "<",
                                                "<=", ">", ">=", "==", "!=", "&&", "||"};
  return kTexts[static_cast<int>(op)];
}

bool expr_token_eq(const ExprToken& a, const ExprToken& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ExprTokenKind::number:
      return a.number == b.number;
    case ExprTokenKind::text:
    case ExprTokenKind::name:
    case ExprTokenKind::param:
    case ExprTokenKind::op:
      return a.text == b.text;
    default:
      return true;
  }
}

namespace {

Result<ExprPtr> clone_at(const Expr& e, int depth) {
  if (depth >= kMaxExprWalkDepth) return fail(std::string(kExprTooDeep), ErrorKind::limit);
  auto c = std::make_unique<Expr>();
  c->kind = e.kind;
  c->op = e.op;
  c->number = e.number;
  c->name = e.name;
  c->column = e.column;
  c->args.reserve(e.args.size());
  for (const ExprPtr& a : e.args) {
    if (!a) {
      c->args.push_back(nullptr);
      continue;
    }
    auto r = clone_at(*a, depth + 1);
    if (!r) return tl::unexpected(std::move(r.error()));
    c->args.push_back(std::move(*r));
  }
  return c;
}

void sexpr_to(std::string& out, const Expr* e, int depth) {
  if (e == nullptr) {
    out += "?";
    return;
  }
  if (depth >= kMaxExprWalkDepth) {
    out += "…";
    return;
  }
  switch (e->kind) {
    case ExprKind::number:
      out += plain_number_text(e->number);
      return;
    case ExprKind::text:
      out += "'" + e->name + "'";
      return;
    case ExprKind::column:
      out += e->name;
      return;
    case ExprKind::table_column:
      out += e->name + "." + e->column;
      return;
    case ExprKind::parameter:
      out += "$" + e->name;
      return;
    case ExprKind::negate:
      out += "(neg";
      break;
    case ExprKind::logical_not:
      out += "(not";
      break;
    case ExprKind::binary:
      out += "(";
      out += expr_op_text(e->op);
      break;
    case ExprKind::call:
      out += "(call " + e->name;
      break;
  }
  for (const ExprPtr& a : e->args) {
    out += " ";
    sexpr_to(out, a.get(), depth + 1);
  }
  out += ")";
}

}  // namespace

Result<ExprPtr> clone_expr(const Expr& e) { return clone_at(e, 0); }

std::string expr_sexpr(const Expr& e) {
  std::string out;
  sexpr_to(out, &e, 0);
  return out;
}

std::string plain_number_text(double v) { return json::format_double_plain(v); }

}  // namespace kova::playground
