#pragma once
// Small text and number helpers shared by the family and level code.

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace kova {

// x rounded to n decimals, halves away from zero: round(x * 10^n) / 10^n.
double round_to(double x, int decimals);

// x written with exactly `decimals` decimals ("1.50"); "nan"/"inf" as fmt writes them.
std::string format_fixed(double x, int decimals);

// The shortest text that reads back to x, without a forced decimal point (10, 96.15).
std::string format_shortest(double x);

// Formats the English or the Arabic pattern with the same arguments.
template <class... Args>
std::string format_lang(bool arabic, std::string_view en, std::string_view ar,
                        const Args&... args) {
  return fmt::vformat(arabic ? ar : en, fmt::make_format_args(args...));
}

// True when byte `index` starts a UTF-8 character or is the end of the text.
bool is_char_boundary(std::string_view text, size_t index);

}  // namespace kova
