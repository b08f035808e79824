#pragma once
// What one evaluation of a tool gives its readers (the Playground panes and
// the agent report): plain owned values, never changed after the evaluation.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "core/playground/eval/param_values.h"
#include "core/playground/tooldoc/colours.h"
#include "core/playground/tooldoc/components.h"
#include "core/playground/tooldoc/layout.h"

namespace kova::playground {

// A source's badge on a component: how old its data is and where it comes from.
struct ComponentSource {
  std::optional<uint64_t> age_ms;
  std::string origin;
  std::string label;
};

struct DrawnTile {
  std::optional<double> value;  // computed and finite
  std::string label;
  std::string shown;  // the value formatted, "—" or "…"
  std::optional<std::string> sub;
  std::optional<std::string> of;  // a source's label, or why there is no value
  SpecColour colour = ColourRole::text;
};
using DrawnTiles = std::vector<DrawnTile>;

struct DrawnGauge {
  std::optional<double> value;
  std::string shown;
  SpecColour colour = ColourRole::info;
  double min = 0;
  double max = 1;
};

struct DrawnText {
  std::string text;
};

struct TableCell {
  std::string text;
  SpecColour colour = ColourRole::text;
};

// A click on a row of a back-test's runs table shows that run on the charts.
struct RunLinks {
  std::vector<std::string> chart_ids;
  std::vector<std::pair<double, double>> spans;  // (entry_t, exit_t) per drawn row
};

struct DrawnTable {
  std::vector<std::string> headers;
  std::vector<std::vector<TableCell>> rows;
  std::optional<RunLinks> run_links;
  uint64_t rows_in_table = 0;
};

struct DrawnLevel {
  std::string label;
  double value = 0;  // finite
  std::optional<SpecColour> colour;
};

struct LadderRow {
  double strike = 0;  // finite
  double left = 0;    // may be missing
  double right = 0;
};

struct DrawnLadder {
  std::vector<LadderRow> rows;  // at most 60, highest strike first
  std::string left_label;
  std::string right_label;
  std::vector<DrawnLevel> levels;
};

struct DrawnControl {
  std::string param;
  std::string value;
  std::vector<std::string> options;
  std::string label;
  std::string kind;
  double min = 0;
  double max = 0;
  double step = 0;
};

struct DrawnSeries {
  std::string y;
  std::string label;
  std::string label_en;
  std::optional<SpecColour> colour;
  std::vector<std::pair<double, double>> points;  // (x, y), after thinning
  uint64_t points_total = 0;                      // before thinning
};

// A drawn chart as far as the evaluation itself fills it; the chart builders
// fill the rest.
struct DrawnChart {
  std::string kind;  // "line", "area", ...
  bool x_is_time = false;
  NumberFormat y_format;
  std::vector<DrawnSeries> series;
  std::vector<DrawnLevel> levels;
  std::vector<std::string> level_names;
  uint64_t thinned = 0;  // points left out to stay within the drawn caps
};

using DrawnContent = std::variant<std::monostate, DrawnTiles, DrawnTable, DrawnLadder, DrawnGauge, DrawnText,
                                  DrawnControl, DrawnChart>;

struct EvaluatedComponent {
  DrawnContent drawn;
  std::string id;
  std::string title;
  std::string type;
  std::vector<ComponentSource> sources;
  ParamTexts settings;  // the honesty card only
  std::optional<std::string> error;
  bool loading = false;
};

struct SourceStatus {
  std::string name;
  std::string kind;
  std::string origin;
  std::string state;  // "ready", "loading" or "failed: <English reason>"
  std::optional<uint64_t> age_ms;
  uint64_t rows = 0;
  std::vector<std::string> columns;
  std::string note;
  std::string label;
  uint64_t backtest_rows = 0;
  uint64_t backtest_requests = 0;
};

// One source as the component builders see it during one evaluation.
struct SourceState {
  std::optional<uint64_t> age_ms;
  std::optional<std::string> failure;  // in the evaluation's language
  std::string origin;
  bool loading = false;
  std::string label;
};
using SourceStates = std::map<std::string, SourceState, std::less<>>;

// Table name to the sorted source names its rows come from.
using TableLineage = std::map<std::string, std::vector<std::string>, std::less<>>;

// Lab figure name ("<step>.<figure>") to its JSON document.
using LabFigures = std::map<std::string, boost::json::value, std::less<>>;

struct TableSummary {
  std::string name;
  uint64_t rows = 0;
  std::vector<std::string> columns;
};

struct ComputeError {
  uint64_t step = 0;
  std::string message;
};

struct EvaluatedTool {
  std::string title_en;
  std::string title_ar;
  std::string icon;
  bool arabic = false;
  ParamTexts params;
  std::vector<SourceStatus> sources;
  std::vector<TableSummary> tables;
  std::vector<ComputeError> compute_errors;
  std::vector<EvaluatedComponent> components;
  LayoutNode layout;
  std::vector<boost::json::value> backtest_blocks;
  std::optional<uint64_t> refresh_interval_ms;
  double fetch_ms = 0;
  double compute_ms = 0;
  uint64_t element_operations = 0;
};

// At most `limit` points plus the last: buckets of ceil(n / (limit / 2))
// points each keep their lowest and highest y (in x order), the last input
// point is added when the last kept one has another x, and runs of equal
// points are cut to one. Up to `limit` points come back unchanged.
std::vector<std::pair<double, double>> thin_points(const std::vector<std::pair<double, double>>& points,
                                                   size_t limit);

// A deep copy of a layout tree.
LayoutNode clone_layout(const LayoutNode& node);

// The Arabic text when asked for and not empty, else the English.
const std::string& text_in(const BilingualText& text, bool arabic);

}  // namespace kova::playground
