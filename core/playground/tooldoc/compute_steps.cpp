#include "core/playground/tooldoc/compute_steps.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/json/json.h"
#include "core/playground/tooldoc/step_texts.h"

namespace kova::playground {

namespace {

constexpr std::array<std::string_view, 9> kAggFnNames = {"first", "last", "min",  "max",   "sum",
                                                         "mean",  "count", "std", "median"};

const std::map<std::string_view, std::vector<std::string_view>, std::less<>> kStepKeys = {
    {"column", {"op", "table", "name", "expr"}},
    {"filter", {"op", "table", "as", "where"}},
    {"sort", {"op", "table", "as", "by", "desc"}},
    {"tail", {"op", "table", "as", "n"}},
    {"head", {"op", "table", "as", "n"}},
    {"resample", {"op", "table", "as", "every", "agg"}},
    {"group", {"op", "table", "as", "by", "minutes", "agg"}},
    {"join", {"op", "left", "right", "as", "how"}},
    {"select", {"op", "table", "as", "columns"}},
    {"scalar", {"op", "name", "expr"}},
    {"range", {"op", "as", "col", "from", "to", "n", "log"}},
    {"fit", {"op", "table", "as", "x", "y", "method", "degree", "frac", "on", "out"}},
    {"hull", {"op", "table", "as", "x", "y"}},
    {"contour", {"op", "table", "as", "x", "y", "z", "levels", "n"}},
    {"quantiles", {"op", "table", "as", "y", "q", "window"}},
};

struct BarLength {
  std::string_view text;
  std::uint64_t ms;
};
constexpr BarLength kBarLengths[] = {
    {"1m", 60000},      {"5m", 300000},     {"10m", 600000},    {"15m", 900000},
    {"30m", 1800000},   {"1h", 3600000},    {"60m", 3600000},   {"2h", 7200000},
    {"4h", 14400000},   {"1d", 86400000},   {"1w", 604800000}};

bool is_table_step(std::string_view op) {
  return op == "filter" || op == "sort" || op == "tail" || op == "head" || op == "resample" ||
         op == "group" || op == "select";
}

std::optional<ComputeStep> read_column_step(SpecErrorList& errors, StepContext& ctx) {
  auto table = read_table_ref(errors, ctx.step, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  auto name = read_text_field(errors, ctx.step, "name", ctx.path);
  if (!name) return std::nullopt;
  if (!is_column_name(*name))
    add_spec_error(errors, child_path(ctx.path, "name"), step_texts::kColumnName);
  auto text = read_text_field(errors, ctx.step, "expr", ctx.path);
  if (!text) return std::nullopt;
  auto expr = read_checked_expr(errors, *text, child_path(ctx.path, "expr"), ExprPlace::over_rows,
                                ctx.table_names, ctx.defined_names);
  if (!expr) return std::nullopt;
  return ColumnStep{std::move(*table), std::string(*name), std::move(*expr)};
}

std::optional<ComputeStep> read_scalar_step(SpecErrorList& errors, StepContext& ctx) {
  auto name = read_text_field(errors, ctx.step, "name", ctx.path);
  if (!name) return std::nullopt;
  if (!is_spec_id(*name)) add_spec_error(errors, child_path(ctx.path, "name"), step_texts::kScalarName);
  auto text = read_text_field(errors, ctx.step, "expr", ctx.path);
  if (!text) return std::nullopt;
  auto expr = read_checked_expr(errors, *text, child_path(ctx.path, "expr"), ExprPlace::one_number,
                                ctx.table_names, ctx.defined_names);
  if (!expr) return std::nullopt;
  ctx.defined_names.emplace_back(*name);
  return ScalarStep{std::string(*name), std::move(*expr)};
}

std::optional<ComputeStep> read_join_step(SpecErrorList& errors, StepContext& ctx) {
  auto left = read_table_ref(errors, ctx.step, "left", ctx.path, ctx.table_names);
  if (!left) return std::nullopt;
  auto right = read_table_ref(errors, ctx.step, "right", ctx.path, ctx.table_names);
  if (!right) return std::nullopt;
  JoinStep join;
  if (auto how = text_member(ctx.step, "how")) {
    if (*how == "left") join.left_join = true;
    else if (*how != "inner") add_spec_error(errors, child_path(ctx.path, "how"), step_texts::kHow);
  }
  join.as = read_step_table_name(errors, ctx.step, ctx.path, *left, ctx.table_names);
  join.left = std::move(*left);
  join.right = std::move(*right);
  return join;
}

std::optional<GroupBy> read_group_by(SpecErrorList& errors, StepContext& ctx) {
  const auto by_text = read_text_field(errors, ctx.step, "by", ctx.path);
  const std::string_view by = by_text.value_or("");
  GroupBy g;
  if (by == "time_of_day") {
    g.kind = GroupBy::Kind::time_of_day;
    const JsonValue* m = find_member(ctx.step, "minutes");
    // Only whole numbers written without fraction or exponent count; others keep 30.
    if (m != nullptr && m->is_int64()) {
      const std::int64_t v = m->get_int64();
      g.minutes = std::clamp<std::int64_t>(v, 1, 240);
      if (v != g.minutes) add_spec_error(errors, child_path(ctx.path, "minutes"), step_texts::kMinutes);
    }
    return g;
  }
  if (by == "weekday" || by == "date") {
    g.kind = by == "weekday" ? GroupBy::Kind::weekday : GroupBy::Kind::date;
    return g;
  }
  if (!is_column_name(by)) {
    add_spec_error(errors, child_path(ctx.path, "by"), step_texts::kGroupBy);
    return std::nullopt;
  }
  g.kind = GroupBy::Kind::column;
  g.column = by;
  return g;
}

// filter, sort, tail, head, resample, group, select: "table" first, "as" last.
std::optional<ComputeStep> read_table_step(SpecErrorList& errors, std::string_view op,
                                           StepContext& ctx) {
  auto table = read_table_ref(errors, ctx.step, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  const auto as = [&] {
    return read_step_table_name(errors, ctx.step, ctx.path, *table, ctx.table_names);
  };
  if (op == "filter") {
    auto text = read_text_field(errors, ctx.step, "where", ctx.path);
    if (!text) return std::nullopt;
    auto where = read_checked_expr(errors, *text, child_path(ctx.path, "where"),
                                   ExprPlace::over_rows, ctx.table_names, ctx.defined_names);
    if (!where) return std::nullopt;
    FilterStep step{*table, {}, std::move(*where)};
    step.as = as();
    return step;
  }
  if (op == "sort") {
    auto by = read_text_field(errors, ctx.step, "by", ctx.path);
    if (!by) return std::nullopt;
    const JsonValue* desc = find_member(ctx.step, "desc");
    SortStep step{*table, {}, std::string(*by), desc != nullptr && desc->is_bool() && desc->get_bool()};
    step.as = as();
    return step;
  }
  if (op == "tail" || op == "head") {
    RowsStep step{*table, {}, 0, op == "head"};
    const auto n = unsigned_whole(find_member(ctx.step, "n"));
    if (!n || *n == 0 || *n > 20000) {
      add_spec_error(errors, child_path(ctx.path, "n"), step_texts::kRows);
      step.n = n.value_or(0);
    } else {
      step.n = *n;
    }
    step.as = as();
    return step;
  }
  if (op == "resample") {
    const auto every = read_text_field(errors, ctx.step, "every", ctx.path);
    const BarLength* length = nullptr;
    for (const BarLength& b : kBarLengths)
      if (every && b.text == *every) length = &b;
    if (length == nullptr) {
      add_spec_error(errors, child_path(ctx.path, "every"), step_texts::kEvery, step_texts::kEveryHint);
      return std::nullopt;
    }
    ResampleStep step{*table, {}, read_agg_map(errors, find_member(ctx.step, "agg"), child_path(ctx.path, "agg")),
                      length->ms};
    step.as = as();
    return step;
  }
  if (op == "group") {
    auto by = read_group_by(errors, ctx);
    if (!by) return std::nullopt;
    const std::string agg_path = child_path(ctx.path, "agg");
    GroupStep step{*table, {}, read_agg_map(errors, find_member(ctx.step, "agg"), agg_path), std::move(*by)};
    if (step.agg.empty()) add_spec_error(errors, agg_path, step_texts::kNoAgg, step_texts::kNoAggHint);
    step.as = as();
    return step;
  }
  SelectStep step{*table, {}, {}};
  if (const JsonValue* c = find_member(ctx.step, "columns"); c != nullptr && c->is_array())
    step.columns = collect_list_texts(c->get_array(), 40);
  if (step.columns.empty()) add_spec_error(errors, child_path(ctx.path, "columns"), step_texts::kNoColumns);
  step.as = as();
  return step;
}

}  // namespace

std::string_view agg_fn_name(AggFn fn) { return kAggFnNames[static_cast<std::size_t>(fn)]; }

std::vector<std::string> collect_list_texts(const boost::json::array& list, std::size_t most) {
  std::vector<std::string> out;
  for (const JsonValue& item : list) {
    if (out.size() == most) break;
    if (item.is_string()) out.emplace_back(json_text(item));
  }
  return out;
}

std::string read_step_table_name(SpecErrorList& errors, const JsonObject& step,
                                 std::string_view path, std::string_view fallback,
                                 std::vector<std::string>& table_names) {
  std::string name(text_member(step, "as").value_or(fallback));
  const std::string at = child_path(path, "as");
  if (!is_spec_id(name)) add_spec_error(errors, at, step_texts::kTableName);
  if (std::find(table_names.begin(), table_names.end(), name) != table_names.end()) return name;
  if (table_names.size() >= 24) add_spec_error(errors, at, step_texts::kTooManyTables);
  table_names.push_back(name);
  return name;
}

std::vector<AggColumn> read_agg_map(SpecErrorList& errors, const JsonValue* value,
                                    std::string_view path) {
  std::vector<AggColumn> out;
  if (value == nullptr) return out;
  if (!value->is_object()) {
    add_spec_error(errors, path, step_texts::kAggObject);
    return out;
  }
  const auto members = json::members_in_key_order(value->get_object());
  for (std::size_t i = 0; i < members.size() && i < 40; ++i) {
    const std::string_view key(members[i]->key().data(), members[i]->key().size());
    const JsonValue& v = members[i]->value();
    const auto fn = v.is_string()
                        ? std::find(kAggFnNames.begin(), kAggFnNames.end(), json_text(v))
                        : kAggFnNames.end();
    if (is_column_name(key) && fn != kAggFnNames.end()) {
      out.push_back({std::string(key), static_cast<AggFn>(fn - kAggFnNames.begin())});
      continue;
    }
    add_spec_error(errors, child_path(path, key), step_texts::kNotAggregate, step_texts::kAggHint);
  }
  return out;
}

std::vector<ComputeStep> parse_compute_steps(SpecErrorList& errors, const JsonValue* compute,
                                             std::vector<std::string>& table_names,
                                             std::vector<std::string>& defined_names) {
  std::vector<ComputeStep> steps;
  if (compute == nullptr) return steps;
  if (!compute->is_array()) {
    add_spec_error(errors, "/compute", step_texts::kComputeList);
    return steps;
  }
  const boost::json::array& list = compute->get_array();
  if (list.size() > 24) add_spec_error(errors, "/compute", step_texts::kTooManySteps);
  for (std::size_t i = 0; i < list.size() && i < 24; ++i)
    if (auto step = parse_compute_step(errors, list[i], child_path("/compute", i), table_names, defined_names))
      steps.push_back(std::move(*step));
  return steps;
}

std::optional<ComputeStep> parse_compute_step(SpecErrorList& errors, const JsonValue& step,
                                              std::string_view path_view,
                                              std::vector<std::string>& table_names,
                                              std::vector<std::string>& defined_names) {
  const std::string path(path_view);
  std::string_view op;
  if (step.is_object()) op = text_member(step.get_object(), "op").value_or("");
  const std::string op_path = child_path(path, "op");
  if (op == "code" || op == "python" || op == "script" || op == "sandbox") {
    add_spec_error(errors, op_path, step_texts::kCode, step_texts::kCodeHint);
    return std::nullopt;
  }
  if (op == "lab") {
    auto lab = parse_lab_step(errors, step, path, table_names);
    if (!lab) return std::nullopt;
    return LabStep{std::move(*lab)};
  }
  if (op == "backtest") {
    auto bt = parse_backtest_step(errors, step, path, table_names, defined_names);
    if (!bt) return std::nullopt;
    for (std::string& name : backtest_text_names(bt->as)) defined_names.push_back(std::move(name));
    return BacktestStep{std::make_shared<const BacktestSpec>(std::move(*bt))};
  }
  const auto keys = kStepKeys.find(op);
  if (keys == kStepKeys.end()) {
    add_spec_error_text(errors, op_path, spec_text(step_texts::kNotStep, op), step_texts::kStepsHint);
    return std::nullopt;
  }
  check_object_fields(errors, step, path, keys->second);
  StepContext ctx{step.get_object(), path, table_names, defined_names};
  if (op == "column") return read_column_step(errors, ctx);
  if (op == "scalar") return read_scalar_step(errors, ctx);
  if (op == "join") return read_join_step(errors, ctx);
  if (is_table_step(op)) return read_table_step(errors, op, ctx);
  return parse_geometry_step(errors, op, ctx);
}

}  // namespace kova::playground
