// The plain window layer: SDL windows filled with the shell's base colour,
// their events and keys, and SDL message boxes (standard error without a
// display). The widget toolkit's loop takes its place behind WindowHost.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "native/src/app/app.h"
#include "native/src/start/backend_choice.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/start/start_ui.h"
#include "native/src/main/window_host.h"

namespace kova {

namespace sdl_window_host_detail {

bool has_display() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

class SdlStartUi final : public StartUi {
 public:
  void show_error(const std::string& caption, const std::string& text, bool) override {
    if (has_display() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0) {
      return;
    }
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
  }

  bool ask_yes_no(const std::string& caption, const std::string& text, bool arabic) override {
    if (!has_display()) {
      std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
      return false;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, arabic ? "لا" : "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, arabic ? "نعم" : "Yes"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    return pressed == 1;
  }
};

class SdlWindowHost final : public WindowHost {
 public:
  ~SdlWindowHost() override {
    for (auto& [id, w] : windows_) destroy(w);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  Result<void> start() override {
    if (software_drawing_in_force()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Without a desktop session there is no window to open: SDL would
    // otherwise take over the console through the kernel's display driver.
    if (!has_display()) return fail("the application window could not be created");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      return fail("the application window could not be created");
    }
    started_ = true;
    wake_event_ = SDL_RegisterEvents(1);
    update_probe();
    return {};
  }

  Result<void> open_window(WindowId id, const WindowSettings& s, const std::string& title) override {
    const int x = s.position ? static_cast<int>(s.position->first) : SDL_WINDOWPOS_UNDEFINED;
    const int y = s.position ? static_cast<int>(s.position->second) : SDL_WINDOWPOS_UNDEFINED;
    SDL_Window* win = SDL_CreateWindow(title.c_str(), x, y, static_cast<int>(s.width), static_cast<int>(s.height),
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) return fail("the application window could not be created");
    SDL_SetWindowMinimumSize(win, static_cast<int>(s.min_width), static_cast<int>(s.min_height));
    const Uint32 flags = software_drawing_in_force() ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    SDL_Renderer* r = SDL_CreateRenderer(win, -1, flags);
    if (!r) {
      SDL_DestroyWindow(win);
      return fail("the application graphics context could not be created");
    }
    windows_[id] = Win{win, r};
    by_sdl_[SDL_GetWindowID(win)] = id;
    return {};
  }

  void close_window(WindowId id) override {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    by_sdl_.erase(SDL_GetWindowID(it->second.window));
    destroy(it->second);
    windows_.erase(it);
  }

  void set_title(WindowId id, const std::string& title) override {
    if (auto it = windows_.find(id); it != windows_.end()) SDL_SetWindowTitle(it->second.window, title.c_str());
  }

  void draw(WindowId id, const App&) override {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    SDL_SetRenderDrawColor(it->second.renderer, 0x13, 0x17, 0x22, 0xFF);
    SDL_RenderClear(it->second.renderer);
    SDL_RenderPresent(it->second.renderer);
  }

  int bring_to_front() override {
    int n = 0;
    for (auto& [id, w] : windows_) {
      SDL_RestoreWindow(w.window);
      SDL_ShowWindow(w.window);
      SDL_RaiseWindow(w.window);
      ++n;
    }
    return n;
  }

  std::vector<WindowEvent> wait_events(std::optional<int64_t> timeout_ms) override {
    std::vector<WindowEvent> out;
    SDL_Event e;
    const int got = timeout_ms ? SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(*timeout_ms, 1 << 30)))
                               : SDL_WaitEvent(&e);
    if (!got) return out;
    do {
      translate(e, out);
    } while (SDL_PollEvent(&e));
    return out;
  }

  void wake() override {
    if (!started_) return;
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  }

 private:
  struct Win {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
  };

  static void destroy(Win& w) {
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w = {};
  }

  void update_probe() {
    DisplayProbe probe;
    float ddpi = 96, hdpi = 96, vdpi = 96;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0) probe.dpi = hdpi;
    probe.on_monitor = [](int32_t l, int32_t t, int32_t r, int32_t b) {
      const SDL_Rect probe_rect{l, t, std::max(1, r - l), std::max(1, b - t)};
      for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_HasIntersection(&probe_rect, &bounds)) return true;
      }
      return false;
    };
    set_display_probe(std::move(probe));
  }

  void translate(const SDL_Event& e, std::vector<WindowEvent>& out) {
    if (e.type == SDL_QUIT) {
      out.push_back({WindowEvent::Kind::quit});
      return;
    }
    if (e.type == SDL_WINDOWEVENT) {
      auto it = by_sdl_.find(e.window.windowID);
      if (it == by_sdl_.end()) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.push_back({WindowEvent::Kind::closed, it->second}); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.push_back({WindowEvent::Kind::resized, it->second, static_cast<float>(e.window.data1),
                         static_cast<float>(e.window.data2)});
          break;
        case SDL_WINDOWEVENT_MOVED:
          out.push_back({WindowEvent::Kind::moved, it->second, static_cast<float>(e.window.data1),
                         static_cast<float>(e.window.data2)});
          break;
        case SDL_WINDOWEVENT_EXPOSED: out.push_back({WindowEvent::Kind::opened, it->second}); break;
        default: break;
      }
      return;
    }
    if (e.type == SDL_KEYDOWN) {
      auto it = by_sdl_.find(e.key.windowID);
      const WindowId w = it == by_sdl_.end() ? 0 : it->second;
      const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      switch (e.key.keysym.sym) {
        case SDLK_TAB: out.push_back({WindowEvent::Kind::key_tab, w, 0, 0, shift}); break;
        case SDLK_UP: out.push_back({WindowEvent::Kind::key_up, w}); break;
        case SDLK_DOWN: out.push_back({WindowEvent::Kind::key_down, w}); break;
        case SDLK_ESCAPE: out.push_back({WindowEvent::Kind::key_escape, w}); break;
        case SDLK_k:
          if (e.key.keysym.mod & KMOD_CTRL) out.push_back({WindowEvent::Kind::key_palette, w});
          break;
        default: break;
      }
    }
  }

  bool started_ = false;
  Uint32 wake_event_ = 0;
  std::map<WindowId, Win> windows_;
  std::map<Uint32, WindowId> by_sdl_;
};

}  // namespace sdl_window_host_detail

std::unique_ptr<WindowHost> make_plain_window_host() {
  return std::make_unique<sdl_window_host_detail::SdlWindowHost>();
}

StartUi& system_start_ui() {
  static sdl_window_host_detail::SdlStartUi ui;
  return ui;
}

}  // namespace kova
