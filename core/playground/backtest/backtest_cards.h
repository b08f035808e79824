#pragma once
// What an evaluation adds for each back-test step: the compact block agents
// read, and the cards the member sees under the tool (the honesty card, and
// with pinned settings the compare table and the equity comparison).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "core/playground/backtest/backtest_step.h"
#include "core/playground/eval/evaluated_tool.h"

namespace kova::playground {

// The A side of an A/B comparison: run with the pinned settings.
struct CompareRun {
  ParamTexts texts;
  ToolTableMap tables;
  std::vector<ComputeError> errors;
};

// round(v × 10,000) / 10,000 with halves away from zero; null when missing or
// not finite.
boost::json::value rounded_block_number(double v);

// {"x", "y", "value"} of one row of a sweep table, each rounded as above.
boost::json::value sweep_cell_json(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& value, size_t row);

// The summary of one back-test: "backtest", and as far as they exist "stats",
// "honesty", "convention", "rules", "engine", "sweep" and "runs". Never fails.
boost::json::value build_backtest_block(std::string_view as, const ToolTableMap& tables, const ParamValues& values);

// The text "<as>_<name>" (with "_ar" in Arabic); empty when absent or a number.
std::string backtest_text_param(const ParamValues& values, std::string_view as, std::string_view name, bool arabic);

// The first value of a numbers column of "<as>_stats"; NaN otherwise.
double backtest_stat_value(const ToolTableMap& tables, std::string_view as, std::string_view column);

// The finite (t, equity) pairs of "<as>_equity", thinned to 800 points plus the last.
std::vector<std::pair<double, double>> backtest_equity_points(const ToolTableMap& tables, std::string_view as);

// How a setting reads in the compare table: a range "20:80" as "20-80", a time
// range "600:930" as "10:00-15:30"; anything else unchanged.
std::string param_text_for_compare(ParamKind kind, std::string_view text);

// Appends the cards of one back-test step to `tool.components` (the compare
// table and the equity comparison first when `compare` is given, then the
// honesty card) and wraps `tool.layout` to place them below what is there.
struct ToolSpec;
void add_backtest_cards(const BacktestSpec& step, const ToolSpec& spec, const ToolTableMap& tables,
                        const ParamValues& values, const CompareRun* compare, const ParamTexts& texts,
                        bool arabic, EvaluatedTool& tool);

}  // namespace kova::playground
