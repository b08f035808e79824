#pragma once
// The exact readers of a pane's text settings: values are compared byte for
// byte and case-sensitively; a missing key or an unknown value never fails,
// it gives the default.

#include <optional>
#include <string_view>

namespace kova {

// A switch that is on by default: off only for exactly "off".
constexpr bool setting_on_unless_off(std::string_view value) { return value != "off"; }
// A switch that is off by default: on only for exactly "on".
constexpr bool setting_on_only_if_on(std::string_view value) { return value == "on"; }

// Whether a leading "+" is accepted on a number setting.
enum class LeadingPlus : bool { Refused = false, Allowed = true };

// The number a setting holds when the whole text is a decimal number (an
// optional "-", or "+" where allowed, digits with an optional fraction and
// exponent; no blanks, no "inf"/"nan", no hexadecimal), finite and inside
// [lo, hi]; otherwise none.
std::optional<double> setting_number(std::string_view value, double lo, double hi,
                                     LeadingPlus plus = LeadingPlus::Refused);

// The same with the default in place of none.
inline double setting_number_or(std::string_view value, double lo, double hi, double fallback,
                                LeadingPlus plus = LeadingPlus::Refused) {
  return setting_number(value, lo, hi, plus).value_or(fallback);
}

}  // namespace kova
