#pragma once
// The New York minute of the day of a UTC date-time text, as the gamma
// shift answers stamp their readings ("2025-03-10T13:30:00Z"). Daylight time
// is judged by the UTC date alone (from the second Sunday of March to the day
// before the first Sunday of November), never the hour of the change.

#include <optional>
#include <string>
#include <string_view>

namespace kova {

// The minute 0..1439, or none unless the text is at least 16 bytes with the
// year at bytes 0-3 (four digits, or a sign and three), month 5-6, day 8-9,
// hour 11-12 and minute 14-15 (two digits, or a sign and one); the bytes
// between the fields may be anything and those after byte 15 are ignored.
std::optional<int> ny_minute_from_iso(std::string_view text);

// "HH:MM" of a minute of the day.
std::string minute_of_day_text(int minute);

// The time text of a stamp: empty for an empty text, "HH:MM" when it reads,
// else the en dash.
std::string ny_time_text_from_iso(std::string_view text);

}  // namespace kova
