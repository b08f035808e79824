#pragma once
// The column of cards beside the GEX workspace chart: LEVELS, REGIME, then
// the big-flow table, the net drift panel and the followed traders panel.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/charts/level_lines.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/view/gex_side_panels.h"

namespace kova {
struct LevelGroup;
}

namespace kova::tools::realtime_gex {

// A card padded 8 in the shared card look: the title (title grey), a
// flexible space and the caption (grey) over the body.
ToolElement gex_side_card(std::string_view title, std::string_view caption, ToolElement body);
// The label (grey, taking the free width) and the value at the row's end.
inline ToolElement gex_label_value_row(std::string_view label, std::string_view value, ui::Color value_colour) {
  return key_value_row(label, std::string(value), value_colour);
}
// Level labels joined with " · " (a chip's name, an alert's level).
std::string gex_joined_labels(const std::vector<std::string>& labels);
// The bucket's labels joined with " · ", after its note and "·" when it has one.
std::string level_chip_label(const charts::LevelBucket& bucket);
// "+1.23bn", "−0.50bn" (U+2212).
inline std::string fmt_signed_billions(double x) { return format_signed_bn(x); }

// The IV tracking figures the REGIME card shows.
struct RegimeFigures {
  std::optional<double> iv_rank, iv, rv_intraday, hv10, hv20, hv30;
};

struct SideCardInputs {
  std::string_view symbol;
  Lang lang = Lang::en;
  const PaneParams* params = nullptr;
  // LEVELS: the chips, the answer's source name, the level set and its
  // walls rule, or the level message without a set.
  charts::LevelBuckets buckets;
  std::string source_name;
  const LevelGroup* level_set = nullptr;
  std::optional<std::string> walls_rule;
  std::optional<std::string> level_message;
  // REGIME: "positive" or "negative", the net GEX text and the regime colour.
  std::optional<std::string> regime;
  std::string net_gex_text;
  ui::Color regime_colour;
  const RegimeFigures* iv = nullptr;  // null: the IV answer is not ready
  // Built by their own parts; none leaves the card out.
  std::function<std::optional<ToolElement>()> big_flow;
  std::function<std::optional<ToolElement>()> net_drift;
  std::optional<ToolElement> followed_traders;
};

ToolElement gex_levels_card(const SideCardInputs& in);
ToolElement gex_regime_card(const SideCardInputs& in);
// The column, spacing 8; `bigflow` and `drift` "off" leave those cards out.
ToolElement gex_side_column(SideCardInputs in);

}  // namespace kova::tools::realtime_gex
