#pragma once
// Times and level-move marks of the GEX chart: one reader for the many ways
// the platform writes a time, and the reader of the level-move marks. Pure;
// any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

namespace kova::charts {

// A number, or a text that reads as one: below 1e12 seconds, else ms. Any
// other text is a date-time "YYYY-MM-DD[T ]HH:MM[:SS.f][Z|±HH[:MM]|±HHMM]".
// None for a missing value, another kind or an unreadable text. Saturates
// at the 64-bit limits; NaN gives 0.
std::optional<int64_t> mark_time_ms(const boost::json::value* value);
std::optional<int64_t> mark_time_text_ms(std::string_view text);

// A level's short label ("gf" → "GF", "max_gamma" → "MaxG"); unknown names
// upper-cased.
std::string level_mark_name(std::string_view name);

struct LevelMark {
  int64_t t_ms = 0;
  std::string label;  // "HH:MM GF 5800 → 5826" or "HH:MM GF moved" (New York)
  friend bool operator==(const LevelMark&, const LevelMark&) = default;
};

// The next level mark from `items` at or after `*pos`, moving `*pos` past the
// item read; none when no item is left that gives one.
std::optional<LevelMark> read_level_marks(std::span<const boost::json::value> items, size_t* pos);

// "HH:MM" of New York for a time in ms.
std::string ny_clock_text(int64_t t_ms);

// A double converted toward zero, saturating; NaN gives 0.
int64_t saturating_int64(double x);

}  // namespace kova::charts
