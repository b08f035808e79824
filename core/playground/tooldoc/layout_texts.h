#pragma once
// Messages of the layout tree of a spec.

#include <string_view>

namespace kova::playground::layout_texts {

inline constexpr std::string_view kTooDeep = "a layout nests at most 4 deep";
inline constexpr std::string_view kNoComponent = "no component \"{}\"";
inline constexpr std::string_view kComponents = "components: {}";
inline constexpr std::string_view kPlacedTwice = "\"{}\" is placed twice";
inline constexpr std::string_view kObjectForm =
    "a layout part is a component id, {\"row\": [...]} or {\"col\": [...]}";
inline constexpr std::string_view kObjectFormHint =
    "{\"col\": [\"tiles1\", {\"row\": [\"chart1\", \"table1\"], \"weights\": [2, 1]}]}";
inline constexpr std::string_view kWeights = "one weight per item";
inline constexpr std::string_view kOtherForm =
    "a layout part is a component id, a list, {\"row\": [...]} or {\"col\": [...]}";

}  // namespace kova::playground::layout_texts
