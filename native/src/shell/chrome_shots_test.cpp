// Draws the desk with its full chrome (top bar with a live market strip, the
// feed chip, alerts and desk tabs; pane title bars with chips and badges) in
// a real window, in English and Arabic under the three skins, saves each as
// screenshots/chrome-<skin>-<lang>.png of the build folder (or
// $KOVA_SCREENSHOTS_DIR) and checks a few pixels after skin substitution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "native/src/shell/shell_test_support.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/window/runner.h"

namespace kova {
namespace {

struct ChromeShotApp final : ui::Application<ShellMsg> {
  ShellState state;
  ui::Element<ShellMsg> view(ui::WindowId) override { return app_view(state, 1); }
  void update(std::vector<ShellMsg>&) override {}
};

// 10:00 New York on a trading day; the stream open and fresh.
ShellState chrome_shot_state(bool ar) {
  ShellState s = shell_testing::desk_state(ar);
  s.windows[1].panes[2].tool = tool_by_id("flow-matrix");
  s.windows[1].panes[2].chain_tool = true;
  s.windows[1].panes[1].link = 2;
  s.member_email = "member@example.com";
  s.desk_name = ar ? "مكتبي" : "Morning";
  s.saved_desks = {"Morning", "Flow", "مكتبي"};
  ChromeFacts& f = s.chrome;
  f.system_ms = f.now_ms = 1797433200000;
  f.mono_ms = 9'000'000;
  f.stream.state = 2;
  f.stream.last_frame_mono = f.mono_ms - 300;
  f.stream.last_pane_update_mono = f.mono_ms - 100;
  f.stream.feed_flag = 1;
  f.stream.print_age_ms = 0;
  f.tape_newest_ms = f.now_ms - 700;
  f.unseen_alerts = 7;
  f.strip = {"SPX", "NDX", "ES", "BTC"};
  f.quote = [now = f.now_ms](std::string_view symbol) -> std::optional<SymbolQuote> {
    if (symbol == "BTC") return std::nullopt;
    SymbolQuote q;
    q.price = symbol == "SPX" ? 6012.25 : symbol == "NDX" ? 21450.5 : 6030.75;
    q.change = symbol == "NDX" ? -80.0 : 12.5;
    q.change_pct = symbol == "NDX" ? -0.37 : 0.21;
    q.source = symbol == "ES" ? "futures" : "options feed";
    q.state = symbol == "ES" ? 1 : 0;
    q.update_ms = 6000;
    q.time = now - (symbol == "ES" ? 4000 : 800);
    return q;
  };
  return s;
}

TEST(ChromeWindow, TopBarAndPaneChromeInBothLanguagesAndSkins) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto system = ui::WindowSystem::create();
  ASSERT_TRUE(system) << system.error().text;
  ui::theme_for_look(ui::Look{});
  ChromeShotApp app;
  ui::Runner<ShellMsg> runner(**system, app, ui::Backend::Software);
  auto w = runner.open(ui::WindowSettings{"Kova Terminal", {1360, 860}, {}, {0, 0}, false, false});
  ASSERT_TRUE(w) << w.error().text;
  const std::filesystem::path dir = shell_testing::screenshots_dir();
  std::filesystem::create_directories(dir);
  const std::pair<uint8_t, const char*> skins[] = {{0, "obsidian"}, {1, "aurora"}, {2, "instrument"}};
  for (const auto& [skin, name] : skins) {
    for (const bool ar : {false, true}) {
      const std::string tag = std::string(name) + "-" + (ar ? "ar" : "en");
      SCOPED_TRACE(tag);
      ui::Look look;
      look.skin = skin;
      ui::theme_for_look(look);
      app.state = chrome_shot_state(ar);
      runner.refresh(*w);
      const ui::PixelBuffer shot = runner.capture(*w);
      ASSERT_TRUE(ui::write_png(dir / ("chrome-" + tag + ".png"), shot));
      // The bar's own fill above its items, and the rule under it.
      EXPECT_TRUE(shell_testing::near_colour(shot.rgba_at(680, 2), shell_colors::kCard, 3));
      EXPECT_TRUE(shell_testing::near_colour(shot.rgba_at(680, 43), shell_colors::kRule, 3));
    }
  }
  ui::theme_for_look(ui::Look{});
}

}  // namespace
}  // namespace kova
