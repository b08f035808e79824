#include <gtest/gtest.h>

#include "native/src/desk/desk_windows.h"
#include "native/src/main/shell_bridge.h"
#include "native/src/shell/desk_overlays.h"
#include "native/src/update/app_update.h"
#include "toolkit/theme/theme.h"

namespace kova {
namespace {

void send_shell(App& app, ShellViewState& view, ShellMsg m) {
  for (Message out : messages_of(std::move(m), view)) app_update(app, std::move(out));
}

// Through the real handler: the title bar's symbol opens the chooser, its
// lines are listed from the application, a pick sets the pane's symbol and
// closes it; the menu and the strip follow the application's state.
TEST(ShellBridgeOverlays, ChooserMenuAndStripFollowTheApplication) {
  ui::theme_for_look(ui::Look{});
  App app;
  app.access_token = "t";
  app.notice_accepted = true;
  app.member_email = "member@example.com";
  WinSpec spec;
  spec.tree = split_tree(true, 0.5f, pane_tree({"gamma-levels", "SPX", {}, 0}),
                         pane_tree({"flow-matrix", "SPX", {}, 0}));
  open_desk_window(app, spec);
  const WindowId win = app.windows.begin()->first;
  ShellViewState view;

  send_shell(app, view, shell_msg::OpenChooser{win, 1});
  ShellState s = shell_state_of(app, view);
  ASSERT_TRUE(s.chooser);
  EXPECT_EQ(s.chooser->pane, 1u);
  EXPECT_FALSE(s.chooser->lines.empty()) << "the fixed index and futures lists";
  EXPECT_EQ(choose_window_overlay(window_overlay_flags(s, win)), WindowOverlay::chooser);
  EXPECT_TRUE(s.windows.at(win).panes.at(2).chain_tool);
  EXPECT_FALSE(s.windows.at(win).panes.at(1).chain_tool);

  send_shell(app, view, shell_msg::ChooserQuery{"ndx"});
  s = shell_state_of(app, view);
  ASSERT_FALSE(s.chooser->lines.empty());
  EXPECT_EQ(s.chooser->lines.front().symbol, "NDX");
  EXPECT_EQ(s.chooser->lines.front().kind, 0);
  send_shell(app, view, shell_msg::ChooseUnderlying{s.chooser->lines.front()});
  EXPECT_FALSE(app.chooser);
  EXPECT_EQ(app.windows.at(win).panes.at(1).symbol, "NDX");

  send_shell(app, view, shell_msg::OpenDeskMenu{win});
  s = shell_state_of(app, view);
  EXPECT_EQ(s.menu_window, win);
  EXPECT_EQ(s.member_email, "member@example.com");
  send_shell(app, view, shell_msg::DeskNameEdited{"Morning"});
  EXPECT_EQ(shell_state_of(app, view).desk_name, "Morning");
  send_shell(app, view, shell_msg::CloseMenu{});
  EXPECT_FALSE(shell_state_of(app, view).menu_window);

  send_shell(app, view, shell_msg::StableStrip{"expiry", "weekly"});
  send_shell(app, view, shell_msg::StableStrip{"underlyings", "spx; ndx!"});
  s = shell_state_of(app, view);
  EXPECT_EQ(s.stable.expiry, "weekly");
  EXPECT_EQ(s.stable.underlyings, "SPX NDX");
}

}  // namespace
}  // namespace kova
