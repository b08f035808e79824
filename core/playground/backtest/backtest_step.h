#pragma once
// The back-test step of a tool spec: what the spec reader needs of it.
//
// FIXME: parse_backtest_step is a stand-in until the full back-test step reader
// (rules, exits, session, sizing, costs, split, sweep axes) replaces it: it
// reads only "as", "bars", "features", "sweep" and "breakdowns", declares the
// step's tables and reports nothing.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

struct BacktestSpec {
  std::string as = "bt";
  std::string bars;
  std::vector<std::string> features;
  bool has_sweep = false;
  std::vector<std::string> breakdowns;  // "hour", "weekday" or "month", repeats kept
};

// Reads a compute step whose "op" is "backtest", appending the tables it makes
// to `table_names` ("{as}_equity", "_runs", "_marks", "_stats", "_sweep" with a
// sweep, "_by_{b}" per breakdown; names already there are not added twice).
// Nothing only when the step is not an object.
std::optional<BacktestSpec> parse_backtest_step(SpecErrorList& errors, const JsonValue& step,
                                                std::string_view path,
                                                std::vector<std::string>& table_names,
                                                const std::vector<std::string>& defined_names);

// The seven $names a back-test step defines, in order: {as}_honesty,
// {as}_honesty_ar, {as}_convention, {as}_convention_ar, {as}_rules,
// {as}_rules_ar, {as}_engine.
std::array<std::string, 7> backtest_text_names(std::string_view as);

// The quantiles of a quantiles step that gives none: 0.05, 0.5, 0.95.
std::vector<double> default_quantiles();

}  // namespace kova::playground
