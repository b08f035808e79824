#include <gtest/gtest.h>

#include <cstdlib>

#include "native/src/shell/shell_test_support.h"
#include "toolkit/window/runner.h"

namespace kova {
namespace {

// A stand-in application handler: just enough of sign-in, the notice and
// the group list to walk a window through the three screens.
struct WalkApp final : ui::Application<ShellMsg> {
  ShellState state = shell_testing::desk_state(false);
  FrameRing ring;
  std::vector<std::string> seen;
  WalkApp() {
    state.signed_in = false;
    state.notice_accepted = false;
    state.frame_ring = &ring;
  }
  ui::Element<ShellMsg> view(ui::WindowId) override { return app_view(state, 1); }
  void update(std::vector<ShellMsg>& messages) override {
    for (ShellMsg& m : messages) {
      std::visit(
          [&](auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, shell_msg::EmailEdited>) state.typed_email = x.text;
            if constexpr (std::is_same_v<T, shell_msg::PasswordEdited>)
              state.typed_password = x.text;
            if constexpr (std::is_same_v<T, shell_msg::SignIn>) {
              seen.push_back("sign in " + state.typed_email);
              state.typed_password.clear();
              state.signed_in = true;
            }
            if constexpr (std::is_same_v<T, shell_msg::AcceptNotice>) state.notice_accepted = true;
            if constexpr (std::is_same_v<T, shell_msg::SwitchLanguage>)
              state.lang = state.arabic() ? Lang::en : Lang::ar;
            if constexpr (std::is_same_v<T, shell_msg::ToggleGroupList>)
              state.group_list =
                  x.group ? std::optional(std::pair(x.window, *x.group)) : std::nullopt;
          },
          m);
    }
  }
};

void keep_window_shot(ui::WindowSystem& system, ui::WindowId w, const std::string& name) {
  auto shown = system.capture(w);
  ASSERT_TRUE(shown);
  if (const char* dir = std::getenv("KOVA_SHELL_SHOTS")) {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ui::write_png(std::filesystem::path(dir) / ("window-" + name + ".png"), *shown));
  }
}

// Drives one window through sign-in, the notice and the desk with its group
// list. Under a display (Xvfb) the window is a real one; without, SDL's
// off-screen driver stands in.
TEST(ShellWindow, WalksFromSignInToTheDesk) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto system = ui::WindowSystem::create();
  ASSERT_TRUE(system) << system.error().text;
  ui::theme_for_look(ui::Look{});
  WalkApp app;
  // The screens are what is checked here; the software back-end draws them
  // the same on every machine.
  ui::Runner<ShellMsg> runner(**system, app, ui::Backend::Software);
  auto w = runner.open(ui::WindowSettings{"Kova Terminal", {1360, 860}, {}, {0, 0}, false, false});
  ASSERT_TRUE(w) << w.error().text;
  auto turn = [&] { runner.run_once(ui::Instant{}); };
  auto centre = [&](const std::string& id) {
    ui::FindBounds find(id);
    runner.ui(*w).operate(runner.renderer(*w), find);
    EXPECT_TRUE(find.found()) << id;
    return find.found().value_or(ui::Rectangle{}).center();
  };
  auto click = [&](ui::Point p) {
    (*system)->inject({*w, ui::event::CursorMoved{p}});
    (*system)->inject({*w, ui::event::ButtonPressed{ui::MouseButton::Left}});
    (*system)->inject({*w, ui::event::ButtonReleased{ui::MouseButton::Left}});
    turn();
  };
  auto type = [&](const std::string& text) {
    (*system)->inject(
        {*w, ui::event::KeyPressed{ui::Key{ui::NamedKey::None, {}}, {}, text, false}});
    turn();
  };
  turn();
  click(centre("signin.email"));
  type("m@kova.io");
  click(centre("signin.password"));
  type("pw");
  keep_window_shot(**system, *w, "signin");
  (*system)->inject({*w, ui::event::KeyPressed{ui::Key{ui::NamedKey::Enter, {}}, {}, {}, false}});
  turn();
  turn();
  ASSERT_EQ(app.seen, std::vector<std::string>{"sign in m@kova.io"});
  EXPECT_TRUE(app.state.typed_password.empty());
  keep_window_shot(**system, *w, "notice");
  // Accept & Continue: the first of the two buttons under the notice boxes.
  click({680, 543});
  ASSERT_TRUE(app.state.notice_accepted);
  click({26, 44 + 8 + 12 * 40 + 18});  // the GEX rail button
  ASSERT_TRUE(app.state.group_list);
  EXPECT_EQ(app.state.group_list->second, "GEX");
  keep_window_shot(**system, *w, "desk-gex");
  EXPECT_GE(app.ring.size(), 1u);
}

}  // namespace
}  // namespace kova
