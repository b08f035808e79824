#pragma once
// Every component of a tool turned into its drawn record after the compute
// steps: tiles, gauges, texts, tables, ladders and controls here, charts
// through the chart builder the evaluator is given.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/playground/eval/evaluated_tool.h"
#include "core/playground/tooldoc/tool_doc.h"

namespace kova::playground {

// Builds one chart's drawing from its table; an error text when it cannot be
// drawn. The lab figures of the evaluation are passed in.
using BuildChartComponent =
    std::function<Result<DrawnChart>(const ComponentSpec& component, const ToolTable& table,
                                     const ToolTableMap& tables, const ParamValues& params,
                                     ComputeBudget& budget, bool arabic, const LabFigures& figures)>;

// What a component reads of its evaluation, borrowed for the call; only the
// budget changes.
struct ComponentContext {
  const ToolTableMap& tables;
  const ParamValues& params;
  ComputeBudget& budget;
  const TableLineage& lineage;
  const SourceStates& states;
  const ToolSpec& spec;
  const ParamTexts& texts;
  bool arabic = false;
  const BuildChartComponent* build_chart = nullptr;  // none: charts fail with a note
  const LabFigures* figures = nullptr;
};

// One component's drawn record with its id, title, type, source chips, error
// and loading flag. Never fails: problems end in the error, the loading flag
// or the drawn texts.
EvaluatedComponent build_basic_components(const ComponentSpec& component, const ComponentContext& ctx);

// The tables named by table.column references of a one-number expression,
// appended to `names` in first-met order without repeats.
void collect_expr_tables(const SpecExpr& expr, std::vector<std::string>& names);

// The badges of the sources behind `tables`: their lineage merged, sorted and
// without repeats; sources without a state are left out.
std::vector<ComponentSource> component_sources(const std::vector<std::string>& tables,
                                               const TableLineage& lineage, const SourceStates& states);

struct MissingTable {
  bool loading = false;
  std::string text;
};

// Why a table is not there: "loading…" while a source of it loads, "<source>:
// <failure>" when one failed, else "table \"<name>\" could not be made (see
// the compute step errors)".
MissingTable missing_table_reason(std::string_view table, const TableLineage& lineage,
                                  const SourceStates& states);

// The first non-empty label among the sources, in order.
std::optional<std::string> first_source_label(const std::vector<std::string>& sources,
                                              const SourceStates& states);

// The colour a rule gives the number `v` (the condition of an "if" rule is
// worked out here).
SpecColour tile_colour(const ColourSpec& rule, double v, const ComponentContext& ctx);

// Table and ladder helpers.
std::string format_table_cell(std::string_view name, const ToolColumn& column, size_t row, NumberFormat format,
                              bool arabic);
std::vector<DrawnLevel> ladder_levels(const std::vector<LevelLine>& levels, const ComponentContext& ctx);

// The kinds built in the table file.
void build_table_component(const TableComponentSpec& spec, const ComponentContext& ctx, EvaluatedComponent& out);
void build_ladder_component(const LadderSpec& spec, const ComponentContext& ctx, EvaluatedComponent& out);
void build_control_component(const ControlSpec& spec, const ComponentContext& ctx, EvaluatedComponent& out);

inline constexpr std::string_view kDash = "\xE2\x80\x94";     // —
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

}  // namespace kova::playground
