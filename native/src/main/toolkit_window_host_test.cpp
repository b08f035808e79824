#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "native/src/client/session_messages.h"
#include "native/src/main/app_loop.h"
#include "native/src/main/boot.h"
#include "native/src/main/window_host.h"
#include "platform/test_home.h"

namespace kova {
namespace {

// The one open terminal window (windows of earlier tests are closed).
SDL_Window* terminal_window() {
  for (Uint32 id = 1; id < 1000; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && std::string(SDL_GetWindowTitle(w)).starts_with("Kova Terminal")) return w;
  }
  return nullptr;
}

void click_at(SDL_Window* w, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(w);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
    SDL_Event b{};
    b.type = type;
    b.button.windowID = SDL_GetWindowID(w);
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.x = x;
    b.button.y = y;
    SDL_PushEvent(&b);
  }
}

// The terminal's own windows end to end: the boot's window opens on the
// sign-in screen, a press on its button reaches the handler as the sign-in
// message, and the system's quit request ends the loop with the member's
// layout saved.
TEST(ToolkitWindowHost, SignInScreenMessagesAndQuit) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  setenv("KOVA_TERMINAL_RENDERER", "software", 1);
  test_support::TestHome home;
  char tmpl[] = "/tmp/kova-host-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  auto host = make_system_window_host();
  ASSERT_TRUE(host->start());
  {
    BootResult boot = app_boot(BootOptions{dir, false});
    AppLoop loop(std::move(boot.app), *host, nullptr);
    loop.run_task(std::move(boot.first_task));
    loop.pass(0);
    SDL_Window* w = terminal_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(w)), "Kova Terminal 0.12.6 \u2014 Sign in");

    // The form's button, with nothing typed.
    click_at(w, 1100, 520);
    for (int i = 0; i < 3; ++i) loop.pass(0);
    EXPECT_EQ(loop.app().signin_status, kFormIncompleteEn);

    // A member's desk is what the quit saves.
    loop.app_mut().access_token = "a.b.c";
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    bool running = true;
    for (int i = 0; i < 3 && running; ++i) running = loop.pass(0);
    EXPECT_FALSE(running);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "layout.json"));
  unsetenv("KOVA_TERMINAL_RENDERER");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kova
