#pragma once
// Pane splits and closes within a desk window, and the named setups (desk
// tabs): saving the desk under a name, loading one, deleting one.
#include <optional>
#include <string>

#include "native/src/app/app.h"
#include "native/src/app/task.h"

namespace kova {

inline constexpr size_t kMaxPanesPerWindow = 12;
inline constexpr size_t kMaxSetups = 24;

// Splits `pane` along `axis`; the new pane (symbol "SPX", no tool) takes the
// second half and the window is restored. None when the pane is missing or
// the window already holds 12 panes.
std::optional<PaneId> split_pane(DeskWindow& window, PaneId pane, Axis axis);

// Closes `pane` (its sibling takes the parent's place); refused for a
// window's last pane. A closed maximised pane restores the window.
bool close_pane(DeskWindow& window, PaneId pane);

// Saves the desk as the setup named `app.setup_name` (trimmed): replaces a
// setup of that name, else appends one while fewer than 24 exist. Sets
// `desk_status` to the saved or refused text, then saves the layout.
void setup_save(App& app);
// Names the setup "Desk N" (the smallest N no setup has), then saves.
void setup_save_numbered(App& app);
// Removes the setup named `app.setup_name` (trimmed) and empties the name.
void setup_delete(App& app);
// Replaces the desk's windows with the setup's: the opens, then the closes
// of the old windows. None when no setup has the name.
Task setup_load(App& app, const std::string& name);

}  // namespace kova
