#pragma once
// Messages of the compute steps of a spec.

#include <string_view>

namespace kova::playground::step_texts {

inline constexpr std::string_view kComputeList = "must be a list of steps";
inline constexpr std::string_view kTooManySteps = "at most 24 steps";
inline constexpr std::string_view kCode = "code cannot be written into a spec";
inline constexpr std::string_view kCodeHint =
    "the Zoruv Ire runs SAVED studies: {\"op\": \"lab\", \"study\": \"study:<id>\", \"inputs\": "
    "{…}, \"outputs\": […]} (PLAYGROUND-SPEC §4.4)";
inline constexpr std::string_view kNotStep = "\"{}\" is not a step";
inline constexpr std::string_view kStepsHint =
    "column, filter, sort, tail, head, resample, group, join, select, scalar, range, fit, hull, "
    "contour, quantiles, backtest or lab";
inline constexpr std::string_view kTableName =
    "a table name is 1-24 lower-case letters, digits or _, starting with a letter";
inline constexpr std::string_view kTooManyTables = "at most 24 tables";
inline constexpr std::string_view kColumnName = "a column name is letters, digits or _";
inline constexpr std::string_view kRows = "n is 1 to 20000";
inline constexpr std::string_view kEvery = "every is a bar length";
inline constexpr std::string_view kEveryHint = "1m, 5m, 10m, 15m, 30m, 1h, 2h, 4h, 1d, 1w";
inline constexpr std::string_view kMinutes = "minutes is 1 to 240";
inline constexpr std::string_view kGroupBy = "group by time_of_day, weekday, date or a column";
inline constexpr std::string_view kNoAgg = "say what to aggregate";
inline constexpr std::string_view kNoAggHint = "{\"net\": \"sum\", \"close\": \"mean\"}";
inline constexpr std::string_view kAggObject =
    "agg is an object: column → first, last, min, max, sum, mean, count, std or median";
inline constexpr std::string_view kNotAggregate = "not an aggregate";
inline constexpr std::string_view kAggHint = "first, last, min, max, sum, mean, count, std or median";
inline constexpr std::string_view kHow = "how is inner or left";
inline constexpr std::string_view kNoColumns = "list the columns to keep";
inline constexpr std::string_view kScalarName = "a scalar name is 1-24 lower-case letters, digits or _";

}  // namespace kova::playground::step_texts
