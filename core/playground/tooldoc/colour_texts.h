#pragma once
// Messages of the number formats and colours of a spec.

#include <string_view>

namespace kova::playground::colour_texts {

inline constexpr std::string_view kNotFormat = "\"{}\" is not a format";
inline constexpr std::string_view kFormatHint =
    "auto, 0, 0.0, 0.00, 0%, 0.0%, compact, $compact, time, date, datetime";
inline constexpr std::string_view kNotColour = "not a colour";
inline constexpr std::string_view kColourHint =
    "up, down, info, agent, warn, muted, text, accent, series1..series8 or #rrggbb";
inline constexpr std::string_view kRuleForm =
    "a colour rule is {\"if\": expr, \"then\": colour, \"else\": colour}";
inline constexpr std::string_view kColourFieldForm =
    "a colour, \"sign\", or {\"if\": …, \"then\": …, \"else\": …}";

}  // namespace kova::playground::colour_texts
