#include "core/playground/tooldoc/expr_refs.h"
#include "core/playground/table/tool_table.h"

#include <algorithm>
#include <cmath>

#include "core/playground/expr/expr.h"
#include "core/playground/expr/functions.h"
#include "core/playground/tooldoc/expr_ref_texts.h"

namespace kova::playground {

namespace {

void add_once(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

bool is_aggregate_call(const Expr& call, const ExprFunction& row) {
  if (row.kind == FunctionKind::aggregate) return true;
  return (call.name == "min" || call.name == "max") && call.args.size() == 1;
}

std::string arity_text(const ExprFunction& row) {
  if (row.min_args == row.max_args) return std::to_string(row.min_args);
  return std::to_string(row.min_args) + " to " + std::to_string(row.max_args);
}

std::optional<std::string> walk_node(const Expr& node, bool one_number, bool inside_aggregate,
                                     ExprRefs& refs, int depth) {
  namespace t = expr_ref_texts;
  if (depth > kMaxExprWalkDepth) return std::string(kExprTooDeep);
  switch (node.kind) {
    case ExprKind::number:
      if (!std::isfinite(node.number)) return std::string(t::kNotFinite);
      return std::nullopt;
    case ExprKind::text:
      return std::nullopt;
    case ExprKind::column:
      if (one_number) return spec_text(t::kSayWhichTable, node.name);
      add_once(refs.columns, node.name);
      return std::nullopt;
    case ExprKind::table_column:
      if (!inside_aggregate) return spec_text(t::kOtherTable, node.name);
      add_once(refs.tables, node.name);
      return std::nullopt;
    case ExprKind::parameter:
      add_once(refs.names, node.name);
      return std::nullopt;
    case ExprKind::negate:
    case ExprKind::logical_not:
    case ExprKind::binary:
      for (const ExprPtr& arg : node.args)
        if (auto refusal = walk_node(*arg, one_number, inside_aggregate, refs, depth + 1)) return refusal;
      return std::nullopt;
    case ExprKind::call:
      break;
  }
  const std::string& f = node.name;
  const ExprFunction* row = find_expr_function(f);
  if (row == nullptr) return spec_text(t::kUnknownFunction, f);
  if (node.args.size() < row->min_args || node.args.size() > row->max_args)
    return spec_text(t::kArity, f, arity_text(*row), row->help);
  const bool aggregate = is_aggregate_call(node, *row);
  if (aggregate && inside_aggregate) return spec_text(t::kNestedAggregate, f);
  if ((row->kind == FunctionKind::over_rows || row->kind == FunctionKind::time) && one_number &&
      !inside_aggregate)
    return spec_text(t::kOverRows, f);
  if (row->bounded_arg && *row->bounded_arg < node.args.size()) {
    const Expr& count = *node.args[*row->bounded_arg];
    if (count.kind == ExprKind::number) {
      const double n = count.number;
      if (!(std::isfinite(n) && n == std::floor(n) && n >= 1 && n <= static_cast<double>(row->bound)))
        return spec_text(t::kLengthWhole, f, row->bound);
    } else if (count.kind == ExprKind::parameter) {
      add_once(refs.names, count.name);
    } else {
      return spec_text(t::kLengthKind, f);
    }
  }
  if (f == "round" && node.args.size() == 2) {
    const Expr& digits = *node.args[1];
    if (digits.kind != ExprKind::number || !(digits.number >= 0 && digits.number <= 8))
      return std::string(t::kRoundDigits);
  }
  for (const ExprPtr& arg : node.args) {
    auto refusal = aggregate ? walk_node(*arg, false, true, refs, depth + 1)
                             : walk_node(*arg, one_number, inside_aggregate, refs, depth + 1);
    if (refusal) return refusal;
  }
  if (aggregate && one_number && !inside_aggregate &&
      std::any_of(node.args.begin(), node.args.end(), [](const ExprPtr& a) { return has_bare_column(*a); }))
    return spec_text(t::kAggregateColumns, f);
  return std::nullopt;
}

bool has_bare_column_at(const Expr& node, int depth) {
  if (node.kind == ExprKind::column) return true;
  if (depth > kMaxExprWalkDepth) return false;
  return std::any_of(node.args.begin(), node.args.end(),
                     [&](const ExprPtr& a) { return has_bare_column_at(*a, depth + 1); });
}

}  // namespace

std::string_view expr_place_hint(ExprPlace place) {
  return place == ExprPlace::one_number ? expr_ref_texts::kOneNumberHint : expr_ref_texts::kOverRowsHint;
}

bool has_bare_column(const Expr& node) { return has_bare_column_at(node, 0); }

std::optional<std::string> walk_expr_refs(const Expr& node, bool one_number, bool inside_aggregate,
                                          ExprRefs& refs) {
  return walk_node(node, one_number, inside_aggregate, refs, 0);
}

tl::expected<ExprRefs, std::string> collect_expr_refs(const Expr& tree, ExprPlace place) {
  ExprRefs refs;
  if (auto refusal = walk_expr_refs(tree, place == ExprPlace::one_number, false, refs))
    return tl::unexpected(std::move(*refusal));
  return refs;
}

void check_expr_refs(SpecErrorList& errors, const ExprRefs& refs, std::string_view path,
                     const std::vector<std::string>& table_names,
                     const std::vector<std::string>& defined_names) {
  namespace t = expr_ref_texts;
  for (const std::string& table : refs.tables)
    if (std::find(table_names.begin(), table_names.end(), table) == table_names.end())
      add_spec_error_texts(errors, path, spec_text(t::kNoTable, table),
                           spec_text(t::kTablesSoFar, join_names(table_names)));
  for (const std::string& name : refs.names)
    if (std::find(defined_names.begin(), defined_names.end(), name) == defined_names.end())
      add_spec_error_texts(errors, path, spec_text(t::kNotParam, name),
                           defined_names.empty() ? std::string(t::kKnownNone)
                                                 : spec_text(t::kKnown, join_names(defined_names)));
}

std::optional<ReadExpr> read_expr_field(SpecErrorList& errors, std::optional<std::string_view> text,
                                        std::string_view path, ExprPlace place) {
  if (!text) return std::nullopt;
  auto tree = parse_expression(*text);
  if (!tree) {
    add_spec_error_text(errors, path, tree.error().text, expr_place_hint(place));
    return std::nullopt;
  }
  auto refs = collect_expr_refs(**tree, place);
  if (!refs) {
    add_spec_error_text(errors, path, std::move(refs.error()), expr_place_hint(place));
    return std::nullopt;
  }
  return ReadExpr{SpecExpr{std::string(*text), std::shared_ptr<const Expr>(std::move(*tree))},
                  std::move(*refs)};
}

std::optional<SpecExpr> read_checked_expr(SpecErrorList& errors, std::string_view text,
                                          std::string_view path, ExprPlace place,
                                          const std::vector<std::string>& table_names,
                                          const std::vector<std::string>& defined_names) {
  auto read = read_expr_field(errors, text, path, place);
  if (!read) return std::nullopt;
  check_expr_refs(errors, read->refs, path, table_names, defined_names);
  return std::move(read->expr);
}

std::optional<std::string_view> read_text_field(SpecErrorList& errors, const JsonObject& object,
                                                std::string_view key, std::string_view path) {
  const JsonValue* v = find_member(object, key);
  if (v != nullptr && v->is_string()) return json_text(*v);
  if (v != nullptr) add_spec_error(errors, child_path(path, key), expr_ref_texts::kMustBeText);
  else add_spec_error_text(errors, child_path(path, key), spec_text(expr_ref_texts::kNeeded, key));
  return std::nullopt;
}

std::optional<std::string> read_table_ref(SpecErrorList& errors, const JsonObject& object,
                                          std::string_view key, std::string_view path,
                                          const std::vector<std::string>& table_names) {
  auto text = read_text_field(errors, object, key, path);
  if (!text) return std::nullopt;
  if (std::find(table_names.begin(), table_names.end(), *text) != table_names.end())
    return std::string(*text);
  add_spec_error_texts(errors, child_path(path, key), spec_text(expr_ref_texts::kNoTable, *text),
                       table_names.empty() ? std::string(expr_ref_texts::kTablesSoFarNone)
                                           : spec_text(expr_ref_texts::kTablesSoFar, join_names(table_names)));
  return std::nullopt;
}

SpecExpr number_expr(double value) {
  return SpecExpr{plain_number_text(value), std::shared_ptr<const Expr>(make_number_expr(value))};
}

}  // namespace kova::playground
