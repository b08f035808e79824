#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/base/base64.h"
#include "native/src/client/endpoints.h"
#include "native/src/client/http.h"
#include "native/src/session/session_messages.h"
#include "native/src/main/app_loop.h"
#include "native/src/main/boot.h"
#include "native/src/main/window_host.h"
#include "platform/test_home.h"
#include "testing/fakes/platform_fakes.h"
#include "testing/temp_folder.h"
#include "toolkit/theme/theme.h"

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

void type_text(SDL_Window* w, const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(w);
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
  SDL_PushEvent(&e);
}

// The terminal's own windows end to end: the boot's window opens on the
// sign-in screen, a press on its button reaches the handler as the sign-in
// message, and the system's quit request ends the loop with the member's
// layout saved.
// A terminal under test: a private home and settings folder, the system's
// window host with software drawing, and the loop over the boot's state.
class ToolkitWindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    setenv("KOVA_TERMINAL_RENDERER", "software", 1);
    host_ = make_system_window_host();
    ASSERT_TRUE(host_->start());
  }
  void TearDown() override {
    unsetenv("KOVA_TERMINAL_RENDERER");
  }
  // Boots the terminal and runs its first turn; the sign-in window is open.
  std::unique_ptr<AppLoop> boot_terminal() {
    BootResult boot = app_boot(BootOptions{dir_, false});
    auto loop = std::make_unique<AppLoop>(std::move(boot.app), *host_, nullptr);
    loop->run_task(std::move(boot.first_task));
    loop->pass(0);
    return loop;
  }

  test_support::TestHome home_;
  testing::TempFolder folder_{"kova-host"};
  std::filesystem::path dir_ = folder_.path();
  std::unique_ptr<WindowHost> host_;
};

TEST_F(ToolkitWindowHost, SignInScreenMessagesAndQuit) {
  {
    auto owned = boot_terminal();
    AppLoop& loop = *owned;
    SDL_Window* w = terminal_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(w)), "Kova Terminal 0.12.6 \u2014 Sign in");

    // The form's button, with nothing typed.
    click_at(w, 1100, 520);
    for (int i = 0; i < 3; ++i) loop.pass(0);
    EXPECT_EQ(loop.app().signin_status.text, kFormIncompleteEn);

    // A member's desk is what the quit saves.
    loop.app_mut().access_token = "a.b.c";
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    bool running = true;
    for (int i = 0; i < 3 && running; ++i) running = loop.pass(0);
    EXPECT_FALSE(running);
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "layout.json"));
}

// A fingerprint of the window's shown pixels.
uint64_t shown_pixels(SDL_Window* w) {
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (!s) return 0;
  uint64_t h = 1469598103934665603ull;
  const auto* bytes = static_cast<const unsigned char*>(s->pixels);
  for (int i = 0; i < s->pitch * s->h; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

TEST_F(ToolkitWindowHost, CaretBlinksInTheProgramsLoop) {
  auto owned = boot_terminal();
  AppLoop& loop = *owned;
  SDL_Window* w = terminal_window();
  ASSERT_NE(w, nullptr);
  click_at(w, 1100, 377);  // the Email field
  loop.pass(0);
  const uint64_t before = shown_pixels(w);
  type_text(w, "a");
  loop.pass(0);
  EXPECT_NE(shown_pixels(w), before) << "the typed letter shows";
  // The passes wait as the program's own run does.
  std::vector<uint64_t> seen;
  const auto start = std::chrono::steady_clock::now();
  // A caret that blinks shows on, off, on, off within about 2 s; a busy
  // machine may draw late, so it gets up to 8 s before the test gives up.
  while (seen.size() < 4 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(8000)) {
    std::optional<int64_t> wait = loop.next_wait();
    loop.pass(std::min<int64_t>(wait.value_or(250), 250));
    const uint64_t now = shown_pixels(w);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }
  EXPECT_GE(seen.size(), 4u) << "the caret does not blink";
}

// The window's shown colour at one pixel, as 0xRRGGBB.
uint32_t shown_pixel(SDL_Window* w, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xFFFFFFFFu;
  const auto* row = static_cast<const unsigned char*>(s->pixels) + y * s->pitch;
  Uint32 value = 0;
  std::memcpy(&value, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The colour a baseline colour is drawn in under the installed skin, as 0xRRGGBB.
uint32_t drawn(ui::Color baseline) {
  const ui::Color c = ui::substitute_color(baseline);
  auto byte = [](float v) { return uint32_t(v * 255 + 0.5f); };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The legal notice stands on its card: a panel-coloured fill with a 1 px
// border in the rule colour, 22 px of it showing left and right of the
// 420 px column, on the screen's background.
TEST_F(ToolkitWindowHost, LegalNoticeShowsItsCard) {
  auto owned = boot_terminal();
  AppLoop& loop = *owned;
  SDL_Window* w = terminal_window();
  ASSERT_NE(w, nullptr);
  loop.app_mut().access_token = "a.b.c";
  loop.app_mut().notice_accepted = false;
  loop.post(msg::Repaint{});
  for (int i = 0; i < 3; ++i) loop.pass(0);
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  const int left = (width - (420 + 2 * 22)) / 2, y = height / 2;
  const uint32_t background = drawn(ui::Color::rgb8(19, 23, 34)), card = drawn(ui::Color::rgb8(22, 26, 37)),
                  rule = drawn(ui::Color::rgb8(42, 46, 57));
  ASSERT_NE(background, card);
  EXPECT_EQ(shown_pixel(w, left - 3, y), background);
  EXPECT_EQ(shown_pixel(w, left, y), rule) << "the card's border";
  for (int x : {left + 4, left + 12, left + 20}) EXPECT_EQ(shown_pixel(w, x, y), card) << x;
  EXPECT_EQ(shown_pixel(w, width - left - 1, y), rule);
  EXPECT_EQ(shown_pixel(w, width - left + 3, y), background);
}

// A token of the account service's shape that expires far in the future.
std::string far_future_token() {
  const std::string payload = R"({"exp":4102444800,"sub":"42"})";
  return "eyJhbGciOiJIUzI1NiJ9." +
         base64_encode(payload, Base64Alphabet::url, Base64Padding::without) + ".c2ln";
}

// The member's road through real windows and a real TLS exchange with a local
// account service: type the e-mail and password, sign in, accept the legal
// notice, and reach the desk.
TEST_F(ToolkitWindowHost, SignInAgainstTheAccountServiceReachesTheDesk) {
  auto fakes = kova::testing::FakePlatform::start();
  ASSERT_TRUE(fakes) << fakes.error().text;
  const std::string token = far_future_token();
  fakes->account_issues(token, "refresh-1");
  client::ServiceEndpoints ep;
  ep.platform_base_url = fakes->data_api_base();
  ep.crypto_workspace_base_url = fakes->crypto_base();
  ep.trade_portal_base_url = fakes->portal_base();
  ep.account_service_base_url = fakes->account_base();
  ASSERT_TRUE(client::set_service_endpoints(ep));
  client::set_http_ca_file(fakes->ca().ca_file().string());

  {
    auto owned = boot_terminal();
    AppLoop& loop = *owned;
    SDL_Window* w = terminal_window();
    ASSERT_NE(w, nullptr);

    click_at(w, 1100, 377);
    loop.pass(0);
    type_text(w, " Alice@Example.COM ");
    loop.pass(0);
    click_at(w, 1100, 459);
    loop.pass(0);
    type_text(w, "hunter22");
    loop.pass(0);
    click_at(w, 1100, 520);
    for (int i = 0; i < 10 && loop.app().access_token.empty(); ++i) loop.pass(0);
    ASSERT_EQ(loop.app().access_token, token) << loop.app().signin_status.text;
    ASSERT_EQ(fakes->account().request_count(), 1u);
    const auto login = fakes->account().last_request();
    EXPECT_EQ(login.path(), "/wp-json/kova/v1/auth/login");
    EXPECT_NE(login.body.find("alice@example.com"), std::string::npos) << login.body;
    EXPECT_EQ(std::string(SDL_GetWindowTitle(w)).find("Sign in"), std::string::npos);

    // The legal notice comes first; accepting it opens the desk.
    EXPECT_FALSE(loop.app().notice_accepted);
    click_at(w, 680, 543);
    for (int i = 0; i < 5 && !loop.app().notice_accepted; ++i) loop.pass(0);
    EXPECT_TRUE(loop.app().notice_accepted);
    ASSERT_FALSE(loop.app().windows.empty());
    EXPECT_FALSE(loop.app().windows.begin()->second.panes.empty());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    for (int i = 0; i < 3 && loop.pass(0); ++i) {
    }
  }
  client::set_http_ca_file("");
  (void)client::set_service_endpoints(client::ServiceEndpoints{});
}

}  // namespace
}  // namespace kova
