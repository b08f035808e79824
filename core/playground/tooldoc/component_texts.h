#pragma once
// Messages of the component frames of a spec and of controls.

#include <string_view>

namespace kova::playground::component_texts {

inline constexpr std::string_view kNotType = "\"{}\" is not a component type";
inline constexpr std::string_view kTypeHint =
    "tiles, stat, table, line, area, bar, candle, scatter, histogram, heatmap, hbar, canvas, "
    "ladder, gauge, text, symbol, date_range, dropdown, slider, toggle, range, time_range";
inline constexpr std::string_view kBadId =
    "an id is 1-24 lower-case letters, digits or _, starting with a letter";
inline constexpr std::string_view kBadIdHint = "e.g. \"chart1\"";
inline constexpr std::string_view kNoParam = "no parameter \"{}\"";
inline constexpr std::string_view kNoParamHint = "declare it under params first";
inline constexpr std::string_view kWrongParamKind = "${} is a {} parameter, not {}";

}  // namespace kova::playground::component_texts
