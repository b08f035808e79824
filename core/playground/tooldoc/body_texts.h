#pragma once
// Messages of the table, ladder, gauge and text components.

#include <string_view>

namespace kova::playground::body_texts {

inline constexpr std::string_view kColumnsList = "columns is a list";
inline constexpr std::string_view kColumnName = "a column name";
inline constexpr std::string_view kColumnForm =
    "a column is \"name\" or {\"col\": name, \"label\", \"format\", \"color\"}";
inline constexpr std::string_view kTooManyColumns = "at most 10 columns";
inline constexpr std::string_view kLimit = "limit is 1 to 200";
inline constexpr std::string_view kSort = "sort is newest_first or as_is";
inline constexpr std::string_view kGaugeMinMax = "a gauge needs min < max";
inline constexpr std::string_view kTooManyPlaceholders = "at most 12 {{…}} values in a text";
inline constexpr std::string_view kPlaceholderFormatHint = "{{last(t.close)|0.00}}";

}  // namespace kova::playground::body_texts
