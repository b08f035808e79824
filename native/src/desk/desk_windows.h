#pragma once
// Desk windows from layout records and back: opening a window from a
// `WinSpec`, capturing the open windows, saving layout.json, delivering a pane
// message that names only a window, and the alert banners.
#include <functional>
#include <string_view>
#include <vector>

#include "native/src/app/app.h"
#include "native/src/app/task.h"

namespace kova {
class AlertStore;
}  // namespace kova

namespace kova {

// Window size limits (logical pixels).
inline constexpr float kMinWindowW = 480, kMinWindowH = 320, kMaxWindowW = 7680, kMaxWindowH = 4320;

// Whether a rectangle in physical pixels lies on some monitor (no nearest
// fallback), and the system's DPI. Installed by the window layer; without it
// no saved position is used.
struct DisplayProbe {
  std::function<bool(int32_t left, int32_t top, int32_t right, int32_t bottom)> on_monitor;
  float dpi = 96;
};
void set_display_probe(DisplayProbe probe);

// A new process-wide window id (ascending).
WindowId next_window_id();

PaneState pane_from_spec(const PaneSpec& spec);
// The pane as the layout file keeps it (tool id, symbol, parameters, link).
PaneSpec spec_from_pane(const PaneState& pane);
// The pane layout and panes of a tree; ratios clamped to [0.08, 0.92].
PaneLayout layout_from_tree(const Tree& tree, std::map<PaneId, PaneState>& panes);

// The settings a window opens with (size clamped, position only when it
// passes the monitor test).
WindowSettings window_settings_for(const WinSpec& spec);

// Inserts the window and returns the task that opens it.
Task open_desk_window(App& app, const WinSpec& spec);
Task open_desk_windows(App& app, const std::vector<WinSpec>& specs);

// The open desk windows as layout records, in window order.
std::vector<WinSpec> capture_desk_windows(const App& app);

// Saves layout.json when its text changed (and layout.prev.json first when
// the new layout has fewer panes). The text is remembered as written only when
// the write succeeded, so a failed save is tried again. Without a settings
// folder nothing is written.
void save_layout_file(App& app);

// Handles `message` as a Pane message for one pane of `window`.
Task ensure_tool_shown(App& app, WindowId window, PaneMsg message);

// Adds a pane showing `tool` beside the window's focused pane (or its first)
// and focuses it; false when the window is unknown or a pane already shows it.
bool add_tool_pane(App& app, WindowId window, const std::string& tool);

// Drops banners 12 s old, takes new fired events into at most 3 banners and
// copies the unread count; the full form also makes the alerts and agents
// answers due when events arrived. A rule quieted from its banner
// (`quiet_alert_rule`) shows no banner for `kAlertQuietMs`.
Task refresh_alert_banners(App& app, AlertStore& alerts, bool full);
inline constexpr Instant kAlertQuietMs = 600'000;
Task refresh_alert_and_agent_answers(App& app, AlertStore& alerts);


// The window tree as a layout record.
Tree tree_from_window(const DeskWindow& window);

// Splits the leaf of `pane` in two, half each: the pane and the new pane
// `added` (first when `added_first`), under a new split handle. False when
// `pane` is not in the tree.
bool split_leaf(PaneLayout& layout, PaneId pane, Axis axis, PaneId added, bool added_first = false);

}  // namespace kova
