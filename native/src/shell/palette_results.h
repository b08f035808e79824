#pragma once
// The command palette's rows for a typed query, and the pane of a window
// that the palette's choices act on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/shell/shell_state.h"
#include "toolkit/widget/widget.h"

namespace kova {

struct PaletteRow {
  enum class Kind : uint8_t { ReplayRow, ToolRow, TickerRow };
  std::string label;
  Kind kind = Kind::ToolRow;
  std::string value;  // the tool id or the ticker
  std::string kind_label;
  friend bool operator==(const PaletteRow&, const PaletteRow&) = default;
};

// The replay row first for a query that begins "replay" or "back to live"
// (or the Arabic word), then up to 8 rows with the tools whose title, group
// or id holds the query, and a ticker row for 1-6 ASCII letters placed after
// at most three rows. An empty query lists the first 8 tools.
std::vector<PaletteRow> palette_results(const ShellState& state, std::string_view query);
// The same for an interface language and whether a replay runs.
std::vector<PaletteRow> palette_results(std::string_view query, Lang lang, bool replay_running);

// The palette's card over a dimmed window: the search box (id "palette"),
// the rows with the highlighted one, and the keys hint; a press outside the
// rows closes it. Built only while the palette is open for `window`.
std::optional<ui::Element<ShellMsg>> palette_overlay(const ShellState& state, ShellWindowId window);

// The window's focused pane while its table holds it, else its first pane.
std::optional<ShellPaneId> focused_pane(const ShellState& state, ShellWindowId window);

}  // namespace kova
