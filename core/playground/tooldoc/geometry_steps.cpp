#include <algorithm>
#include <cmath>

#include "core/lab/json_numbers.h"
#include "core/playground/tooldoc/compute_steps.h"
#include "core/playground/tooldoc/expr_ref_texts.h"
#include "core/playground/tooldoc/geometry_step_texts.h"

namespace kova::playground {

namespace {

std::optional<ComputeStep> read_range_step(SpecErrorList& errors, StepContext& ctx) {
  const auto as_text = text_member(ctx.step, "as");
  if (!as_text || as_text->empty()) {
    add_spec_error(errors, child_path(ctx.path, "as"), geometry_step_texts::kRangeAs,
                   geometry_step_texts::kRangeAsHint);
    return std::nullopt;
  }
  RangeStep step;
  step.as = read_step_table_name(errors, ctx.step, ctx.path, *as_text, ctx.table_names);
  step.col = "x";
  if (auto col = text_member(ctx.step, "col")) {
    step.col = *col;
    if (!is_column_name(*col))
      add_spec_error(errors, child_path(ctx.path, "col"), geometry_step_texts::kColumnName);
  }
  auto from = read_one_number_field(ctx, errors, "from");
  auto to = read_one_number_field(ctx, errors, "to");
  if (auto n = unsigned_whole(find_member(ctx.step, "n"))) {
    step.n = std::clamp<std::uint64_t>(*n, 2, 2000);
    if (step.n != *n) add_spec_error(errors, child_path(ctx.path, "n"), geometry_step_texts::kRangeCount);
  }
  const JsonValue* log = find_member(ctx.step, "log");
  step.log = log != nullptr && log->is_bool() && log->get_bool();
  if (!from || !to) return std::nullopt;
  step.from = std::move(*from);
  step.to = std::move(*to);
  return step;
}

std::optional<ComputeStep> read_fit_step(SpecErrorList& errors, StepContext& ctx) {
  auto table = read_table_ref(errors, ctx.step, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  FitStep step;
  step.table = *table;
  step.x = text_member(ctx.step, "x").value_or("x");
  auto y = read_text_field(errors, ctx.step, "y", ctx.path);
  if (!y) return std::nullopt;
  step.y = *y;
  const std::string_view method = text_member(ctx.step, "method").value_or("poly");
  if (method == "poly") {
    step.method = FitMethod::poly;
    if (auto d = unsigned_whole(find_member(ctx.step, "degree"))) {
      step.degree = std::clamp<std::uint64_t>(*d, 1, 6);
      if (step.degree != *d) add_spec_error(errors, child_path(ctx.path, "degree"), geometry_step_texts::kDegree);
    }
  } else if (method == "spline") {
    step.method = FitMethod::spline;
  } else if (method == "loess") {
    step.method = FitMethod::loess;
    step.frac = json_number(find_member(ctx.step, "frac")).value_or(0.3);
    if (!(step.frac >= 0.05 && step.frac <= 1)) {
      add_spec_error(errors, child_path(ctx.path, "frac"), geometry_step_texts::kFrac);
      step.frac = std::isnan(step.frac) ? 0.3 : std::clamp(step.frac, 0.05, 1.0);
    }
  } else {
    add_spec_error_text(errors, child_path(ctx.path, "method"), spec_text(geometry_step_texts::kNotFit, method),
                        geometry_step_texts::kFitHint);
    return std::nullopt;
  }
  if (find_member(ctx.step, "on") != nullptr) {
    step.on = read_table_ref(errors, ctx.step, "on", ctx.path, ctx.table_names);
    if (!step.on) return std::nullopt;
  }
  if (auto out = text_member(ctx.step, "out")) {
    step.out = *out;
    if (!is_column_name(*out))
      add_spec_error(errors, child_path(ctx.path, "out"), geometry_step_texts::kColumnName);
  }
  step.as = read_step_table_name(errors, ctx.step, ctx.path, step.on ? *step.on : step.table,
                                 ctx.table_names);
  return step;
}

std::optional<ComputeStep> read_hull_step(SpecErrorList& errors, StepContext& ctx) {
  auto table = read_table_ref(errors, ctx.step, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  HullStep step{*table, {}, read_letter_field(ctx.step, "x"), read_letter_field(ctx.step, "y")};
  if (find_member(ctx.step, "as") == nullptr)
    add_spec_error(errors, child_path(ctx.path, "as"), geometry_step_texts::kHullAs);
  step.as = read_step_table_name(errors, ctx.step, ctx.path, *table + "_hull", ctx.table_names);
  return step;
}

std::optional<ComputeStep> read_contour_step(SpecErrorList& errors, StepContext& ctx) {
  auto table = read_table_ref(errors, ctx.step, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  ContourStep step;
  step.table = *table;
  if (const JsonValue* l = find_member(ctx.step, "levels"); l != nullptr && l->is_array())
    step.levels = read_contour_levels(l->get_array());
  if (auto n = unsigned_whole(find_member(ctx.step, "n"))) {
    if (step.levels.empty() && (*n < 1 || *n > 12))
      add_spec_error(errors, child_path(ctx.path, "n"), geometry_step_texts::kContourLevels);
    step.n = std::min<std::uint64_t>(*n, 12);
  } else {
    step.n = step.levels.empty() ? 6 : 0;
  }
  if (find_member(ctx.step, "as") == nullptr)
    add_spec_error(errors, child_path(ctx.path, "as"), geometry_step_texts::kContourAs);
  step.as = read_step_table_name(errors, ctx.step, ctx.path, *table + "_contour", ctx.table_names);
  step.x = read_letter_field(ctx.step, "x");
  step.y = read_letter_field(ctx.step, "y");
  step.z = read_letter_field(ctx.step, "z");
  return step;
}

std::optional<ComputeStep> read_quantiles_step(SpecErrorList& errors, StepContext& ctx) {
  auto table = read_table_ref(errors, ctx.step, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  auto y = read_text_field(errors, ctx.step, "y", ctx.path);
  if (!y) return std::nullopt;
  QuantilesStep step;
  step.table = *table;
  step.y = *y;
  const JsonValue* q = find_member(ctx.step, "q");
  step.q = q != nullptr && q->is_array() ? lab::json_numbers_as_f64(q->get_array()) : default_quantiles();
  const bool fits = !step.q.empty() && step.q.size() <= 9 &&
                    std::all_of(step.q.begin(), step.q.end(), [](double v) { return v >= 0 && v <= 1; });
  if (!fits) {
    add_spec_error(errors, child_path(ctx.path, "q"), geometry_step_texts::kQuantiles,
                   geometry_step_texts::kQuantilesHint);
    if (step.q.size() > 9) step.q.resize(9);
  }
  if (auto w = unsigned_whole(find_member(ctx.step, "window"))) {
    if (*w < 2 || *w > 1000) add_spec_error(errors, child_path(ctx.path, "window"), geometry_step_texts::kWindow);
    step.window = *w;
  }
  step.as = read_step_table_name(errors, ctx.step, ctx.path, *table, ctx.table_names);
  return step;
}

}  // namespace

std::optional<SpecExpr> read_one_number_field(const StepContext& ctx, SpecErrorList& errors,
                                              std::string_view key) {
  const JsonValue* v = find_member(ctx.step, key);
  const std::string at = child_path(ctx.path, key);
  if (v != nullptr && v->is_number()) return number_expr(*json_number(v));
  if (v != nullptr && v->is_string()) {
    std::string_view text = json_text(*v);
    while (!text.empty() && text.front() == '=') text.remove_prefix(1);
    return read_checked_expr(errors, text, at, ExprPlace::one_number, ctx.table_names,
                             ctx.defined_names);
  }
  add_spec_error_text(errors, at, spec_text(geometry_step_texts::kOneNumber, key),
                      geometry_step_texts::kOneNumberHint);
  return std::nullopt;
}

std::vector<double> read_contour_levels(const boost::json::array& list) {
  std::vector<double> out;
  for (const JsonValue& v : list) {
    if (out.size() == 12) break;
    if (auto n = json_number(&v); n && std::isfinite(*n)) out.push_back(*n);
  }
  return out;
}

std::string read_letter_field(const JsonObject& step, std::string_view letter) {
  return std::string(text_member(step, letter).value_or(letter));
}

std::optional<ComputeStep> parse_geometry_step(SpecErrorList& errors, std::string_view op,
                                               StepContext& ctx) {
  if (op == "range") return read_range_step(errors, ctx);
  if (op == "fit") return read_fit_step(errors, ctx);
  if (op == "hull") return read_hull_step(errors, ctx);
  if (op == "contour") return read_contour_step(errors, ctx);
  return read_quantiles_step(errors, ctx);
}

}  // namespace kova::playground
