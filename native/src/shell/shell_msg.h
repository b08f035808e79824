#pragma once
// The messages the shell screens send. The application maps each onto its
// own message kind (sign in, accept the notice, open tool, pane clicked...).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "native/src/look/look.h"
#include "native/src/tool/pane_msg.h"
#include "toolkit/panes/pane_tree.h"

namespace kova {

using ShellWindowId = uint64_t;
using ShellPaneId = uint64_t;

// A pane-grid drag: picked, dropped (on a pane's centre or edge region, or
// with no pane onto that edge of the window) or cancelled.
struct ShellDrag {
  enum class Kind : uint8_t { picked, dropped, cancelled };
  Kind kind = Kind::cancelled;
  ShellPaneId pane = 0;
  std::optional<ShellPaneId> target;
  std::optional<ui::Edge> region;  // none: the target's centre
};

namespace shell_msg {
struct SignIn {};
struct EmailEdited {
  std::string text;
};
struct PasswordEdited {
  std::string text;
};
struct AcceptNotice {};
struct DeclineNotice {};
struct SwitchLanguage {};
struct NewWindow {};
struct OpenTool {
  std::string tool;
  ShellWindowId window = 0;
};
struct OpenToolFromList {
  std::string tool;
  ShellWindowId window = 0;
};
// No group closes the list.
struct ToggleGroupList {
  std::optional<std::string> group;
  ShellWindowId window = 0;
};
struct OpenDeskMenu {
  ShellWindowId window = 0;
};
struct PaneClicked {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
struct PaneDragged {
  ShellWindowId window = 0;
  ShellDrag drag;
};
struct SplitResized {
  ShellWindowId window = 0;
  uint64_t split = 0;
  float ratio = 0.5f;
};
struct PickerQuery {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
  std::string text;
};
struct ChooseTool {
  std::string tool;
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
struct ChooseMemberTool {
  std::string member_tool;
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
// A tool view's own message, wrapped with its pane.
struct Pane {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
  PaneMsg message;
};
// The Stable chain strip: "underlyings" (the typed text), "expiry", "strikes"
// (a chip's value), "every" (seconds in decimal) or "fetch".
struct StableStrip {
  std::string verb;
  std::string argument;
};
// The underlying chooser.
struct OpenChooser {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
struct ChooserQuery {
  std::string text;
};
// One line of the chooser as it was listed: kind 0 typed, 1 index or ETF,
// 5 futures and other markets, 2 recent, 3 most active (figure: 300 s
// premium), 4 on the tape.
struct ChooserLine {
  std::string symbol;
  uint8_t kind = 0;
  std::optional<int64_t> figure;
  friend bool operator==(const ChooserLine&, const ChooserLine&) = default;
};
// No line: take the highlighted one.
struct ChooseUnderlying {
  std::optional<ChooserLine> line;
};
struct SetPaneLink {
  uint8_t link = 0;
};
struct CloseChooser {};
// The account and desks menu.
struct DeskNameEdited {
  std::string text;
};
struct SaveDesk {};
struct DeleteDesk {};
struct OpenSavedDesk {
  std::string name;
};
struct SignOut {};
struct CloseMenu {};
// Opens, closes or applies the look.
struct Look {
  LookChange change;
};
// The replay picker: a picker verb and its argument ("open", "close",
// "select" i, "minute" m, "speed" s, "start", "pause" 0/1, "step" n, "type" m,
// "take", "stop"). An empty verb is a press the card keeps for itself.
// "open" shows the card in `window`.
struct Replay {
  std::string verb;
  std::string argument;
  ShellWindowId window = 0;
};
// The desk chrome: the market strip's editor (no text closes it), the top
// bar's buttons and the pane title bar's buttons and symbol editor.
struct StripEdit {
  std::optional<std::string> text;
};
struct StripCommit {};
struct OpenAlerts {
  ShellWindowId window = 0;
};
struct SwitchDesk {
  std::string name;
};
struct SaveDeskAsNewTab {};
struct OpenPalette {
  ShellWindowId window = 0;
};
// `axis` 1 side by side, 0 one above the other.
struct SplitPane {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
  uint8_t axis = 1;
};
struct ClosePane {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
struct MaximizePane {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
struct RestorePane {
  ShellWindowId window = 0;
};
struct PopOutPane {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
struct SymbolEditInput {
  std::string text;
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
struct SymbolEditSubmit {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
// The command palette: typed text, a chosen row (none: the highlighted one)
// and closing it. The row is the palette's own record, carried as its kind
// (0 replay, 1 tool, 2 ticker) and value.
struct PaletteInput {
  std::string text;
};
struct PaletteChoose {
  std::optional<std::pair<uint8_t, std::string>> row;
  ShellWindowId window = 0;
};
struct ClosePalette {};
struct ToggleOwnChain {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
// A right press on a pane's underlying button opens the pane's symbol editor.
struct OpenSymbolEditor {
  ShellWindowId window = 0;
  ShellPaneId pane = 0;
};
// Up (-1) or down (+1) through the palette's rows or the chooser's lines.
struct ArrowKey {
  int step = 0;
};
// The banners' buttons: an alert shown in a window, quieted or dismissed,
// and an agent's note dismissed.
struct ShowAlert {
  ShellWindowId window = 0;
  uint64_t banner = 0;
};
struct QuietAlert {
  uint64_t banner = 0;
};
struct DismissAlert {
  uint64_t banner = 0;
};
struct DismissAgentNote {
  uint64_t note = 0;
};
}  // namespace shell_msg

using ShellMsg =
    std::variant<shell_msg::SignIn, shell_msg::EmailEdited, shell_msg::PasswordEdited,
                 shell_msg::AcceptNotice, shell_msg::DeclineNotice, shell_msg::SwitchLanguage,
                 shell_msg::NewWindow, shell_msg::OpenTool, shell_msg::OpenToolFromList,
                 shell_msg::ToggleGroupList, shell_msg::OpenDeskMenu, shell_msg::PaneClicked,
                 shell_msg::PaneDragged, shell_msg::SplitResized, shell_msg::PickerQuery,
                 shell_msg::ChooseTool, shell_msg::ChooseMemberTool, shell_msg::Pane,
                 shell_msg::StableStrip, shell_msg::OpenChooser, shell_msg::ChooserQuery, shell_msg::ChooseUnderlying,
                 shell_msg::SetPaneLink, shell_msg::CloseChooser, shell_msg::DeskNameEdited,
                 shell_msg::SaveDesk, shell_msg::DeleteDesk, shell_msg::OpenSavedDesk,
                 shell_msg::SignOut, shell_msg::CloseMenu, shell_msg::Look, shell_msg::Replay,
                 shell_msg::StripEdit, shell_msg::StripCommit, shell_msg::OpenAlerts,
                 shell_msg::SwitchDesk, shell_msg::SaveDeskAsNewTab, shell_msg::OpenPalette,
                 shell_msg::SplitPane, shell_msg::ClosePane, shell_msg::MaximizePane,
                 shell_msg::RestorePane, shell_msg::PopOutPane, shell_msg::SymbolEditInput,
                 shell_msg::SymbolEditSubmit, shell_msg::ToggleOwnChain, shell_msg::PaletteInput,
                 shell_msg::PaletteChoose, shell_msg::ClosePalette, shell_msg::OpenSymbolEditor,
                 shell_msg::ArrowKey, shell_msg::ShowAlert, shell_msg::QuietAlert, shell_msg::DismissAlert,
                 shell_msg::DismissAgentNote>;

}  // namespace kova
