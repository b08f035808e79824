#pragma once
// The desk chrome's pieces that callers and tests reach by name: the chain
// bar's axis keys of a tool, the link colours, the pane title's text and
// room, the live chip, the desk tabs, the avatar's initials and the clock.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/shell/pane_sources.h"
#include "native/src/shell/shell_view.h"

namespace kova {

// The (expiry, strikes) parameter keys through which a tool follows the
// desk's chain bar; none for tools that do not.
std::optional<std::pair<std::string_view, std::string_view>> tool_axis_params(std::string_view tool_id);

// The colour of link group 1-4; groups above 4 take the fourth.
ui::Color link_group_colour(uint8_t group);

// The title a pane shows: a published tool's own title for "my-tool"
// panes, the tool's title, or "Choose a tool".
std::string pane_title_text(const ShellState& state, const ShellPane& pane);
// The width left for the title in a pane `width` wide.
float pane_title_room(float width, bool several_panes, bool takes_symbol);

// The title bar's live chip: a state dot and label, or the grey note that
// the pane's feeds are polled because the stream does not serve them.
struct LiveChip {
  bool note = false;
  std::string label;
  ui::Color colour;
};
std::optional<LiveChip> pane_live_chip(const ShellState& state, const ShellPane& pane, const PaneAsks& asks);

struct DeskTab {
  std::string name;
  std::string label;  // isolated, with a left-to-right mark, when it holds Arabic
  bool active = false;
  bool pressable = false;
};
// At most 5 tabs: an unsaved current desk first, then the saved desks.
std::vector<DeskTab> desk_tabs(const ShellState& state);

// Two initials from the member's name (first letters of two words, or the
// first two letters of one), else from the e-mail's local part; "?" when
// nothing gives a letter or digit. Upper case.
std::string avatar_initials(const ShellState& state);

struct ClockLines {
  std::string time;  // "HH:MM:SS NY"
  bool replay = false;
  std::string state;
  ui::Color state_colour;
};
ClockLines top_bar_clock(const ShellState& state);

// The underlyings the live ZQF stream follows for the open panes: the
// "symbols" of every "zqf" feed of every pane, first seen first, once each.
std::vector<std::string> live_follow_list(const ShellState& state);

// A status bar chip: the label muted, the value in the value colour.
ShellElement status_chip(bool arabic, std::string_view label, std::string_view value);

}  // namespace kova
