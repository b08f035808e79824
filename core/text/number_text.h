#pragma once
// Number and money texts shared by every pane, alert and agent answer. Each
// gives the same text in both languages (ASCII digits), never fails and may
// run on any thread. Fixed-decimal rounding is to the nearest, exact ties to
// even, as standard fixed-precision formatting of a double does.

#include <cstdint>
#include <optional>
#include <string>

namespace kova {

// A whole value in plain decimal without a point (1 gives "1", -3 "-3");
// otherwise three decimals with trailing zeros and then a bare point removed
// (1.5 gives "1.5", 2.0004 "2", 0.1239 "0.124"). Never "-0".
std::string format_trim_zeros(double x);

// |x| rounded to a whole number with "," between groups of three digits, and
// "-" in front when x is negative and the rounded text is not "0"
// (1234567 gives "1,234,567", -45000 "-45,000").
std::string format_abs_grouped(double x);

// A short money text: "$" and |x| in billions with two decimals ("$2.00B"),
// millions with up to two ("$1.23M"), thousands with up to one ("$1.5K"), or
// whole dollars below 1000 ("$950"); "-" in front when x is below 0.
std::string format_money_compact(double x);

// x rounded to a whole number with "," thousands separators; "-" in front
// only when x is below -0.5 (-0.4 gives "0").
std::string format_int_grouped(double x);

enum class PlusSign : bool { omit, show };

// "$1,234.50" with two decimals and grouped whole dollars; "−" (U+2212) before
// a negative amount, "+" before a positive one when asked, nothing for zero;
// "–" (U+2013) when the amount is missing or not finite.
std::string format_money_2dp(std::optional<double> amount, PlusSign plus = PlusSign::omit);

// 1.3M, -3K, 3.00B, 999: K without decimals, M with one, B with two; "–" when not finite.
std::string fmt_compact_kmb(double x);
// 1,234,567.89; a negative value that rounds to zero has no sign.
std::string fmt_grouped_decimals(double x, uint16_t decimals);
// Inserts "," before every group of three digits counted from the end of the
// digit run (the part before any "."). Used by the formatters above.
std::string group_thousands(std::string digits);

}  // namespace kova
