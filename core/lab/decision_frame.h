#pragma once
// The decision frame: one row per regular-session 5-minute bar of a study's
// symbol, stamped at the bar's close, with its named columns; and the one New
// York time rule of the lab.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova::lab {

enum class ColumnKind : uint8_t {
  base = 0,      // a bundle value, scaled
  derived = 1,   // computed from other columns
  target = 2,    // a forward-looking target, computed on request, never stored
  next_open = 3, // the next row's open within the session
};

// The data blocks of a study, with the codes its dataset list uses.
enum class DataBlock : uint8_t { bars = 0, front = 1, week = 2, month = 3, flow = 4 };

// "Bars", "Front", "Week", "Month" or "Flow".
std::string_view data_block_name(DataBlock block);

struct FrameColumn {
  std::vector<double> values;  // one per row; NaN is missing
  ColumnKind kind = ColumnKind::base;
};

struct DecisionFrame {
  std::string symbol;
  std::vector<int64_t> ts;                 // bar close, Unix ms UTC
  std::vector<int64_t> day;                // New York day number of the close
  std::vector<int64_t> tod;                // minutes since 09:30 New York at the close
  std::vector<std::size_t> session_start;  // first row with the same day
  std::vector<DataBlock> sources;          // blocks loaded, Bars first
  std::map<std::string, FrameColumn, std::less<>> columns;

  std::size_t rows() const { return ts.size(); }
  bool has_source(DataBlock b) const;
  // The stored column of that name, or null.
  const FrameColumn* find(std::string_view name) const;
};

struct NyDayMinute {
  int64_t day = 0;     // New York day number
  int64_t minute = 0;  // minute of the New York day, 0..1439
};

// New York day and minute of a UTC instant in ms (-4 h from the second Sunday
// of March 07:00 UTC to the first Sunday of November 06:00 UTC, else -5 h).
// Floor division throughout; never fails.
NyDayMinute ny_day_minute(int64_t utc_ms);

}  // namespace kova::lab
