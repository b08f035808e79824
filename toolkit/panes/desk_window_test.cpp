#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "toolkit/input/text_input.h"
#include "toolkit/panes/pane_grid.h"
#include "toolkit/panes/pane_grid_state.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/text.h"
#include "toolkit/window/runner.h"

namespace kova::ui {
namespace {

struct Typed {
  std::string text;
};
using DeskMsg = std::variant<Typed, PaneId, DragEvent, ResizeEvent>;

// Two panes side by side: a text field on the left, a note on the right.
struct DeskApp final : Application<DeskMsg> {
  PaneGridState<std::string> panes{"field"};
  std::string typed;

  DeskApp() { panes.split(SplitAxis::Vertical, PaneId{1}, "note"); }

  Element<DeskMsg> view(WindowId) override {
    std::vector<std::pair<PaneId, PaneContent<DeskMsg>>> contents;
    for (const auto& [id, kind] : panes.panes()) {
      Element<DeskMsg> body = kind == "field"
                                  ? Element<DeskMsg>(TextInput<DeskMsg>("Type here", typed)
                                                         .id("field")
                                                         .size(16)
                                                         .on_change([](std::string t) { return DeskMsg(Typed{t}); }))
                                  : Element<DeskMsg>(Text<DeskMsg>("Note").size(16));
      TitleBar<DeskMsg> bar{Element<DeskMsg>(Text<DeskMsg>(kind).size(13))};
      bar.padding(Padding(6)).style([](const Theme&) {
        ContainerStyle s;
        s.background = Background{Color::hex(0x2A2E39)};
        return s;
      });
      PaneContent<DeskMsg> content{Element<DeskMsg>(Container<DeskMsg>(std::move(body)).padding(Padding(10)))};
      content.title_bar(std::move(bar)).style([](const Theme&) {
        ContainerStyle s;
        s.background = Background{Color::hex(0x1E222D)};
        return s;
      });
      contents.emplace_back(id, std::move(content));
    }
    return PaneGrid<DeskMsg>(std::move(contents), panes.tree())
        .spacing(4)
        .on_drag([](DragEvent d) { return DeskMsg(d); })
        .on_resize(6, [](ResizeEvent e) { return DeskMsg(e); });
  }
  void update(std::vector<DeskMsg>& messages) override {
    for (auto& m : messages) {
      if (auto* t = std::get_if<Typed>(&m)) typed = t->text;
      if (auto* r = std::get_if<ResizeEvent>(&m)) panes.resize(r->split, r->ratio);
      if (auto* d = std::get_if<DragEvent>(&m); d && d->kind == DragEvent::Kind::Dropped) panes.drop(d->pane, d->target);
    }
  }
};

std::filesystem::path desk_reference_path() {
  namespace fs = std::filesystem;
  for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "toolkit" / "panes" / "testdata")) return dir / "toolkit" / "panes" / "testdata" / "desk.png";
    if (dir == dir.parent_path()) break;
  }
  return "toolkit/panes/testdata/desk.png";
}

void push_key(uint32_t window, SDL_Keycode sym, SDL_Scancode sc, const char* text) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.windowID = window;
  down.key.keysym.sym = sym;
  down.key.keysym.scancode = sc;
  SDL_PushEvent(&down);
  if (text) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = window;
    std::strncpy(t.text.text, text, sizeof t.text.text - 1);
    SDL_PushEvent(&t);
  }
  SDL_Event up{};
  up.type = SDL_KEYUP;
  up.key.windowID = window;
  up.key.keysym.sym = sym;
  up.key.keysym.scancode = sc;
  SDL_PushEvent(&up);
}

// Under a display (Xvfb) the window is a real X11 window; without one SDL's
// offscreen driver stands in.
TEST(DeskWindow, TypingIntoAFieldAndDraggingTheSplit) {
  const char* old_driver = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = old_driver ? old_driver : "";
  if (!old_driver) setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") ? "x11" : "offscreen", 1);
  const Instant fixed = Instant{} + std::chrono::hours(2);
  set_ui_clock([fixed] { return fixed; });
  theme_for_look(Look{});
  {
    auto system = WindowSystem::create();
    ASSERT_TRUE(system) << system.error().text;
    (void)(*system)->poll_events();
    DeskApp app;
    Runner<DeskMsg> runner(**system, app, Backend::Software);  // the reference image is a software frame
    runner.set_clock([fixed] { return fixed; });
    auto id = runner.open(WindowSettings{"desk", {480, 240}, {}, {40, 40}, true, false});
    ASSERT_TRUE(id) << id.error().text;
    const WindowId w = *id;
    runner.run_once(Instant{});

    // Click into the field (left pane), then type through the platform's key and text events.
    (*system)->inject({w, event::CursorMoved{{60, 50}}});
    (*system)->inject({w, event::ButtonPressed{MouseButton::Left}});
    (*system)->inject({w, event::ButtonReleased{MouseButton::Left}});
    runner.run_once(Instant{});
    push_key(w, SDLK_k, SDL_SCANCODE_K, "K");
    push_key(w, SDLK_o, SDL_SCANCODE_O, "o");
    push_key(w, SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
    push_key(w, SDLK_UNKNOWN, SDL_SCANCODE_B, "\u0644\u0627");  // the lam-alef key of an Arabic layout
    runner.run_once(Instant{});
    EXPECT_EQ(app.typed, "Ko \u0644\u0627");

    // Drag the split line from the middle to 60 % of the width.
    (*system)->inject({w, event::CursorMoved{{240, 150}}});
    (*system)->inject({w, event::ButtonPressed{MouseButton::Left}});
    (*system)->inject({w, event::CursorMoved{{288, 150}}});
    (*system)->inject({w, event::ButtonReleased{MouseButton::Left}});
    (*system)->inject({w, event::CursorMoved{{400, 220}}});
    runner.run_once(Instant{});
    const auto regions = pane_regions(*app.panes.tree(), 4, {480, 240});
    EXPECT_EQ(regions.at(PaneId{1}).width, 286);

    auto shown = (*system)->capture(w);
    ASSERT_TRUE(shown);
    const auto path = desk_reference_path();
    if (const char* u = std::getenv("KOVA_UPDATE_REFERENCE_IMAGES"); u && std::string(u) == "1") {
      ASSERT_TRUE(write_png(path, *shown));
    } else {
      auto reference = read_png(path);
      ASSERT_TRUE(reference) << reference.error().text;
      const size_t differing = count_differing_pixels(*shown, *reference, 8);
      if (differing > 60) (void)write_png(std::filesystem::temp_directory_path() / "desk-actual.png", *shown);
      EXPECT_LE(differing, 60u);
    }
  }
  set_ui_clock(nullptr);
  if (!old_driver) unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace kova::ui
