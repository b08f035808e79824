#pragma once
// Drawing one strike lane in its column of the GEX chart: placing and
// merging the strikes, easing changed values, scaling, the ladder, mirror
// and slim styles, highlighted extremes, value labels and the two header
// lines. English texts only. Interface thread.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "native/src/tools/realtime_gex/lanes/lane_model.h"
#include "toolkit/canvas/frame.h"

namespace kova::ui {
class AnimationDeadline;
}

namespace kova::tools::realtime_gex {

// The plot's price axis: y(p) = (1 − (p − lo)/(hi − lo)) × h + top, the
// fraction in 64-bit and the rest in 32-bit.
struct LanePriceAxis {
  double lo = 0, hi = 1;
  float top = 18, h = 1;
  float y(double price) const;
};

struct PlacedLaneRow {
  double strike = 0, calls = 0, puts = 0;
  float y = 0;
  friend bool operator==(const PlacedLaneRow&, const PlacedLaneRow&) = default;
};
struct PlacedLaneRows {
  std::vector<PlacedLaneRow> rows;  // top first
  float thickness = 8.64f;
};

// The upper median of the non-zero gaps between consecutive rows; 12 when
// there is none.
float median_row_gap(std::span<const PlacedLaneRow> rows);
// The rows on screen (69 < y ≤ B + 24), sorted by y, rows closer than 3 px
// merged into the upper one when the median gap is under 3 px, and the bar
// thickness min(16, max(2, 0.72 × gap)).
PlacedLaneRows place_lane_rows(std::span<const StrikeLaneRow> rows, const LanePriceAxis& axis, float bottom);
inline PlacedLaneRows lane_rows(std::span<const StrikeLaneRow> rows, const LanePriceAxis& axis, float bottom) {
  return place_lane_rows(rows, axis, bottom);
}

// The lane's second header line for a column W wide: the text, its size and,
// when only a short form fits, the full text for the tooltip.
struct LaneHeaderText {
  std::string text;
  float size = 10;
  std::optional<std::string> tooltip;
};
LaneHeaderText lane_header_text(const StrikeLane& lane, float width);

struct LaneDrawInput {
  float x0 = 0, x1 = 0;
  LanePriceAxis axis;
  float bottom = 0;          // the plot's bottom edge
  bool values = true;        // value labels
  ProfileStyle style = ProfileStyle::Mirror;
  std::span<const std::pair<float, float>> exclusion;  // (y0, y1) where no value label goes
  std::string_view symbol;   // keys the easing
  int64_t now_ms = 0;        // the animation clock
  // Raised while a row eases, so the window keeps redrawing (null: none).
  ui::AnimationDeadline* animation = nullptr;
};

// Draws one lane and its header lines.
void draw_gex_lanes(ui::Frame& frame, const StrikeLane& lane, const LaneDrawInput& in);

}  // namespace kova::tools::realtime_gex
