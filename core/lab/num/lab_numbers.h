#pragma once
// The lab's small number helpers shared by its texts and answers.

#include <string>

namespace kova::lab {

// A whole value below 1e15 in magnitude as an integer ("5", "-3", "0" for
// -0); anything else with six decimals, trailing zeros and point stripped
// ("0.25"; "NaN", "inf", "-inf"). Never fails.
std::string lab_number_text(double x);

// x rounded to `digits` significant digits, halves away from zero; unchanged
// when x is 0, not finite, or so small that more than 15 decimals would be
// needed.
double round_significant(double x, int digits);

}  // namespace kova::lab
