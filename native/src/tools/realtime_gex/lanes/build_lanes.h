#pragma once
// The strike lanes' builders: the contracts as the lanes see them and, from
// them and the answers held, every lane kind's rows, titles, notes and
// flags. Pure functions of their inputs; English texts in both languages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/tools/realtime_gex/lanes/lane_model.h"

namespace kova {
struct GreeksBoard;
struct StrikeFlowRaw;
}  // namespace kova

namespace kova::tools::realtime_gex {

struct GexStableChain;

// What the lanes take of the merged level set: its expiry day, days to
// expiry and chart price.
struct LaneLevelInfo {
  std::optional<int64_t> expiry_day;
  std::optional<int64_t> dte;
  double chart_price = 0;
};

// "{n}DTE", else "all DTE".
std::string lane_expiry_label(const LaneLevelInfo* level);

// The live chain's contracts (of one expiry day when given); gamma at least
// 0, NaN 0; IV present when above 0.
std::vector<LaneInputRow> live_lane_input_rows(const GreeksBoard& board, std::optional<int64_t> expiry_day);

// (strike, IV %) of the out-of-the-money contracts within 10 % of the spot
// with an IV, at most 15 each side of it, by strike.
std::vector<std::pair<double, double>> lane_strikes_near_price(const std::vector<LaneInputRow>& rows, double spot);
// Each point's IV against its neighbours within two places: (IV − mean) /
// max(sd, 0.25). Empty with fewer than three points.
std::vector<std::pair<double, double>> iv_irregularity(const std::vector<std::pair<double, double>>& points);

// A lane of the lane list (kinds 3 to 8; others give an empty lane).
StrikeLane lane_from_rows(LaneKind kind, std::string subtitle, const std::vector<LaneInputRow>& rows, double spot);

// Everything the builder reads besides the settings.
struct LaneSources {
  std::string ticker;                         // the pane symbol
  const LaneLevelInfo* level = nullptr;        // the merged level set
  const GreeksBoard* board = nullptr;          // the live greeks answer
  const GexStableChain* stable = nullptr;      // the stable chain answer
  const StrikeFlowRaw* flow = nullptr;         // the strike-flow answer
  std::optional<int64_t> range_expiry_day;     // the range setting's expiry
  std::optional<double> rv_intraday;           // the IV tracker's RV
};

// The lanes in order: net flow (when on and its answer is held), Greeks (when
// on), IV (when on), then one per lane-list kind.
std::vector<StrikeLane> build_strike_lanes(const LaneSettings& settings, const LaneSources& sources);

}  // namespace kova::tools::realtime_gex
