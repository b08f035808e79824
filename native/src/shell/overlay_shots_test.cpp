// Draws the desk with its Stable chain strip and each overlay in a real
// window (Xvfb under the test script, SDL's off-screen driver without a
// display), in English and Arabic, saves each as
// screenshots/desk-<view>-<lang>.png of the build folder (or
// $KOVA_SCREENSHOTS_DIR) and checks a few pixels of each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "native/src/shell/shell_test_support.h"
#include "toolkit/window/runner.h"

namespace kova {
namespace {

struct OverlayShotApp final : ui::Application<ShellMsg> {
  ShellState state;
  ui::Element<ShellMsg> view(ui::WindowId) override { return app_view(state, 1); }
  void update(std::vector<ShellMsg>&) override {}
};

ShellState overlay_shot_state(bool ar) {
  ShellState s = shell_testing::desk_state(ar);
  s.windows[1].panes[2].tool = tool_by_id("flow-matrix");
  s.windows[1].panes[2].chain_tool = true;
  s.stable.underlyings = "SPX, QQQ";
  s.stable.last = StableFetchResult{1736996400000, 12345, 9876, false, {{"SPX", 10000}, {"QQQ", 2345}}};
  s.member_email = "member@example.com";
  s.desk_name = ar ? "مكتبي" : "Morning";
  s.saved_desks = {"Morning", "Flow", "Vol", "Macro", "Close", "مكتبي"};
  return s;
}

// The skin may stand another colour in for a baseline one.
TEST(ShellWindow, DeskStripAndOverlaysInBothLanguages) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto system = ui::WindowSystem::create();
  ASSERT_TRUE(system) << system.error().text;
  ui::theme_for_look(ui::Look{});
  OverlayShotApp app;
  ui::Runner<ShellMsg> runner(**system, app, ui::Backend::Software);
  auto w = runner.open(ui::WindowSettings{"Kova Terminal", {1360, 860}, {}, {0, 0}, false, false});
  ASSERT_TRUE(w) << w.error().text;
  const std::filesystem::path dir = shell_testing::screenshots_dir();
  std::filesystem::create_directories(dir);

  for (const bool ar : {false, true}) {
    const std::string lang = ar ? "ar" : "en";
    struct Shot {
      std::string name;
      std::function<void(ShellState&)> set;
      ui::Point probe;  // a pixel of the view's own fill
      ui::Color fill;
    };
    const float menu_x = ar ? 12 + 140 : 1360 - 12 - 140;
    const Shot shots[] = {
        {"strip", [](ShellState&) {}, {ar ? 1300.0f : 60.0f, 44 + 30}, shell_colors::kCard},
        {"chooser", [](ShellState& s) {
           ShellChooser c;
           c.window = 1;
           c.pane = 1;
           c.lines = {{"SPX", 1, std::nullopt}, {"NDX", 1, std::nullopt}, {"ES", 5, std::nullopt},
                      {"NVDA", 3, 12'500'000}, {"AAPL", 2, std::nullopt}};
           s.chooser = c;
         },
         {0, 0}, shell_colors::kCard},
        {"menu", [](ShellState& s) { s.menu_window = 1; }, {menu_x, 48 + 3}, shell_colors::kCard},
        {"appearance", [](ShellState& s) { s.appearance_window = 1; }, {680, 10}, {}},
        {"banners", [ar](ShellState& s) {
           ShellAlertBanner b;
           b.id = 4;
           b.at_ms = 1'767'263'400'000;
           b.author = ShellAlertBanner::Author::builtin;
           b.source = "kova-print-1m";
           b.label = "Single print of $1M or more";
           b.line = "SPX 6000C 2026-01-02";
           s.banners = {b};
           s.agent_notes = {{9, ar ? "راقب الانحراف" : "Watch the skew",
                             ar ? "الطلب على عقود البيع SPX يرتفع قبل الإغلاق." : "SPX puts are bid into the close."}};
         },
         {1360 - 16 - 10, 860 - 36 - 10}, shell_colors::kHover},
    };
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name + " " + lang);
      app.state = overlay_shot_state(ar);
      shot.set(app.state);
      runner.refresh(*w);
      auto shown = std::optional<ui::PixelBuffer>(runner.capture(*w));
      ASSERT_TRUE(ui::write_png(dir / ("desk-" + shot.name + "-" + lang + ".png"), *shown));
      if (shot.name == "chooser") {
        // The card's fill just inside its top-left corner.
        const ui::Point at = chooser_card_origin(app.state, 1, 1);
        EXPECT_TRUE(shell_testing::near_colour(shown->rgba_at(int(at.x + 6), int(at.y + 6)), shell_colors::kCard, 3));
      } else if (shot.name == "appearance") {
        // The backdrop darkens the top bar: (19, 23, 34) at 0.7 over (19, 23, 34) stays that colour,
        // while the card's fill shows at the centre.
        EXPECT_TRUE(shell_testing::near_colour(shown->rgba_at(int(shot.probe.x), int(shot.probe.y)), shell_colors::kBackdrop, 3));
      } else {
        EXPECT_TRUE(shell_testing::near_colour(shown->rgba_at(int(shot.probe.x), int(shot.probe.y)), shot.fill, 3))
            << int(shown->rgba_at(int(shot.probe.x), int(shot.probe.y))[0]) << ","
        << int(shown->rgba_at(int(shot.probe.x), int(shot.probe.y))[1]);
      }
    }
  }
}

}  // namespace
}  // namespace kova
