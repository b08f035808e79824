#include "core/playground/eval/tool_evaluator.h"

#include <algorithm>

#include "core/playground/backtest/backtest_cards.h"
#include "core/playground/eval/source_reads.h"

namespace kova::playground {
namespace {

struct StepTables {
  std::vector<std::string> reads;
  std::vector<std::string> writes;
};

StepTables step_tables(const ComputeStep& step) {
  struct Visit {
    StepTables operator()(const ColumnStep& s) const { return {{s.table}, {s.table}}; }
    StepTables operator()(const FilterStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const SortStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const RowsStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const ResampleStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const GroupStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const SelectStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const JoinStep& s) const { return {{s.left, s.right}, {s.as}}; }
    StepTables operator()(const FitStep& s) const {
      StepTables t{{s.table}, {s.as}};
      if (s.on) t.reads.push_back(*s.on);
      return t;
    }
    StepTables operator()(const HullStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const ContourStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const QuantilesStep& s) const { return {{s.table}, {s.as}}; }
    StepTables operator()(const LabStep& s) const {
      StepTables t;
      for (const auto& [name, table] : s.spec.inputs) t.reads.push_back(table);
      for (const std::string& output : s.spec.outputs) t.writes.push_back(s.spec.as + "_" + output);
      return t;
    }
    StepTables operator()(const BacktestStep& s) const {
      StepTables t;
      if (!s.spec) return t;
      t.reads.push_back(s.spec->bars);
      t.reads.insert(t.reads.end(), s.spec->features.begin(), s.spec->features.end());
      for (const char* tail : {"_equity", "_runs", "_marks", "_stats", "_sweep", "_by_hour", "_by_weekday", "_by_month"})
        t.writes.push_back(s.spec->as + tail);
      return t;
    }
    StepTables operator()(const ScalarStep&) const { return {}; }
    StepTables operator()(const RangeStep&) const { return {}; }
  };
  return std::visit(Visit{}, step);
}

double ms_since(const Clock& clock, int64_t start_ns) {
  return static_cast<double>(clock.monotonic_ns() - start_ns) / 1e6;
}

std::string state_text(const SourceView& view) {
  switch (view.state) {
    case SourceViewState::ready: return "ready";
    case SourceViewState::loading: return "loading";
    case SourceViewState::failed: return "failed: " + bilingual_part(view.error, false);
  }
  return "loading";
}

// Pinned values of the A side: "~id" entries naming a parameter that is not
// a symbol or a date range (those decide what the sources read, and the
// sources are read once).
ParamSettings pinned_values(const ToolSpec& spec, const ParamSettings& settings) {
  ParamSettings pinned;
  for (const auto& [key, text] : settings) {
    if (key.empty() || key.front() != '~') continue;
    const std::string_view id = std::string_view(key).substr(1);
    const auto p = std::find_if(spec.params.begin(), spec.params.end(), [&](const SpecParam& sp) { return sp.id == id; });
    if (p == spec.params.end() || p->kind == ParamKind::symbol || p->kind == ParamKind::date_range) continue;
    pinned.emplace(std::string(id), text);
  }
  return pinned;
}

std::vector<const BacktestSpec*> backtest_steps(const ToolSpec& spec) {
  std::vector<const BacktestSpec*> out;
  for (const ComputeStep& step : spec.compute)
    if (const auto* bt = std::get_if<BacktestStep>(&step); bt && bt->spec) out.push_back(bt->spec.get());
  return out;
}

}  // namespace

TableLineage build_table_lineage(const ToolSpec& spec) {
  TableLineage lineage;
  for (const DataSourceSpec& source : spec.data) lineage[source.name] = {source.name};
  for (const ComputeStep& step : spec.compute) {
    const StepTables t = step_tables(step);
    if (t.writes.empty()) continue;
    std::vector<std::string> sources;
    for (const std::string& read : t.reads)
      if (const auto it = lineage.find(read); it != lineage.end())
        sources.insert(sources.end(), it->second.begin(), it->second.end());
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    for (const std::string& write : t.writes) lineage[write] = sources;
  }
  return lineage;
}

std::optional<uint64_t> tool_refresh_interval_ms(const ToolSpec& spec) {
  std::optional<uint64_t> shortest;
  for (const DataSourceSpec& source : spec.data) {
    if (source.refresh.mode == SourceRefresh::Mode::once) continue;
    const auto ms = static_cast<uint64_t>(refresh_interval_ms(source.refresh));
    if (!shortest || ms < *shortest) shortest = ms;
  }
  return shortest;
}

ToolEvaluator::ToolEvaluator(std::shared_ptr<SourceCache> cache, RunComputeSteps run_with,
                             BuildChartComponent build_chart, const Clock& clock)
    : cache_(std::move(cache)), run_with_(std::move(run_with)), build_chart_(std::move(build_chart)), clock_(clock) {}

EvaluatedTool ToolEvaluator::evaluate_tool_spec(const ToolSpec& spec, const std::shared_ptr<SourceReader>& reader,
                                                const ParamSettings& settings, uint64_t wait_s, bool arabic) const {
  EvaluatedTool tool;
  tool.arabic = arabic;
  tool.title_en = spec.title_en;
  tool.title_ar = spec.title_ar;
  tool.icon = spec.icon;

  // Parameters, with the market words in the member's language.
  ResolvedParams b = resolve_param_values(spec.params, settings, reader->clock_ms());
  if (arabic)
    if (const auto it = b.values.find("market_words_ar"); it != b.values.end()) b.values["market_words"] = it->second;

  // Sources: one deadline for all; a first pass starts every read so they
  // run side by side.
  const int64_t fetch_start = clock_.monotonic_ns();
  const int64_t wait_ms = static_cast<int64_t>(std::min<uint64_t>(wait_s, 86'400)) * 1'000;
  const int64_t deadline_ns = fetch_start + wait_ms * 1'000'000;
  if (wait_ms > 0 && !spec.data.empty())
    for (const DataSourceSpec& source : spec.data)
      if (auto args = resolve_source_args(source, b.values)) read_source_on_worker(*cache_, reader, source, *args, 0);

  ToolTableMap tables;
  SourceStates states;
  for (const DataSourceSpec& source : spec.data) {
    const int64_t left_ms = std::max<int64_t>(0, (deadline_ns - clock_.monotonic_ns()) / 1'000'000);
    SourceView view;
    if (auto args = resolve_source_args(source, b.values)) {
      view = read_source_on_worker(*cache_, reader, source, *args, wait_ms > 0 ? left_ms : 0);
    } else {
      view.state = SourceViewState::failed;
      view.error = args.error();
      view.origin = std::string(source_origin(source.source));
    }
    SourceState state;
    state.age_ms = view.data_age_ms;
    if (view.state == SourceViewState::failed) state.failure = bilingual_part(view.error, arabic);
    state.origin = view.origin;
    state.loading = view.state == SourceViewState::loading;
    state.label = arabic ? view.note_ar : view.note_en;
    states[source.name] = std::move(state);

    SourceStatus status;
    status.name = source.name;
    status.kind = std::string(source_kind_name(source.source));
    status.origin = view.origin;
    status.state = state_text(view);
    status.age_ms = view.data_age_ms;
    status.note = view.text;
    status.label = arabic ? view.note_ar : view.note_en;
    status.backtest_rows = view.rows_pulled;
    status.backtest_requests = view.requests;
    if (view.table) {
      status.rows = view.table->rows;
      status.columns = view.table->names;
      tables[source.name] = *view.table;
    }
    tool.sources.push_back(std::move(status));
  }
  tool.fetch_ms = ms_since(clock_, fetch_start);

  // Compute, twice when a back-test is compared with pinned values.
  const int64_t compute_start = clock_.monotonic_ns();
  ComputeBudget b_budget = make_compute_budget(clock_);
  LabFigures figures;
  const std::vector<const BacktestSpec*> backtests = backtest_steps(spec);
  const ParamSettings pinned = pinned_values(spec, settings);
  std::optional<CompareRun> compare;
  if (!backtests.empty() && !pinned.empty()) {
    ToolTableMap a_tables = tables;
    if (run_with_) tool.compute_errors = run_with_(spec.compute, tables, b.values, b_budget, *reader, figures);
    ParamSettings a_settings;
    for (const auto& [key, text] : settings)
      if (key.empty() || key.front() != '~') a_settings.emplace(key, text);
    for (const auto& [id, text] : pinned) a_settings[id] = text;
    ResolvedParams a = resolve_param_values(spec.params, a_settings, reader->clock_ms());
    ComputeBudget a_budget = make_compute_budget(clock_);
    LabFigures a_figures;
    std::vector<ComputeError> a_errors;
    if (run_with_) a_errors = run_with_(spec.compute, a_tables, a.values, a_budget, *reader, a_figures);
    compare = CompareRun{std::move(a.texts), std::move(a_tables), std::move(a_errors)};
  } else if (run_with_) {
    tool.compute_errors = run_with_(spec.compute, tables, b.values, b_budget, *reader, figures);
  }

  if (arabic)
    for (const BacktestSpec* bt : backtests)
      for (const char* word : {"rules", "honesty", "convention"}) {
        const std::string name = bt->as + "_" + word;
        if (const auto it = b.values.find(name + "_ar"); it != b.values.end()) b.values[name] = it->second;
      }

  const TableLineage lineage = build_table_lineage(spec);

  // Components share one budget; the lab figures reach the chart builder as
  // an argument.
  ComputeBudget c_budget = make_compute_budget(clock_);
  const ComponentContext ctx{tables, b.values, c_budget, lineage, states, spec, b.texts, arabic, &build_chart_, &figures};
  for (const ComponentSpec& component : spec.components) tool.components.push_back(build_basic_components(component, ctx));

  tool.layout = clone_layout(spec.layout);
  for (const BacktestSpec* bt : backtests)
    add_backtest_cards(*bt, spec, tables, b.values, compare ? &*compare : nullptr, b.texts, arabic, tool);
  tool.compute_ms = ms_since(clock_, compute_start);
  tool.refresh_interval_ms = tool_refresh_interval_ms(spec);
  for (const BacktestSpec* bt : backtests) tool.backtest_blocks.push_back(build_backtest_block(bt->as, tables, b.values));
  for (const auto& [name, table] : tables) tool.tables.push_back({name, table.rows, table.names});
  tool.params = std::move(b.texts);
  tool.element_operations =
      b_budget.used > UINT64_MAX - c_budget.used ? UINT64_MAX : b_budget.used + c_budget.used;
  return tool;
}

}  // namespace kova::playground
