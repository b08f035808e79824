#pragma once
// Messages of the components of a spec: frames, controls, tiles and the
// table, ladder, gauge and text bodies.

#include <string_view>

namespace kova::playground::component_texts {

inline constexpr std::string_view kNotTypeSuffix = "\" is not a component type";
inline constexpr std::string_view kTypeHint =
    "tiles, stat, table, line, area, bar, candle, scatter, histogram, heatmap, hbar, canvas, "
    "ladder, gauge, text, symbol, date_range, dropdown, slider, toggle, range, time_range";
inline constexpr std::string_view kBadId =
    "an id is 1-24 lower-case letters, digits or _, starting with a letter";
inline constexpr std::string_view kBadIdHint = "e.g. \"chart1\"";
inline constexpr std::string_view kNoParamHint = "declare it under params first";

// Tiles and stats.
inline constexpr std::string_view kTileItems = "tiles needs 1 to 8 items";
inline constexpr std::string_view kTileItemsHint = "[{\"label\": \"Last\", \"value\": \"last(spx.close)\"}]";
inline constexpr std::string_view kTileValue = "a tile's value is a scalar expression";
inline constexpr std::string_view kTileValueHint = "\"last(spx.close)\"";

// Tables.
inline constexpr std::string_view kColumnsList = "columns is a list";
inline constexpr std::string_view kColumnName = "a column name";
inline constexpr std::string_view kColumnForm =
    "a column is \"name\" or {\"col\": name, \"label\", \"format\", \"color\"}";
inline constexpr std::string_view kTooManyColumns = "at most 10 columns";
inline constexpr std::string_view kLimit = "limit is 1 to 200";
inline constexpr std::string_view kSort = "sort is newest_first or as_is";

// Gauges and texts.
inline constexpr std::string_view kGaugeMinMax = "a gauge needs min < max";
inline constexpr std::string_view kTooManyPlaceholders = "at most 12 {{…}} values in a text";
inline constexpr std::string_view kPlaceholderFormatHint = "{{last(t.close)|0.00}}";

}  // namespace kova::playground::component_texts
