#pragma once
// The GEX workspace's settings: the panel of titled chip sections, the
// compact lanes block (the rail) and the chips both are made of. No state:
// rebuilt from the pane parameters every frame; every chip press sends one
// (key, value) setting message.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

// One option of a choice control: the value sent and its labels (an empty
// Arabic label shows the English one).
struct ChipOption {
  std::string_view value;
  std::string_view label_en;
  std::string_view label_ar = {};
};

// A pill chip: white on (42, 46, 57) when chosen, grey and outlined when not.
ToolElement gex_chip(std::string_view label, bool chosen, PaneMsg message);
// The chips of a choice control: one per option, chosen when its value is the
// stored value (the default when absent or empty); each sends its value.
std::vector<ToolElement> gex_choice_chips(const PaneParams& params, std::string_view key,
                                          std::string_view fallback, const std::vector<ChipOption>& options,
                                          Lang lang);
// The grey row label and the chips, centred vertically, spacing 3.
ToolElement gex_setting_row(std::string_view label, std::vector<ToolElement> chips);
// An amber title over the rows in a card.
ToolElement titled_card_section(std::string_view title, std::vector<ToolElement> rows);

// The `lat` chip of one level code: whether it is chosen and the value its
// press sends ("none" when no code is left).
std::pair<bool, std::string> level_list_toggle(const PaneParams& params, std::string_view code);
// The `lanes` chip of one lane name (gex, dex, vex, cex, oi, vol).
std::pair<bool, std::string> lane_list_toggle(const PaneParams& params, std::string_view lane);
// The value an off-toggle (on unless "off") sends when pressed.
std::string_view off_toggle_next(const PaneParams& params, std::string_view key);

// The fifteen rows of the lanes block, in one row of spacing 12.
ToolElement gex_lanes_settings(const PaneParams& params, Lang lang);
// The six sections of the settings panel.
ToolElement gex_settings_panel(const ViewCtx& ctx);
// The toolbar toggle of the lanes rail (`rail`).
ToolElement gex_rail_toggle(const PaneParams& params);

}  // namespace kova::tools::realtime_gex
