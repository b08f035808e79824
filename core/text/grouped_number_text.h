#pragma once
// Price and amount texts of the crypto panes and their candle chart.

#include <optional>
#include <string>

namespace kova {

// |x| with exactly `decimals` digits after the point (the standard fixed
// rounding of the exact double, ties to even), the integer part grouped in
// threes with ","; "-" in front when x < 0 and a digit 1-9 shows (so -0.004
// with 2 decimals is "0.00"). Infinity gives "inf", not-a-number "NaN".
std::string format_decimals_grouped(double x, unsigned decimals);

// "$" then x in B (2 decimals), M (1 decimal) or K (1 decimal) from 1e9,
// 1e6 and 1,000 of |x|, below that with no decimals; a negative amount keeps
// its minus after the dollar ("$-1.5M"). Absent or not finite: "—".
std::string format_usd_compact(std::optional<double> x);

}  // namespace kova
