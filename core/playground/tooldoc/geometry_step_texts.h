#pragma once
// Messages of the table-making geometry steps of a spec.

#include <string_view>

namespace kova::playground::geometry_step_texts {

inline constexpr std::string_view kOneNumber = "{} is a number or a one-number expression";
inline constexpr std::string_view kOneNumberHint = "\"last(day.t)\" or 0";
inline constexpr std::string_view kRangeAs = "a range makes a new table: name it with as";
inline constexpr std::string_view kRangeAsHint = "\"as\": \"grid\"";
inline constexpr std::string_view kColumnName = "a column name";
inline constexpr std::string_view kRangeCount = "n is 2 to 2000";
inline constexpr std::string_view kNotFit = "\"{}\" is not a fit";
inline constexpr std::string_view kFitHint = "poly (with degree), spline or loess (with frac)";
inline constexpr std::string_view kDegree = "degree is 1 to 6";
inline constexpr std::string_view kFrac = "frac is 0.05 to 1 (the share of points each local fit uses)";
inline constexpr std::string_view kHullAs = "a hull makes a new table: name it with as";
inline constexpr std::string_view kContourAs = "a contour makes a new table: name it with as";
inline constexpr std::string_view kContourLevels =
    "n (levels spread over the range) is 1 to 12, or give levels";
inline constexpr std::string_view kQuantiles = "q is a list of 1 to 9 quantiles from 0 to 1";
inline constexpr std::string_view kQuantilesHint = "[0.05, 0.5, 0.95]";
inline constexpr std::string_view kWindow = "window is 2 to 1000 rows";

}  // namespace kova::playground::geometry_step_texts
