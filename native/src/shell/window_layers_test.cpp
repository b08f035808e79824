#include "native/src/shell/window_layers.h"

#include <gtest/gtest.h>

#include "toolkit/widget/space.h"

namespace kova {
namespace {

TEST(WindowLayers, OverlayPriority) {
  struct Case {
    WindowOverlayFlags flags;
    WindowOverlay shown;
  };
  const Case cases[] = {
      {{}, WindowOverlay::none},
      {{.palette_open = true, .chooser_open = true, .chooser_pane_in_window = true},
       WindowOverlay::palette},
      {{.menu_open = true, .appearance_open = true}, WindowOverlay::menu},
      {{.appearance_open = true, .replay_picker_open = true}, WindowOverlay::appearance},
      {{.replay_picker_open = true, .chooser_open = true}, WindowOverlay::replay_picker},
      {{.chooser_open = true, .chooser_pane_in_window = true}, WindowOverlay::chooser},
      {{.chooser_open = true}, WindowOverlay::none},  // its pane was closed
  };
  for (const Case& c : cases) EXPECT_EQ(choose_window_overlay(c.flags), c.shown);
}

TEST(WindowLayers, StackOnlyWithAnOverlay) {
  struct Msg {};
  ui::Element<Msg> desk = ui::Space<Msg>(ui::Length::fill(), ui::Length::fill());
  const ui::Widget<Msg>* desk_widget = &desk.widget();
  ui::Element<Msg> plain = stack_window_layers<Msg>(std::move(desk), std::nullopt);
  EXPECT_EQ(&plain.widget(), desk_widget) << "no overlay: the desk column itself";
  ui::Element<Msg> layered = stack_window_layers<Msg>(
      std::move(plain), ui::Element<Msg>(ui::Space<Msg>(ui::Length::fixed(10), ui::Length::fixed(10))));
  EXPECT_NE(&layered.widget(), desk_widget);
  EXPECT_EQ(layered->size().width, ui::Length::fill());
}

}  // namespace
}  // namespace kova
