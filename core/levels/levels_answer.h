#pragma once
// The levels answer: one record type for the platform's levels answer and
// the device-built levels, whichever source the member chose. Built whole by
// its producer and never changed after it is handed over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/levels/secondary_marker.h"
#include "platform/error.h"

namespace kova {

// One per-strike row; `strike` is finite and > 0, every other field finite.
struct ProfileRow {
  double strike = 0;
  double net_gex = 0;
  double call_gex = 0;
  double put_gex = 0;
  double call_oi = 0;
  double put_oi = 0;
  double call_vol = 0;
  double put_vol = 0;
  double net_spot_gamma = 0;

  friend bool operator==(const ProfileRow&, const ProfileRow&) = default;
};

// One level set (one expiry selection); numbers as the producer gives them.
struct LevelGroup {
  std::optional<double> gamma_flip;
  std::optional<double> zero_gamma;
  std::optional<double> call_wall;
  std::optional<double> put_wall;
  std::optional<double> vol_gamma_flip;
  std::optional<double> vol_max_gex;
  std::optional<double> vol_min_gex;
  std::optional<double> net_gex;
  std::optional<double> call_wall_oi;
  std::optional<double> put_wall_oi;
  std::optional<double> call_oi_max;
  std::optional<double> put_oi_max;
  std::optional<SecondaryMarker> call_marker;
  std::optional<SecondaryMarker> put_marker;
  std::string regime;
  std::string dte = "all";
  std::vector<ProfileRow> profile;
  std::optional<std::string> expiry;

  friend bool operator==(const LevelGroup&, const LevelGroup&) = default;
};

// One instrument a consolidated answer was built from.
struct LevelMember {
  std::optional<double> spot;
  std::optional<double> ratio_to_chart;
  std::optional<double> share;
  std::string id;
  std::string kind;
  std::string symbol;
  std::string price_of;
  std::optional<std::string> built_on;
  std::optional<std::string> close_date;
  std::optional<std::string> mapped_on;
  bool stale = false;
  bool no_rows = false;  // the member's row count is exactly the integer 0
};

struct LevelsErrorEntry {
  std::string key;
  std::string message;
};

struct LevelsAnswer {
  std::optional<double> age_sec;
  std::optional<double> contract_size;
  std::string mode;
  std::string source_symbol;  // the basis symbol when consolidated, else the source root
  std::string price_of;       // the instrument `spot` is the price of
  std::vector<LevelMember> members;
  std::vector<LevelsErrorEntry> errors;  // ascending by key
  std::vector<LevelGroup> groups;
  std::optional<std::string> as_of;
  std::optional<std::string> volume_date;
  std::optional<std::string> built_on;
  std::optional<std::string> close_date;
  std::optional<std::string> next_switch_at;
  std::optional<std::string> next_mode;
  std::optional<std::string> walls_rule;  // "gamma" makes the reader add wall markers
  double spot = 0;
  bool use_client_path = false;
  bool stale = false;
};

// Every producer yields a LevelsAnswer or one English text (Error::text).
using LevelsResult = Result<LevelsAnswer>;

// The longest platform code shown inside "The platform says: {code}".
inline constexpr size_t levels_error_code_max_chars = 64;

// The English text of a platform error code (compared byte for byte). An
// unknown code is shown as "The platform says: {code}"; the code is first
// stripped of control and bidirectional-override characters and cut to
// `levels_error_code_max_chars` characters (an ellipsis marks the cut), so a
// peer cannot reorder or flood what panes and agents show.
std::string levels_error_text(std::string_view code);

}  // namespace kova
