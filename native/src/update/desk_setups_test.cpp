#include "native/src/desk/desk_setups.h"

#include <gtest/gtest.h>

#include "native/src/update/app_update.h"

namespace kova {
namespace {

DeskWindow window_of_panes(size_t n) {
  DeskWindow w;
  w.layout.root = ui::lone_pane(ui::PaneId{1});
  w.layout.next_pane = 2;
  w.panes[1];
  for (size_t i = 1; i < n; ++i) split_pane(w, 1, Axis::Horizontal);
  return w;
}

TEST(DeskPanes, SplitLimitAndCloseRules) {
  DeskWindow w = window_of_panes(11);
  ASSERT_EQ(w.panes.size(), 11u);
  w.maximized = 1;
  const std::optional<PaneId> added = split_pane(w, 1, Axis::Vertical);
  ASSERT_TRUE(added);
  EXPECT_EQ(w.panes.at(*added).symbol, "SPX");
  EXPECT_FALSE(w.panes.at(*added).tool);
  EXPECT_FALSE(w.maximized);
  EXPECT_FALSE(split_pane(w, 1, Axis::Vertical)) << "a 13th pane";
  EXPECT_EQ(w.panes.size(), 12u);

  w.maximized = *added;
  EXPECT_TRUE(close_pane(w, *added));
  EXPECT_FALSE(w.maximized);
  EXPECT_EQ(w.panes.size(), 11u);
  EXPECT_FALSE(close_pane(w, *added)) << "already gone";

  DeskWindow one = window_of_panes(1);
  EXPECT_FALSE(close_pane(one, 1));
  DeskWindow two = window_of_panes(2);
  ASSERT_TRUE(close_pane(two, 1));
  EXPECT_TRUE(two.layout.root->is_pane(ui::PaneId{2}));
}

TEST(DeskSetups, NamesLimitsAndNumbering) {
  App app;
  app.windows[1] = window_of_panes(2);
  app.setup_name = std::string(33, 'x');
  app_update(app, msg::SetupSave{});
  EXPECT_EQ(app.desk_status, "Type a name for the setup first.");
  app.setup_name = "   ";
  app_update(app, msg::SetupSave{});
  EXPECT_EQ(app.desk_status, "Type a name for the setup first.");
  EXPECT_TRUE(app.saved.setups.empty());

  app.setup_name = "Desk 1";
  app_update(app, msg::SetupSave{});
  app.setup_name = "Desk 3";
  app_update(app, msg::SetupSave{});
  app_update(app, msg::SetupSaveNumbered{});
  EXPECT_EQ(app.setup_name, "Desk 2");
  EXPECT_EQ(app.desk_status, "Setup saved.");

  for (int i = 4; i <= 24; ++i) {
    app.setup_name = "S" + std::to_string(i);
    app_update(app, msg::SetupSave{});
  }
  ASSERT_EQ(app.saved.setups.size(), 24u);
  app.setup_name = "new";
  app_update(app, msg::SetupSave{});
  EXPECT_EQ(app.desk_status, "Type a name for the setup first.");
  app.setup_name = " Desk 3 ";
  app_update(app, msg::SetupSave{});
  EXPECT_EQ(app.desk_status, "Setup saved.");
  EXPECT_EQ(app.setup_name, "Desk 3");

  app_update(app, msg::SetupDelete{});
  EXPECT_EQ(app.saved.setups.size(), 23u);
  EXPECT_TRUE(app.setup_name.empty());

  // Loading replaces the windows: the opens, then the old window's close.
  Task t = app_update(app, msg::SetupLoad{"Desk 1"});
  ASSERT_FALSE(app.windows.empty());
  EXPECT_FALSE(app.windows.contains(1));
  EXPECT_TRUE(std::holds_alternative<task::OpenWindow>(t.items.front()));
  EXPECT_TRUE(std::any_of(t.items.begin(), t.items.end(), [](const task::Item& i) {
    const auto* c = std::get_if<task::CloseWindow>(&i);
    return c && c->id == 1;
  }));
  EXPECT_TRUE(app_update(app, msg::SetupLoad{"missing"}).empty());
}

TEST(DeskWindows, AMinimisedWindowsPositionIsIgnored) {
  App app;
  app.windows[1].x = 40;
  app.windows[1].y = 50;
  app_update(app, msg::WindowMoved{1, -32'000, -32'000});
  EXPECT_EQ(app.windows[1].x, 40.0f);
  app_update(app, msg::WindowMoved{1, -20, 10});
  EXPECT_EQ(app.windows[1].x, -20.0f);
  EXPECT_EQ(app.windows[1].y, 10.0f);
}

}  // namespace
}  // namespace kova
