#pragma once
// The messages the shell screens send. The application maps each onto its
// own message kind (sign in, accept the notice, open tool, pane clicked...).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "native/src/tool/pane_msg.h"

namespace kova {

using ShellWindowId = uint64_t;
using ShellPaneId = uint64_t;

// A pane-grid drag: picked, dropped on a pane, or cancelled.
struct ShellDrag {
  enum class Kind : uint8_t { picked, dropped, cancelled };
  Kind kind = Kind::cancelled;
  ShellPaneId pane = 0;
  std::optional<ShellPaneId> target;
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
}  // namespace shell_msg

using ShellMsg =
    std::variant<shell_msg::SignIn, shell_msg::EmailEdited, shell_msg::PasswordEdited,
                 shell_msg::AcceptNotice, shell_msg::DeclineNotice, shell_msg::SwitchLanguage,
                 shell_msg::NewWindow, shell_msg::OpenTool, shell_msg::OpenToolFromList,
                 shell_msg::ToggleGroupList, shell_msg::OpenDeskMenu, shell_msg::PaneClicked,
                 shell_msg::PaneDragged, shell_msg::SplitResized, shell_msg::PickerQuery,
                 shell_msg::ChooseTool, shell_msg::ChooseMemberTool, shell_msg::Pane>;

}  // namespace kova
