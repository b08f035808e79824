#pragma once
// What the shell views read of the application state, as plain records. The
// application fills one `ShellState` (or keeps its own state in this shape)
// and hands it to `app_view` on every frame; views only read it, except the
// frame-time ring.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/src/shell/shell_msg.h"
#include "native/src/tool/tool.h"

namespace kova {

// A window's pane layout: a leaf pane, or a split of exactly two parts.
// `vertical` splits place the parts side by side (a vertical dividing line),
// horizontal ones place them one above the other.
struct DeskPaneNode {
  enum class Axis : uint8_t { horizontal, vertical };
  ShellPaneId pane = 0;  // a leaf when `parts` is empty
  uint64_t split = 0;    // the split's handle
  Axis axis = Axis::vertical;
  float ratio = 0.5f;
  std::vector<DeskPaneNode> parts;

  bool is_leaf() const { return parts.empty(); }
  static DeskPaneNode leaf(ShellPaneId id) { return DeskPaneNode{id, 0, Axis::vertical, 0.5f, {}}; }
  static DeskPaneNode split_of(uint64_t handle, Axis axis, float ratio, DeskPaneNode a,
                               DeskPaneNode b) {
    DeskPaneNode n{0, handle, axis, ratio, {}};
    n.parts.push_back(std::move(a));
    n.parts.push_back(std::move(b));
    return n;
  }
};

struct ShellPane {
  std::optional<ToolRef> tool;
  std::string symbol;
  PaneParams params;
  std::string picker_query;
  const PaneUiState* ui = nullptr;
  uint8_t link = 0;
};

struct ShellWindow {
  float width = 1000;
  float height = 680;
  DeskPaneNode layout;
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

// The monotonic times of the desk frames of the last second.
using FrameRing = std::deque<std::chrono::steady_clock::time_point>;

struct ShellState {
  std::string language;  // Arabic exactly when "ar"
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

  bool arabic() const { return language == "ar"; }
};

}  // namespace kova
