#include <algorithm>
#include <cmath>

#include "core/playground/eval/components_build.h"
#include "core/playground/expr/eval.h"
#include "core/playground/expr/numeric.h"

namespace kova::playground {
namespace {

constexpr std::string_view kWeekdaysEn[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::string_view kWeekdaysAr[] = {"الاثنين", "الثلاثاء", "الأربعاء", "الخميس",
                                            "الجمعة",  "السبت",    "الأحد"};

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string two_digits(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

void handle_missing_table(std::string_view table, const ComponentContext& ctx, EvaluatedComponent& out) {
  MissingTable m = missing_table_reason(table, ctx.lineage, ctx.states);
  if (m.loading)
    out.loading = true;
  else
    out.error = std::move(m.text);
}

std::optional<RunLinks> table_run_links(std::string_view table_name, const ToolTable& table,
                                        const std::vector<size_t>& shown_rows, const ToolSpec& spec) {
  const BacktestSpec* step = nullptr;
  for (const ComputeStep& s : spec.compute)
    if (const auto* bt = std::get_if<BacktestStep>(&s); bt && bt->spec && table_name == bt->spec->as + "_runs") {
      step = bt->spec.get();
      break;
    }
  if (!step) return std::nullopt;
  RunLinks links;
  for (const ComponentSpec& c : spec.components)
    if (const auto* chart = std::get_if<ChartSpec>(&c.body); chart && chart->backtest == step->as)
      links.chart_ids.push_back(c.id);
  const ToolColumn* entry = find_column(table, "entry_t");
  const ToolColumn* exit = find_column(table, "exit_t");
  if (!entry || !exit || !entry->is_numbers() || !exit->is_numbers() || links.chart_ids.empty())
    return std::nullopt;
  for (const size_t row : shown_rows)
    links.spans.emplace_back(row < entry->size() ? entry->numbers()[row] : kNaN,
                             row < exit->size() ? exit->numbers()[row] : kNaN);
  return links;
}

}  // namespace

std::string format_table_cell(std::string_view name, const ToolColumn& column, size_t row, NumberFormat format,
                              bool arabic) {
  if (!column.is_numbers()) return row < column.size() ? column.texts()[row] : std::string();
  const double v = row < column.size() ? column.numbers()[row] : kNaN;
  if (format.kind != NumberFormatKind::auto_ || !std::isfinite(v)) return format_number_as(v, format);
  const bool time_like = v > 1e11 && v < 1e14;
  if (name == "t") {
    if (time_like) return format_number_as(v, {NumberFormatKind::datetime, 0});
  } else if (name == "date") {
    if (v > 1.9e7) {
      const int64_t d = sat_cast_i64(v);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(d / 10'000),
                    static_cast<long long>((d / 100) % 100), static_cast<long long>(d % 100));
      return buf;
    }
  } else if (name == "weekday") {
    if (v >= 1 && v <= 7) {
      const auto i = static_cast<size_t>(v) - 1;
      return std::string(arabic ? kWeekdaysAr[i] : kWeekdaysEn[i]);
    }
  } else if (name == "minute_of_day") {
    const int64_t m = sat_cast_i64(std::trunc(v));
    return two_digits(m / 60) + ":" + two_digits(m % 60);
  } else if (ends_with(name, "_t") && time_like) {
    return format_number_as(v, {NumberFormatKind::datetime, 0});
  }
  return format_number_as(v, NumberFormat{});
}

void build_table_component(const TableComponentSpec& spec, const ComponentContext& ctx, EvaluatedComponent& out) {
  out.sources = component_sources({spec.table}, ctx.lineage, ctx.states);
  const auto found = ctx.tables.find(spec.table);
  if (found == ctx.tables.end()) return handle_missing_table(spec.table, ctx, out);
  const ToolTable& table = found->second;

  std::vector<TableColumnSpec> columns = spec.columns;
  if (columns.empty())
    for (size_t i = 0; i < table.names.size() && i < 8; ++i)
      columns.push_back({table.names[i], {table.names[i], table.names[i]}, {}, {}});

  std::vector<std::string> missing;
  for (const TableColumnSpec& c : columns)
    if (!find_column(table, c.name)) missing.push_back(c.name);
  if (!missing.empty())
    out.error = "no column " + join_names(missing) + " in \"" + spec.table + "\"; its columns are: " +
                join_names(table.names);

  const size_t n = std::min<size_t>(spec.limit, table.rows);
  std::vector<size_t> shown;
  shown.reserve(n);
  for (size_t i = 0; i < n; ++i) shown.push_back(spec.newest_first ? table.rows - 1 - i : i);

  // Colour conditions are worked out once per column over the whole table.
  std::vector<std::optional<std::vector<double>>> conditions(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    const auto* rule = std::get_if<ColourRule>(&columns[c].colour);
    if (!rule || !rule->condition.tree) continue;
    auto values = eval_column(*rule->condition.tree, table, ctx.tables, ctx.params, ctx.budget);
    if (values && values->is_numbers()) conditions[c] = std::move(values->numbers());
  }

  DrawnTable drawn;
  for (const TableColumnSpec& c : columns) drawn.headers.push_back(text_in(c.label, ctx.arabic));
  for (const size_t row : shown) {
    std::vector<TableCell> cells;
    cells.reserve(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      const ToolColumn* column = find_column(table, columns[c].name);
      if (!column) {
        cells.push_back({std::string(kDash), ColourRole::muted});
        continue;
      }
      const double v = column->is_numbers() && row < column->size() ? column->numbers()[row] : kNaN;
      TableCell cell{format_table_cell(columns[c].name, *column, row, columns[c].format, ctx.arabic),
                     ColourRole::text};
      const ColourSpec& rule = columns[c].colour;
      if (const auto* plain = std::get_if<SpecColour>(&rule)) {
        cell.colour = *plain;
      } else if (std::holds_alternative<SignColour>(rule)) {
        cell.colour = v > 0 ? SpecColour(ColourRole::up) : v < 0 ? SpecColour(ColourRole::down) : ColourRole::text;
      } else if (const auto* cond = std::get_if<ColourRule>(&rule)) {
        const auto& values = conditions[c];
        const double cv = values && row < values->size() ? (*values)[row] : kNaN;
        cell.colour = std::isfinite(cv) && cv != 0 ? cond->then_colour : cond->else_colour;
      }
      cells.push_back(std::move(cell));
    }
    drawn.rows.push_back(std::move(cells));
  }
  drawn.run_links = table_run_links(spec.table, table, shown, ctx.spec);
  drawn.rows_in_table = table.rows;
  out.drawn = std::move(drawn);
}

std::vector<DrawnLevel> ladder_levels(const std::vector<LevelLine>& levels, const ComponentContext& ctx) {
  std::vector<DrawnLevel> out;
  for (const LevelLine& level : levels) {
    if (!level.value.tree) continue;
    const auto v = eval_scalar(*level.value.tree, ctx.tables, ctx.params, ctx.budget);
    if (!v || !std::holds_alternative<double>(*v) || !std::isfinite(std::get<double>(*v))) continue;
    out.push_back({text_in(level.label, ctx.arabic), std::get<double>(*v), level.colour});
  }
  return out;
}

void build_ladder_component(const LadderSpec& spec, const ComponentContext& ctx, EvaluatedComponent& out) {
  out.sources = component_sources({spec.table}, ctx.lineage, ctx.states);
  const auto found = ctx.tables.find(spec.table);
  if (found == ctx.tables.end()) return handle_missing_table(spec.table, ctx, out);
  const ToolTable& table = found->second;
  const ToolColumn* strike = find_column(table, spec.strike);
  const ToolColumn* left = find_column(table, spec.left);
  const ToolColumn* right = find_column(table, spec.right);
  if (!strike || !left || !right || !strike->is_numbers() || !left->is_numbers() || !right->is_numbers()) {
    out.error = "a ladder needs number columns " + spec.strike + ", " + spec.left + " and " + spec.right + "; \"" +
                spec.table + "\" has: " + join_names(table.names);
    return;
  }
  DrawnLadder drawn;
  for (size_t i = 0; i < table.rows; ++i) {
    const double s = strike->numbers()[i];
    if (std::isfinite(s)) drawn.rows.push_back({s, left->numbers()[i], right->numbers()[i]});
  }
  std::stable_sort(drawn.rows.begin(), drawn.rows.end(), [](const LadderRow& a, const LadderRow& b) {
    return std::strong_order(a.strike, b.strike) > 0;
  });
  if (drawn.rows.size() > 60) drawn.rows.resize(60);
  drawn.left_label = text_in(spec.left_label, ctx.arabic);
  drawn.right_label = text_in(spec.right_label, ctx.arabic);
  drawn.levels = ladder_levels(spec.levels, ctx);
  out.drawn = std::move(drawn);
}

void build_control_component(const ControlSpec& spec, const ComponentContext& ctx, EvaluatedComponent& out) {
  const auto param = std::find_if(ctx.spec.params.begin(), ctx.spec.params.end(),
                                  [&](const SpecParam& p) { return p.id == spec.param; });
  if (param == ctx.spec.params.end()) return;
  DrawnControl drawn;
  drawn.param = param->id;
  for (const auto& [id, text] : ctx.texts)
    if (id == param->id) {
      drawn.value = text;
      break;
    }
  drawn.label = ctx.arabic && !param->label_ar.empty() ? param->label_ar : param->label_en;
  drawn.kind = std::string(param_kind_name(param->kind));
  switch (param->kind) {
    case ParamKind::date_range: drawn.options = {"5d", "10d", "21d", "30d", "60d", "90d"}; break;
    case ParamKind::dropdown: drawn.options = param->options; break;
    case ParamKind::slider:
    case ParamKind::range:
    case ParamKind::time_range:
      drawn.min = param->min;
      drawn.max = param->max;
      drawn.step = param->step;
      break;
    default: break;
  }
  out.drawn = std::move(drawn);
}

}  // namespace kova::playground
