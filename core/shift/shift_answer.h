#pragma once
// The platform's gamma shift answer: where an underlying's gamma levels sat
// through the session and across days. The readings of each session, the
// level moves, the per-level summary of the session and each session's
// close, read tolerantly (a number or a numeric text, finite only).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "platform/error.h"

namespace kova {

// The 14 level keys of a shift answer, in their fixed order.
enum class ShiftLevelKey : uint8_t {
  spot = 0,
  gamma_flip,
  vmax,
  max_gamma,
  vmin,
  vgf,
  call_wall,
  put_wall,
  min_gamma,
  net_gex,
  gamma_peak,
  zero_gamma,
  cw_oi,
  pw_oi,
};
inline constexpr size_t kShiftLevelKeys = 14;
inline constexpr size_t kShiftPointLevels = 9;  // spot .. min_gamma
std::string_view shift_level_key_name(size_t n);

// Spot .. net_gex.
using ShiftLevelSet = std::array<std::optional<double>, 10>;

// One reading of the levels during a session.
struct GammaShiftPoint {
  std::array<std::optional<double>, kShiftPointLevels> levels;
  std::string time;  // New York HH:MM
  double x = 0;      // (minute - 570) / 400 clamped to 0..1: 09:30 is 0, 16:10 is 1
};

struct GammaShiftSession {
  std::string session;
  std::vector<GammaShiftPoint> points;
};

struct ShiftRow {
  std::optional<double> open, now, change, high, low, moves;
  std::string last_move;  // HH:MM, the en dash when unreadable, empty when absent
};

// One move of a strike level (gamma_flip .. min_gamma).
struct GammaLevelMove {
  ShiftLevelKey level = ShiftLevelKey::gamma_flip;
  std::string time;  // HH:MM or the en dash
  std::optional<double> from, to, change;
};

struct SessionClose {
  std::string session;
  uint64_t points = 0;
  ShiftLevelSet close;
  ShiftLevelSet change;
};

struct GammaShiftAnswer {
  std::string session;
  std::vector<std::string> sessions;
  std::vector<GammaShiftSession> history;  // the last is the newest
  std::array<ShiftRow, kShiftLevelKeys> rows;
  std::vector<GammaLevelMove> moves;
  std::vector<SessionClose> by_session;
  std::string last_point;
  uint64_t point_count = 0;
  bool has_volume_levels = false;
  bool narrow_history = false;
};

// A number, or a text that reads wholly as a decimal number; finite only.
std::optional<double> shift_number(const boost::json::value* v);

// Step readers over a JSON array: the next qualifying element's record, or
// none at the end. A point without a readable "ts" and a move of an unknown
// level (or "spot") are skipped.
struct ShiftCursor {
  const boost::json::value* next = nullptr;
  const boost::json::value* end = nullptr;
};
ShiftCursor shift_cursor(const boost::json::value* array);
std::optional<GammaShiftPoint> read_shift_point(ShiftCursor& cursor);
std::optional<GammaLevelMove> read_level_move(ShiftCursor& cursor);

// The value's "points" read with `read_shift_point`.
std::vector<GammaShiftPoint> read_level_points(const boost::json::value& value);

// The answer; a root whose "ok" is false fails with "This symbol is not
// tracked yet." (error "unknown_symbol"), "The levels could not be read."
// (no error text) or the error text itself.
Result<GammaShiftAnswer> parse_gamma_shift_answer(const boost::json::value& root);

}  // namespace kova
