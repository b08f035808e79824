#include <gtest/gtest.h>

#include <cstdlib>

#include "native/src/shell/shell_test_support.h"

namespace kova {
namespace {

// Writes the screens to $KOVA_SHELL_SHOTS when it is set, for looking at them.
void keep_shot(const ui::PixelBuffer& px, const std::string& name) {
  if (const char* dir = std::getenv("KOVA_SHELL_SHOTS")) {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(ui::write_png(std::filesystem::path(dir) / (name + ".png"), px));
  }
}

TEST(ShellScreens, DrawInBothLanguages) {
  for (bool ar : {false, true}) {
    const std::string lang = ar ? "ar" : "en";
    ShellState s = shell_testing::desk_state(ar);
    s.signed_in = false;
    s.typed_email = "member@example.com";
    s.typed_password = "secret";
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "signin-" + lang);
    s.signed_in = true;
    s.notice_accepted = false;
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "notice-" + lang);
    s.notice_accepted = true;
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "desk-" + lang);
    s.group_list = {1, "GEX"};
    s.windows[1].panes[4].tool.reset();
    s.windows[1].panes[4].picker_query = "  GEX ";
    keep_shot(shell_testing::draw_view(app_view(s, 1), {1360, 860}), "desk-list-picker-" + lang);
  }
}

}  // namespace
}  // namespace kova
