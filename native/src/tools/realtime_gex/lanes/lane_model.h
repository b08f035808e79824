#pragma once
// The strike lanes: the contracts as the lanes see them, one lane's rows by
// strike, and the lane record the builders give and the drawing takes.

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/src/tools/realtime_gex/model/gex_settings.h"
#include "toolkit/graphics/geometry.h"

namespace kova::tools::realtime_gex {

// A strike's identity: its exact bit pattern.
inline uint64_t strike_bits_of(double strike) {
  uint64_t bits = 0;
  std::memcpy(&bits, &strike, sizeof bits);
  return bits;
}

// One strike of a lane. In the IV lane `calls` holds the lane's value and
// `puts` is 0.
struct StrikeLaneRow {
  double strike = 0;
  double calls = 0;
  double puts = 0;
  friend bool operator==(const StrikeLaneRow&, const StrikeLaneRow&) = default;
};
using LaneRow = StrikeLaneRow;

// One lane. Rows ascend by strike, never repeat a strike and never have both
// calls and puts 0 (rows of the level builder keep the level set's order).
struct StrikeLane {
  std::optional<double> floor;  // the IV lane's; bars are measured from it
  std::string title;
  std::string subtitle;         // may be empty
  std::vector<StrikeLaneRow> rows;
  std::optional<std::string> note;  // a missing-data hint shown after the title
  // Calls or positive values first, puts or negative values second; the
  // drawing takes only red, green and blue.
  std::optional<std::pair<ui::Color, ui::Color>> colours;
  bool gross = false;    // calls and puts are magnitudes shown side by side
  bool money = false;    // values are dollars: the summary puts "$" before them
  uint8_t iv_mode = 0;   // IV lane: 1 ratio to RV, 2 difference to RV, 3 irregularity
  LaneKind kind = LaneKind::Gex;
  friend bool operator==(const StrikeLane&, const StrikeLane&) = default;
};
using LaneCard = StrikeLane;

// One option contract as the lanes see it.
struct LaneInputRow {
  std::optional<double> vanna;
  std::optional<double> charm;  // per year; the lanes divide by 365
  std::optional<double> vega;
  std::optional<double> iv;     // a fraction; present only when above 0
  double strike = 0;
  double open_interest = 0;
  double volume = 0;            // the day's contracts
  double delta = 0;
  double gamma = 0;             // at least 0 from the live greeks chain; NaN becomes 0
  bool is_call = false;
  friend bool operator==(const LaneInputRow&, const LaneInputRow&) = default;
};

}  // namespace kova::tools::realtime_gex
