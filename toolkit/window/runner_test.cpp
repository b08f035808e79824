#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "toolkit/soft/png_file.h"
#include "toolkit/soft/test_scene.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/text.h"
#include "toolkit/window/runner.h"

namespace kova::ui {
namespace {

using testing::Probe;

struct Msg {
  std::string what;
};

// Records the key presses and redraw events that reach it.
struct KeyLog final : Widget<Msg> {
  std::vector<event::KeyPressed>* seen;
  std::vector<Instant>* redraws;
  KeyLog(std::vector<event::KeyPressed>* s, std::vector<Instant>* r) : seen(s), redraws(r) {}
  Lengths size() const override { return {Length::fixed(10), Length::fixed(10)}; }
  LayoutBox layout(StateTree&, Renderer&, const Limits& l) override {
    return LayoutBox(l.resolve(size().width, size().height, {}));
  }
  void draw(const StateTree&, Renderer&, const Theme&, const InheritedStyle&, const LayoutBox&,
            const Cursor&, const Rectangle&) const override {}
  EventStatus on_event(StateTree&, const Event& e, const LayoutBox&, const Cursor&, Renderer&,
                       Clipboard&, WidgetShell<Msg>&, const Rectangle&) override {
    if (auto* k = std::get_if<event::KeyPressed>(&e)) seen->push_back(*k);
    if (auto* r = std::get_if<event::WindowRedrawRequested>(&e)) redraws->push_back(r->at);
    return EventStatus::Ignored;
  }
};

struct CounterApp final : Application<Msg> {
  int clicks = 0;
  int ticks = 0;
  std::vector<std::string> log;
  std::vector<event::KeyPressed> keys;
  std::vector<Instant> redraws;
  bool allow_close = true;

  Element<Msg> view(WindowId) override {
    return Element<Msg>(Column<Msg>()
                            .push(Probe<Msg>(Length::fixed(80), Length::fixed(30))
                                      .publish(Msg{"click"})
                                      .capture(true)
                                      .interaction(Interaction::Pointer)
                                      .fill(Color::hex(0x42A5F5))
                                      .id("button"))
                            .push(Text<Msg>("clicks " + std::to_string(clicks)))
                            .push(KeyLog(&keys, &redraws))
                            .padding(Padding(10)));
  }
  void update(std::vector<Msg>& messages) override {
    for (auto& m : messages) {
      log.push_back(m.what);
      if (m.what == "click") ++clicks;
      if (m.what == "tick") ++ticks;
    }
  }
  bool close_requested(WindowId) override { return allow_close; }
};

// One window system for the suite: the platform layer is started once per process.
// The suite shares its process with other window tests: the variables it sets
// are put back as they were.
struct RunnerTest : ::testing::Test {
  static constexpr const char* kSetVariables[] = {"SDL_VIDEODRIVER", "KOVA_TERMINAL_RENDERER"};
  static void SetUpTestSuite() {
    for (size_t i = 0; i < std::size(kSetVariables); ++i)
      if (const char* v = std::getenv(kSetVariables[i])) saved_variables[i] = v;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("KOVA_TERMINAL_RENDERER", "software", 1);  // these windows show the software frame
    auto s = WindowSystem::create();
    if (s) shared = std::move(*s);
  }
  static void TearDownTestSuite() {
    shared.reset();
    for (size_t i = 0; i < std::size(kSetVariables); ++i) {
      if (saved_variables[i])
        setenv(kSetVariables[i], saved_variables[i]->c_str(), 1);
      else
        unsetenv(kSetVariables[i]);
      saved_variables[i].reset();
    }
  }
  void SetUp() override {
    ASSERT_TRUE(shared) << "the window system did not start";
    system = shared.get();
    (void)system->poll_events();
    runner = std::make_unique<Runner<Msg>>(*system, app);
  }
  void TearDown() override { runner.reset(); }
  WindowId open(Size size = {320, 200}) {
    auto id = runner->open(WindowSettings{"test", size, {}, {100, 100}, true, false});
    EXPECT_TRUE(id) << (id ? "" : id.error().text);
    return id ? *id : 0;
  }
  Point center_of(WindowId w, const std::string& id) {
    FindBounds find(id);
    runner->ui(w).operate(runner->renderer(w), find);
    EXPECT_TRUE(find.found());
    return find.found() ? find.found()->center() : Point{};
  }
  // Drives one turn without waiting.
  void turn() { runner->run_once(Instant{}); }

  static inline std::unique_ptr<WindowSystem> shared;
  static inline std::optional<std::string> saved_variables[std::size(kSetVariables)];
  CounterApp app;
  WindowSystem* system = nullptr;
  std::unique_ptr<Runner<Msg>> runner;
};

TEST_F(RunnerTest, AClickRunsTheHandlerRebuildsAndRedrawsThenIdlesWithoutDrawing) {
  const WindowId w = open();
  turn();
  const auto first = runner->stats(w);
  EXPECT_EQ(first.presents, 1u);
  const Point at = center_of(w, "button");
  system->inject({w, event::CursorMoved{at}});
  system->inject({w, event::ButtonPressed{MouseButton::Left}});
  turn();
  EXPECT_EQ(app.clicks, 1);
  EXPECT_EQ(runner->stats(w).rebuilds, first.rebuilds + 1);
  EXPECT_EQ(runner->stats(w).presents, 2u);  // the label changed

  const auto before = runner->stats(w);
  turn();
  turn();
  EXPECT_EQ(runner->stats(w).draws, before.draws);  // nothing happened: nothing recorded
  EXPECT_EQ(runner->stats(w).presents, before.presents);

  // An event that changes nothing is drawn but not shown.
  system->inject({w, event::WindowFocused{}});
  turn();
  EXPECT_EQ(runner->stats(w).draws, before.draws + 1);
  EXPECT_EQ(runner->stats(w).presents, before.presents);
}

TEST_F(RunnerTest, KeyTextIsMergedIntoTheKeyPress) {
  const WindowId w = open();
  turn();
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.windowID = w;
  down.key.keysym.sym = SDLK_a;
  down.key.keysym.mod = KMOD_LSHIFT;
  SDL_PushEvent(&down);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = w;
  std::strcpy(text.text.text, "A");
  SDL_PushEvent(&text);
  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.windowID = w;
  enter.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&enter);
  turn();
  ASSERT_EQ(app.keys.size(), 2u);
  EXPECT_EQ(app.keys[0].key.character, "a");
  EXPECT_EQ(app.keys[0].text, "A");
  EXPECT_TRUE(app.keys[0].modifiers.shift());
  EXPECT_EQ(app.keys[1].key.named, NamedKey::Enter);
  EXPECT_EQ(app.keys[1].text, "");
}

TEST_F(RunnerTest, AWorkerThreadWakesTheLoop) {
  open();
  turn();
  std::thread worker([&] { runner->post(Msg{"result"}); });
  worker.join();
  runner->run_once();  // would block for ever without the wake-up
  EXPECT_EQ(app.log, std::vector<std::string>{"result"});
}

TEST_F(RunnerTest, TimersFireOnTheirClock) {
  Instant fake = Instant{} + std::chrono::hours(1);
  runner->set_clock([&] { return fake; });
  open();
  runner->add_timer(std::chrono::milliseconds(500), [] { return Msg{"tick"}; });
  turn();
  EXPECT_EQ(app.ticks, 0);
  fake += std::chrono::milliseconds(500);
  turn();
  EXPECT_EQ(app.ticks, 1);
  turn();
  EXPECT_EQ(app.ticks, 1);
}

// A redraw asked for at a time reaches the widgets when that time comes, so
// animations (a blinking caret) advance; before then nothing is delivered.
TEST_F(RunnerTest, AnAskedForRedrawReachesTheWidgetsWhenItsTimeComes) {
  Instant fake = Instant{} + std::chrono::hours(1);
  runner->set_clock([&] { return fake; });
  const WindowId w = open();
  turn();
  app.redraws.clear();
  runner->request_redraw(w, fake + std::chrono::milliseconds(500));
  turn();
  EXPECT_TRUE(app.redraws.empty());
  fake += std::chrono::milliseconds(500);
  turn();
  ASSERT_EQ(app.redraws.size(), 1u);
  EXPECT_EQ(app.redraws[0], fake);
  turn();
  EXPECT_EQ(app.redraws.size(), 1u);
}

TEST_F(RunnerTest, SeveralWindowsAndClosing) {
  const WindowId a = open();
  const WindowId b = open({200, 150});
  turn();
  EXPECT_NE(a, b);
  EXPECT_EQ(runner->window_ids().size(), 2u);
  EXPECT_EQ(runner->ui(b).bounds(), (Size{200, 150}));
  system->inject({b, event::WindowCloseRequested{}});
  turn();
  EXPECT_EQ(runner->window_ids(), std::vector<WindowId>{a});
  app.allow_close = false;
  system->inject({a, event::WindowCloseRequested{}});
  EXPECT_TRUE(runner->run_once(Instant{}));
  app.allow_close = true;
  system->inject({a, event::WindowCloseRequested{}});
  EXPECT_FALSE(runner->run_once(Instant{}));
}

TEST_F(RunnerTest, TheWindowShowsTheSoftwareFrame) {
  const WindowId w = open();
  turn();
  auto shown = system->capture(w);
  ASSERT_TRUE(shown);
  EXPECT_EQ(count_differing_pixels(*shown, runner->surface(w).buffer(), 0), 0u);
  // The button's colour is there as asked (through the default look's substitution).
  const Color accent = substitute_color(Color::hex(0x42A5F5));
  const auto px = shown->rgba_at(15, 15);
  EXPECT_NEAR(px[0], accent.r * 255, 1);
  EXPECT_NEAR(px[2], accent.b * 255, 1);
}

TEST_F(RunnerTest, TheTextSizeSettingScalesTheLogicalViewport) {
  theme_for_look(Look{});
  const WindowId w = open({300, 200});
  turn();
  EXPECT_EQ(runner->ui(w).bounds(), (Size{300, 200}));
  theme_for_look(Look{.text = 125});
  turn();
  EXPECT_EQ(runner->ui(w).bounds(), (Size{240, 160}));
  // Pointer positions follow: the window's (250, 150) is the view's (200, 120).
  system->inject({w, event::CursorMoved{{250, 150}}});
  turn();
  theme_for_look(Look{});
  turn();
  EXPECT_EQ(runner->ui(w).bounds(), (Size{300, 200}));
}

TEST_F(RunnerTest, ClipboardRoundTrip) {
  system->clipboard().write("5,400.25 \u0633\u0639\u0631");
  EXPECT_EQ(system->clipboard().read(), std::optional<std::string>("5,400.25 \u0633\u0639\u0631"));
}

struct SceneApp final : Application<int> {
  Element<int> view(WindowId) override { return testing::scene_view<int>(); }
  void update(std::vector<int>&) override {}
};

TEST_F(RunnerTest, TheReferenceSceneLooksTheSameInAWindow) {
  theme_for_look(Look{});
  SceneApp scene;
  Runner<int> r(*system, scene);
  auto id = r.open(WindowSettings{"scene", testing::kSceneSize, {}, {100, 100}, false, false});
  ASSERT_TRUE(id);
  r.run_once(Instant{});
  auto shown = system->capture(*id);
  ASSERT_TRUE(shown);
  auto reference = read_png(testing::scene_reference_path());
  ASSERT_TRUE(reference) << reference.error().text;
  EXPECT_LE(count_differing_pixels(*shown, *reference, 8), 40u);
}

}  // namespace
}  // namespace kova::ui
