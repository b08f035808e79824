#pragma once
// Short duration texts for panes and alerts, in English or Arabic.

#include <cstdint>
#include <string>

#include "core/text/bilingual.h"

namespace kova {

// A duration in ms (negative counts as 0): below 10 s with one decimal
// ("9.5 s"; 9,999 ms gives "10.0 s"), below 120 s whole seconds ("119 s"),
// below 2 h whole minutes ("45 min"), else whole hours ("2 h"), truncated.
std::string format_duration_short(int64_t ms);

// The same; in Arabic the units read " د" (min), " ث" (s) and " س" (h).
std::string format_duration_short_lang(int64_t ms, Lang lang);

// The duration of an alert text: below 1 s "under a second"; otherwise the
// seconds rounded up, written in seconds unless they are a whole number of
// minutes from 2 min on ("2 min", "61 min"), or of hours from 1 h ("1 h").
std::string duration_text(int64_t ms, Lang lang);

}  // namespace kova
