#pragma once
// Messages of level lines, canvas axes and the small component field readers.

#include <string_view>

namespace kova::playground::level_texts {

inline constexpr std::string_view kLevelsList = "levels is a list";
inline constexpr std::string_view kLevelsListHint =
    "[{\"value\": \"last(lv.call_wall)\", \"label\": \"Call wall\"}]";
inline constexpr std::string_view kTooManyLevels = "at most 8 level lines";
inline constexpr std::string_view kLevelValue = "a level's value is a number or a scalar expression";
inline constexpr std::string_view kLevelValueHint = "\"last(lv.call_wall)\"";
inline constexpr std::string_view kScale = "scale is linear, log or category";
inline constexpr std::string_view kMinMax = "min must be below max";
inline constexpr std::string_view kLogMin = "a log scale starts above 0";
inline constexpr std::string_view kCategoryLabels = "a category scale needs labels";
inline constexpr std::string_view kCategoryLabelsHint = "[\"Risk\", \"Trend\", \"Flow\"]";
inline constexpr std::string_view kColumnOfTable = "a column of the table";

}  // namespace kova::playground::level_texts
