#pragma once
// The main view of every window and its screens: sign-in, legal notice and
// the desk (top bar, body with group rail, group tool list and pane grid,
// status bar). Pure functions of the shell state, main thread only; the one
// thing a view changes is the frame-time ring.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/shell/shell_msg.h"
#include "native/src/shell/shell_state.h"
#include "toolkit/panes/pane_content.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/widget.h"

namespace kova {

using ShellElement = ui::Element<ShellMsg>;

// The window's whole element: an empty filling space for an unknown window;
// the sign-in screen without a session; the legal notice until it is
// accepted; else the desk.
ShellElement app_view(const ShellState& state, ShellWindowId window);

// Appends `now` and drops entries more than 1 s older (one exactly 1 s old stays).
void record_desk_frame(FrameRing& ring, std::chrono::steady_clock::time_point now);

// The sign-in screen for a window of `window`'s size (smaller windows get
// a tighter hero, or the card alone).
ShellElement signin_screen(const ShellState& state, ui::Size window);
ShellElement notice_screen(const ShellState& state);
// One labelled field of the sign-in card: the label over the input (id
// "signin.password" when `secure`, else "signin.email"), both against the
// right edge when the label holds right-to-left letters. The value reads
// left to right from the field's start whatever it holds; Enter sends sign in.
ShellElement sign_in_field(std::string_view label, const std::string& value, bool secure,
                           std::function<ShellMsg(std::string)> on_input, float corner_radius);

// The heading of a group of the appearance panel: size 12, light, in
// "Noto Sans Arabic" (regular) in Arabic, else "Inter" semibold.
ui::Text<ShellMsg> appearance_section_label(std::string_view text, bool arabic);

// `content` with the up and down arrows moving a list's highlight
// (`shell_msg::ArrowKey` -1 and +1) when the content leaves them unhandled.
ShellElement arrow_keys(ShellElement content);

// ---- Desk body ----

inline constexpr float kRailWidth = 52;  // rail and its rule
inline constexpr float kGroupListWidth = 260;
inline constexpr float kTopBarHeight = 44;
inline constexpr float kStatusBarHeight = 26;
inline constexpr float kPaneTitleHeight = 34;
inline constexpr float kPaneMargin = 8;

// The pane area of a window: width - 52 - (260 with this window's group list
// open), height - 44 - 26 (- 34 with the Stable chain strip), each at least 120.
ui::Size pane_area_size(const ShellState& state, ShellWindowId window, const ShellWindow& w);

struct PaneRegion {
  ShellPaneId pane = 0;
  ui::Rectangle rect;
};
// The leaves of a split tree laid out in `area`, `spacing` between neighbours.
std::vector<PaneRegion> pane_regions(const ui::PaneNode& layout, ui::Rectangle area, float spacing);

// Groups in picker order, each once at the place of its first tool.
std::vector<std::string_view> tool_groups();
// The group shown as selected in a window's rail: the open group list's, or
// the group of the focused pane's tool.
std::optional<std::string_view> selected_group(const ShellState& state, ShellWindowId window,
                                               const ShellWindow& w);

ShellElement desk_body(const ShellState& state, ShellWindowId window, const ShellWindow& w);

// ---- Pane body ----

struct PaneBodyCtx {
  const ShellState* state = nullptr;
  ShellWindowId window = 0;
  Lang lang = Lang::en;
  bool several_panes = false;
  std::map<ShellPaneId, float> widths;   // pane body widths
  std::map<ShellPaneId, float> heights;  // pane body heights
};

// The current-pane values a tool's view sees: content width (body - 16, or
// the body width edge to edge; unknown stays infinite) and height (body - 34
// - 16, or - 34 edge to edge).
float pane_content_width(float body_width, bool edge_to_edge);
float pane_content_height(float body_height, bool edge_to_edge);

// The pane's grid content: title bar on top of the tool's view (or the tool
// picker for a pane without a tool). The bar's free space picks the pane up.
ui::PaneContent<ShellMsg> pane_body(const PaneBodyCtx& ctx, ShellPaneId pane, const ShellPane& record,
                       bool maximised);

// The first refresh error of the tool's current reads, in read order.
std::optional<std::string> pane_refresh_error(const Tool& tool, const ReadParams& params,
                                              const Answers& answers);

// One line of the tool picker: a group header or a tool.
struct PickerLine {
  bool header = false;
  std::string_view group;  // header: the group key
  ToolRef tool;            // entry
};
// Registry tools matching the query (trimmed, lower-cased: English title,
// Arabic title as is, or group name), with a header before each change of group.
std::vector<PickerLine> picker_lines(std::string_view query);
// Member tools shown by the picker for the query (all for an empty query).
std::vector<const MemberToolItem*> picker_member_tools(const std::vector<MemberToolItem>& tools,
                                                       std::string_view query);
std::string normalised_picker_query(std::string_view typed);

ShellElement tool_picker(const PaneBodyCtx& ctx, ShellPaneId pane, const ShellPane& record);

// The desk chrome: the top bar, the status bar and the pane title bar.
ShellElement top_bar(const ShellState& state, ShellWindowId window);
ShellElement status_bar(const ShellState& state, ShellWindowId window);
// The pane's title bar: tool title, underlying control, chain chip, source
// chips, status badge, live chip and window buttons, by the pane's width.
// The title group is the bar's title content and the buttons its controls,
// so only the space between them picks the pane up.
ui::TitleBar<ShellMsg> pane_title_bar(const PaneBodyCtx& ctx, ShellPaneId pane, const ShellPane& record,
                            bool maximised);

}  // namespace kova
