#pragma once
// The member's settings of a tool turned into the `$` values of one
// evaluation, and the settings texts its controls show.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/playground/expr/value.h"
#include "core/playground/tooldoc/params.h"

namespace kova::playground {

// Parameter id to setting text, as the pane keeps them. Keys beginning "~"
// are pinned values of an A/B comparison, not settings.
using ParamSettings = std::map<std::string, std::string, std::less<>>;

// (parameter id, setting text) in spec order: the values a tool was drawn with,
// written so that a setting made from one resolves to the same value.
using ParamTexts = std::vector<std::pair<std::string, std::string>>;

struct ResolvedParams {
  ParamValues values;
  ParamTexts texts;
};

// The built-in market values at `now_ms` ("market_state", "market_open",
// "market_words", "market_words_ar"), then each parameter's values in spec
// order (a parameter named like a built-in replaces it). A setting that is
// missing, blank or unreadable gives the parameter's default. Pure; never fails.
ResolvedParams resolve_param_values(const std::vector<SpecParam>& params, const ParamSettings& settings,
                                    int64_t now_ms);

// A number rounded to 6 decimals (halves away from zero) in its shortest plain
// decimal form: no exponent, no trailing zeros (20, 0.3, 1234.5).
std::string param_number_text(double value);

// The shortest plain decimal form that reads back as the same double, without
// rounding first. Not finite: "NaN", "inf" or "-inf".
std::string shortest_number_text(double value);

// A decimal number (sign, exponent and ".5" accepted) that is finite; the
// whole text must be the number.
std::optional<double> read_decimal_setting(std::string_view text);

// `min + round((v - min) / step) × step`; a step that is not a positive
// finite number leaves `v` as it is.
double snap_to_step(double v, double min, double step);

}  // namespace kova::playground
