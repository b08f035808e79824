#pragma once
// The display form of the expiry texts pane answers carry in several shapes.

#include <string>
#include <string_view>

namespace kova {

// "YYYY-MM-DD" from a trimmed text that begins with four, two and two ASCII
// digits joined by "-" (anything after the tenth byte dropped), a
// month/day/year text ("1/7/25", "12/19/2025": one or two digits for month
// and day, two or four for the year, "20" put before two) or eight digits
// "YYYYMMDD"; anything else gives "". Month and day are not range-checked.
std::string expiry_display_text(std::string_view text);

}  // namespace kova
