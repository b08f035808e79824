#include "core/playground/tooldoc/lab_refs.h"

#include <algorithm>

#include "core/playground/expr/expr.h"
#include "core/playground/expr/functions.h"
#include "core/playground/tooldoc/lab_ref_texts.h"

namespace kova::playground {

bool parse_lab_ref(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view prefix = text.substr(0, colon);
  const std::string_view id = text.substr(colon + 1);
  if (prefix != "study" && prefix != "script") return false;
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
  });
}

std::vector<std::string> read_lab_names(const JsonObject& step, std::string_view path,
                                        SpecErrorList& errors, std::string_view key,
                                        std::size_t most) {
  std::vector<std::string> names;
  if (const JsonValue* v = find_member(step, key); v != nullptr && v->is_array())
    for (const JsonValue& item : v->get_array())
      if (item.is_string()) names.emplace_back(json_text(item));
  const std::string at = child_path(path, key);
  if (names.size() > most)
    add_spec_error_text(errors, at, spec_text(lab_ref_texts::kTooManyNames, most, key));
  for (const std::string& name : names)
    if (!is_spec_id(name) || name.size() > 11)
      add_spec_error_text(errors, at, spec_text(lab_ref_texts::kBadName, name));
  if (names.size() > most) names.resize(most);
  return names;
}

namespace {

std::optional<std::string> lookahead_at(const Expr& node, int depth) {
  if (depth > kMaxExprWalkDepth) return std::string(kExprTooDeep);
  if (node.kind == ExprKind::call) {
    const std::string& f = node.name;
    const ExprFunction* row = find_expr_function(f);
    const bool aggregate = (row != nullptr && row->kind == FunctionKind::aggregate) ||
                           ((f == "min" || f == "max") && node.args.size() == 1);
    if (aggregate)
      return spec_text(lab_ref_texts::kWholeColumnFuture, f);
    if (f == "polyfit" || f == "rank" || (f == "zscore" && node.args.size() != 2))
      return spec_text(lab_ref_texts::kWholeColumnUse, f);
  }
  for (const ExprPtr& arg : node.args)
    if (auto found = lookahead_at(*arg, depth + 1)) return found;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_rule_lookahead(const Expr& rule) { return lookahead_at(rule, 0); }

}  // namespace kova::playground
