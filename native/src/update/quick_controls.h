#pragma once
// The desk's quick controls as state changes: the command palette's entries
// and choice, the target pane of a window, the arrow keys over the open list,
// the chooser's opening and link colour, the tool menu, the alert banners'
// buttons and the agents' posts. Each gives whether the read planner is to
// run; the caller runs it.
#include <optional>
#include <string_view>
#include <vector>

#include "native/src/app/app.h"
#include "native/src/app/message.h"
#include "native/src/app/task.h"

namespace kova {
class AlertStore;
class PersonaConversationStore;
}  // namespace kova

namespace kova {
namespace tape {
struct TapeStore;
}

// The palette's entries for the query: the tools whose title (either
// language) or id holds it, case folded; the typed ticker when it is a valid
// symbol; the replay rows ("replay", and "live" while `replay` says one plays).
enum class ReplayPlaying : bool { no, yes };
std::vector<PaletteEntry> palette_entries(const App& app, std::string_view query, ReplayPlaying replay);

// The window's focused pane while it exists, else its first pane.
std::optional<PaneId> target_pane(const App& app, WindowId window);

// Puts a tool on a pane (none: back to the picker), keeping its symbol and
// link colour; false when the pane is gone.
bool set_pane_tool(App& app, WindowId window, PaneId pane, std::optional<ToolRef> tool);

// The palette's choice: the given entry, else the selected one. The palette
// closes. `replay` receives the replay picker's message for a replay row.
struct PaletteOutcome {
  bool plan = false;
  std::optional<Message> then;
};
PaletteOutcome palette_choose(App& app, const std::optional<PaletteEntry>& entry, ReplayPlaying replay);

// Up or Down over the open chooser's suggestions, else the palette's
// entries, wrapping.
void arrow_key(App& app, int step, const tape::TapeStore* tape, ReplayPlaying replay);

// The chooser opens on the pane (closing the palette and the menus) and the
// pane becomes the window's focused one; false when the pane is gone.
bool chooser_open(App& app, WindowId window, PaneId pane);

// The chooser pane's link colour (capped at 4); a colour with a symbol
// passes the symbol to the panes of that colour.
bool link_colour(App& app, uint8_t colour);

// An agent's post: toasts (3 at most), refetches and the tools brought into
// view; a persona message copies `personas`' new turns into the panes. Gives
// the task to run, none when the planner is to run.
std::optional<Task> agent_post(App& app, AlertStore& alerts, const AgentPost& post, Instant now, bool& plan,
                               const PersonaConversationStore& personas);

// A banner's "open": its contract, else the options flow of its ticker.
Task banner_open(App& app, WindowId window, uint64_t banner);
// A banner's "quiet": its rule is quieted for 600 s and its banners go.
bool banner_quiet(App& app, AlertStore& alerts, uint64_t banner, Instant now);
// The alerts are read: the unread counts clear and the alerts pane shows.
Task open_alerts(App& app, AlertStore& alerts, WindowId window);

}  // namespace kova
