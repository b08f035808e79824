#pragma once
// What the shell views read of the application state, as plain records. The
// application fills one `ShellState` (or keeps its own state in this shape)
// and hands it to `app_view` on every frame; views only read it, except the
// frame-time ring.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/shell/chrome_facts.h"
#include "native/src/shell/shell_msg.h"
#include "native/src/tool/tool.h"
#include "toolkit/panes/pane_tree.h"
#include "toolkit/widget/widget.h"

namespace kova {

// The parameters of a pane that has none.
inline const PaneParams& no_pane_params() {
  static const PaneParams none;
  return none;
}

// A pane as the screens read it: views of the application's pane record and
// of the screens' own picker query (nothing is copied; they stay valid while
// the records they view do, which outlive the frame), and what the bridge
// works out for the screens.
struct ShellPane {
  std::optional<ToolRef> tool;
  std::string_view symbol;
  std::string_view pending_symbol;  // typed in the symbol editor
  const PaneParams* params = &no_pane_params();
  std::string_view picker_query;
  const PaneUiState* ui = nullptr;
  uint8_t link = 0;
  bool chain_tool = false;  // its tool takes the Stable chain's two axes
};

struct ShellWindow {
  float width = 1000;
  float height = 680;
  // The window's split tree, shared with the application (`Vertical` splits
  // place their parts side by side).
  ui::PaneTree layout = ui::lone_pane(ui::PaneId{0});
  std::optional<ShellPaneId> maximised;
  std::optional<ShellPaneId> focused;
  std::map<ShellPaneId, ShellPane> panes;
};

// One of the member's built tools as the picker lists it.
struct MemberToolItem {
  std::string id;
  std::string title;
  std::string icon;
};

// The underlying chooser while it is open: its window and pane, the typed
// query, the highlighted line (an index into `lines`) and the lines listed
// for the query, in list order.
struct ShellChooser {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
  std::string query;
  std::size_t selected = 0;
  std::vector<shell_msg::ChooserLine> lines;
  bool tape_ready = true;  // the source of the most-active lists is set up
};

// The last good Stable chain fetch.
struct StableFetchResult {
  int64_t fetched_at_ms = 0;
  uint64_t contracts = 0;
  uint64_t with_open_interest = 0;
  bool filling = false;
  std::vector<std::pair<std::string, uint64_t>> per_underlying;
};

// What the Stable chain strip shows: the member's choice and the last fetch.
struct StableStripState {
  std::string underlyings;
  std::string expiry = "nearest";
  std::string strikes = "20";
  uint32_t every = 0;
  bool fetching = false;
  std::optional<std::string> error;
  std::optional<StableFetchResult> last;
};

// A fired alert's banner: when it fired, whose rule it was, the replayed day
// when it fired during a replay, and its texts (the rule's id names the
// workspace's own alert kinds).
struct ShellAlertBanner {
  enum class Author : uint8_t { member, builtin, agent };
  uint64_t id = 0;
  int64_t at_ms = 0;  // UTC
  Author author = Author::member;
  std::optional<std::string> replay_day;
  std::string source;
  std::string label;
  std::string line;
  std::string caveat;
};

// A note the member's agent sent.
struct ShellAgentNote {
  uint64_t id = 0;
  std::string title;
  std::string body;
};

// The monotonic times of the desk frames of the last second.
using FrameRing = std::deque<std::chrono::steady_clock::time_point>;

struct ShellState {
  Lang lang = Lang::en;
  bool signed_in = false;
  bool notice_accepted = false;
  bool signing_in = false;
  std::string typed_email;
  std::string typed_password;
  std::string signin_error;
  std::map<ShellWindowId, ShellWindow> windows;
  std::optional<std::pair<ShellWindowId, std::string>> group_list;
  const ResponseCache* cache = nullptr;
  std::vector<MemberToolItem> member_tools;
  FrameRing* frame_ring = nullptr;  // borrowed mutably during a view
  // The application's wall clock, which views read for ages and "today"
  // (null: the system clock).
  const Clock* wall_clock = nullptr;
  // The redraw deadline the panes' canvases raise (null: none).
  ui::AnimationDeadline* animation = nullptr;
  // The chart panes' sources the pane views read (null: a quiet device).
  const ChartSources* chart_sources = nullptr;
  // The device levels engine the pane views and chips read (null: none).
  DeviceLevels* device_levels = nullptr;

  // Overlays: the window each is open in.
  std::optional<ShellWindowId> palette_window;
  std::string palette_query;
  std::size_t palette_selected = 0;
  std::optional<ShellWindowId> menu_window;
  std::optional<ShellWindowId> appearance_window;
  std::optional<ShellWindowId> replay_picker_window;
  // The replay picker's card for `replay_picker_window`, built by the
  // application, which keeps the picker; unset or none: nothing is drawn.
  std::function<std::optional<ui::Element<ShellMsg>>()> replay_card;
  std::optional<ShellChooser> chooser;
  StableStripState stable;
  // The account and desks menu: the member, the desk-name field (also the
  // current desk's name) and the saved desks' names in list order.
  std::string member_email;
  std::string desk_name;
  std::vector<std::string> saved_desks;
  // The pane whose symbol editor is open, and what the chrome reads of the
  // stores and the stream.
  std::optional<std::pair<ShellWindowId, ShellPaneId>> symbol_editor;
  ChromeFacts chrome;
  // The banners of every desk window, in display order.
  std::vector<ShellAlertBanner> banners;
  std::vector<ShellAgentNote> agent_notes;
  // The underlyings the live stream follows for every window's panes, built
  // once for a pass over the windows (unset: each status bar builds it).
  std::shared_ptr<const std::vector<std::string>> live_follow;

  bool arabic() const { return is_arabic(lang); }
};

}  // namespace kova
