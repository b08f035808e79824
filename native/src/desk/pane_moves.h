#pragma once
// Panes moved within and between desk windows: dragged onto another pane
// (swapped) or beside it, or to an outer edge of the window; popped out into
// a window of their own; and brought back when that window closes.
#include "native/src/app/app.h"
#include "native/src/app/task.h"

namespace kova {

// A drop of `drag.pane`: onto the centre of another pane swaps the two; onto
// an edge region of a pane moves it beside that pane on that side; with no
// target, onto that edge of the whole window. Gives whether the window
// changed (picks and cancels never do); a drop it cannot make changes nothing.
bool pane_dragged(DeskWindow& window, const DragEvent& drag);

// Moves the pane into a new window of 820 × 620 at the old window's place
// plus 60 (a window's only pane is copied and stays) and records where it
// came from; none when the pane is missing.
Task pane_pop_out(App& app, WindowId window, PaneId pane);

// Before a popped-out window closes: its panes go back beside a pane of the
// window it came from (else the first window). Gives whether any moved.
bool merge_popped_window(App& app, WindowId closing);

}  // namespace kova
