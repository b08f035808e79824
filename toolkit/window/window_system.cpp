// The window layer over SDL2.

#include "toolkit/window/window_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <string_view>

namespace kova::ui {

namespace window_system_detail {

NamedKey named_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return NamedKey::Enter;
    case SDLK_TAB:
      return NamedKey::Tab;
    case SDLK_SPACE:
      return NamedKey::Space;
    case SDLK_BACKSPACE:
      return NamedKey::Backspace;
    case SDLK_DELETE:
      return NamedKey::Delete;
    case SDLK_ESCAPE:
      return NamedKey::Escape;
    case SDLK_INSERT:
      return NamedKey::Insert;
    case SDLK_LEFT:
      return NamedKey::ArrowLeft;
    case SDLK_RIGHT:
      return NamedKey::ArrowRight;
    case SDLK_UP:
      return NamedKey::ArrowUp;
    case SDLK_DOWN:
      return NamedKey::ArrowDown;
    case SDLK_HOME:
      return NamedKey::Home;
    case SDLK_END:
      return NamedKey::End;
    case SDLK_PAGEUP:
      return NamedKey::PageUp;
    case SDLK_PAGEDOWN:
      return NamedKey::PageDown;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return NamedKey::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return NamedKey::Control;
    case SDLK_LALT:
    case SDLK_RALT:
      return NamedKey::Alt;
    case SDLK_LGUI:
    case SDLK_RGUI:
      return NamedKey::Super;
    case SDLK_CAPSLOCK:
      return NamedKey::CapsLock;
    default:
      break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return NamedKey(int(NamedKey::F1) + (k - SDLK_F1));
  if (k > 0 && k < 0x110000 && !(k & SDLK_SCANCODE_MASK)) return NamedKey::None;
  return NamedKey::Unidentified;
}

std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6)), s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12)), s += char(0x80 | ((cp >> 6) & 0x3F)),
        s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18)), s += char(0x80 | ((cp >> 12) & 0x3F)),
        s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

Key key_of(SDL_Keycode k, SDL_Scancode sc) {
  Key key;
  key.named = named_key(k);
  if (key.named == NamedKey::None) key.character = utf8_of(uint32_t(k));
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) key.physical = std::string(1, char('a' + (sc - SDL_SCANCODE_A)));
  else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) key.physical = std::string(1, char('1' + (sc - SDL_SCANCODE_1)));
  else if (sc == SDL_SCANCODE_0) key.physical = "0";
  return key;
}

Modifiers modifiers_of(uint16_t mod) {
  Modifiers m;
  if (mod & KMOD_SHIFT) m.bits |= Modifiers::kShift;
  if (mod & KMOD_CTRL) m.bits |= Modifiers::kControl;
  if (mod & KMOD_ALT) m.bits |= Modifiers::kAlt;
  if (mod & KMOD_GUI) m.bits |= Modifiers::kLogo;
  return m;
}

MouseButton button_of(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    case SDL_BUTTON_X1:
      return MouseButton::Back;
    case SDL_BUTTON_X2:
      return MouseButton::Forward;
    default:
      return MouseButton::Other;
  }
}

SDL_SystemCursor system_cursor(Interaction i) {
  switch (i) {
    case Interaction::Pointer:
      return SDL_SYSTEM_CURSOR_HAND;
    case Interaction::Grab:
    case Interaction::Grabbing:
    case Interaction::Move:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case Interaction::Text:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case Interaction::Crosshair:
    case Interaction::ZoomIn:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case Interaction::Working:
      return SDL_SYSTEM_CURSOR_WAITARROW;
    case Interaction::ResizingHorizontally:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case Interaction::ResizingVertically:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case Interaction::ResizingDiagonallyUp:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case Interaction::ResizingDiagonallyDown:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    case Interaction::NotAllowed:
      return SDL_SYSTEM_CURSOR_NO;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

class SdlClipboard final : public Clipboard {
 public:
  std::optional<std::string> read() override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* t = SDL_GetClipboardText();
    if (!t) return std::nullopt;
    std::string s(t);
    SDL_free(t);
    return s;
  }
  void write(std::string text) override { SDL_SetClipboardText(text.c_str()); }
};

}  // namespace window_system_detail

struct WindowSystem::Impl {
  std::map<WindowId, SDL_Window*> windows;
  uint32_t wake_event = 0;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors;
  SDL_Cursor* current_cursor = nullptr;
  window_system_detail::SdlClipboard clipboard;
  std::mutex injected_lock;
  std::deque<WindowEvent> injected;
  bool quit_requested = false;

  SDL_Window* find(WindowId id) const {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : it->second;
  }
  void translate(const SDL_Event& e, std::vector<WindowEvent>& out);
};

Backend backend_from_environment() {
  const char* v = std::getenv("KOVA_TERMINAL_RENDERER");
  return v && std::string_view(v) == "software" ? Backend::Software : Backend::Gpu;
}

Result<std::unique_ptr<WindowSystem>> WindowSystem::create() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A window's surface is only ever asked for when drawing is software. Left on,
  // SDL would back that surface with a GL texture: it loads the very driver the
  // software path avoids (about 100 MB and a dozen threads) and re-creates the
  // window as a GL window on its first frame, so it flashes away and back.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(std::string("The window system could not start: ") + SDL_GetError(),
                "تعذّر تشغيل نظام النوافذ: " + std::string(SDL_GetError()), ErrorKind::generic);
  auto impl = std::make_unique<Impl>();
  impl->wake_event = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  return std::unique_ptr<WindowSystem>(new WindowSystem(std::move(impl)));
}

WindowSystem::WindowSystem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowSystem::~WindowSystem() {
  for (auto& [_, w] : impl_->windows) SDL_DestroyWindow(w);
  for (auto& [_, c] : impl_->cursors) SDL_FreeCursor(c);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Result<WindowId> WindowSystem::open_window(const WindowSettings& s) {
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= s.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (s.gpu) flags |= SDL_WINDOW_OPENGL;
  const int x = s.position ? int(s.position->x) : int(SDL_WINDOWPOS_UNDEFINED);
  const int y = s.position ? int(s.position->y) : int(SDL_WINDOWPOS_UNDEFINED);
  SDL_Window* w =
      SDL_CreateWindow(s.title.c_str(), x, y, int(s.size.width), int(s.size.height), flags);
  if (!w)
    return fail(std::string("The window could not be opened: ") + SDL_GetError(),
                "تعذّر فتح النافذة: " + std::string(SDL_GetError()), ErrorKind::generic);
  SDL_SetWindowMinimumSize(w, int(s.min_size.width), int(s.min_size.height));
  const WindowId id = SDL_GetWindowID(w);
  impl_->windows[id] = w;
  return id;
}

void WindowSystem::close_window(WindowId id) {
  if (SDL_Window* w = impl_->find(id)) {
    SDL_DestroyWindow(w);
    impl_->windows.erase(id);
  }
}

std::vector<WindowId> WindowSystem::windows() const {
  std::vector<WindowId> out;
  for (auto& [id, _] : impl_->windows) out.push_back(id);
  return out;
}

Size WindowSystem::window_size(WindowId id) const {
  int w = 0, h = 0;
  if (SDL_Window* win = impl_->find(id)) SDL_GetWindowSize(win, &w, &h);
  return {float(w), float(h)};
}

Size WindowSystem::pixel_size(WindowId id) const {
  int w = 0, h = 0;
  if (SDL_Window* win = impl_->find(id)) SDL_GetWindowSizeInPixels(win, &w, &h);
  return {float(w), float(h)};
}

float WindowSystem::pixel_ratio(WindowId id) const {
  const Size a = window_size(id), b = pixel_size(id);
  return a.width > 0 ? b.width / a.width : 1.0f;
}

std::optional<Point> WindowSystem::window_position(WindowId id) const {
  SDL_Window* w = impl_->find(id);
  if (!w) return std::nullopt;
  int x = 0, y = 0;
  SDL_GetWindowPosition(w, &x, &y);
  return Point{float(x), float(y)};
}

void WindowSystem::set_title(WindowId id, const std::string& title) {
  if (SDL_Window* w = impl_->find(id)) SDL_SetWindowTitle(w, title.c_str());
}

void WindowSystem::Impl::translate(const SDL_Event& e, std::vector<WindowEvent>& out) {
  using namespace window_system_detail;  // NOLINT: local
  switch (e.type) {
    case SDL_KEYDOWN:
      out.push_back(
          {e.key.windowID,
           event::KeyPressed{
               key_of(e.key.keysym.sym, e.key.keysym.scancode), modifiers_of(e.key.keysym.mod), {}, e.key.repeat != 0}});
      break;
    case SDL_KEYUP:
      out.push_back({e.key.windowID,
                     event::KeyReleased{key_of(e.key.keysym.sym, e.key.keysym.scancode), modifiers_of(e.key.keysym.mod)}});
      break;
    case SDL_TEXTINPUT: {
      // The text a key typed joins that key's press, so text fields see one event.
      for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (it->window != e.text.windowID) continue;
        if (auto* kp = std::get_if<event::KeyPressed>(&it->event); kp && kp->text.empty()) {
          kp->text = e.text.text;
          return;
        }
        break;
      }
      out.push_back({e.text.windowID, event::TextCommitted{e.text.text}});
      break;
    }
    case SDL_MOUSEMOTION:
      out.push_back(
          {e.motion.windowID, event::CursorMoved{{float(e.motion.x), float(e.motion.y)}}});
      break;
    case SDL_MOUSEBUTTONDOWN:
      out.push_back({e.button.windowID, event::ButtonPressed{button_of(e.button.button)}});
      break;
    case SDL_MOUSEBUTTONUP:
      out.push_back({e.button.windowID, event::ButtonReleased{button_of(e.button.button)}});
      break;
    case SDL_MOUSEWHEEL: {
      float x = e.wheel.preciseX, y = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) x = -x, y = -y;
      out.push_back(
          {e.wheel.windowID, event::WheelScrolled{ScrollDelta{ScrollDelta::Unit::Lines, x, y}}});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      SDL_Window* w = find(e.tfinger.windowID);
      int ww = 0, wh = 0;
      if (w) SDL_GetWindowSize(w, &ww, &wh);
      const Point p{e.tfinger.x * float(ww), e.tfinger.y * float(wh)};
      const uint64_t id = uint64_t(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN)
        out.push_back({e.tfinger.windowID, event::FingerPressed{id, p}});
      if (e.type == SDL_FINGERMOTION)
        out.push_back({e.tfinger.windowID, event::FingerMoved{id, p}});
      if (e.type == SDL_FINGERUP) out.push_back({e.tfinger.windowID, event::FingerLifted{id, p}});
      break;
    }
    case SDL_DROPFILE:
      if (e.drop.file) {
        out.push_back({e.drop.windowID, event::FileDropped{e.drop.file}});
        SDL_free(e.drop.file);
      }
      break;
    case SDL_QUIT:
      quit_requested = true;
      break;
    case SDL_WINDOWEVENT: {
      const WindowId id = e.window.windowID;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.push_back({id, event::WindowResized{{float(e.window.data1), float(e.window.data2)}}});
          break;
        case SDL_WINDOWEVENT_MOVED:
          out.push_back({id, event::WindowMoved{{float(e.window.data1), float(e.window.data2)}}});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.push_back({id, event::WindowFocused{}});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.push_back({id, event::WindowUnfocused{}});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          out.push_back({id, event::WindowCloseRequested{}});
          break;
        case SDL_WINDOWEVENT_ENTER:
          out.push_back({id, event::CursorEntered{}});
          break;
        case SDL_WINDOWEVENT_LEAVE:
          out.push_back({id, event::CursorLeft{}});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          out.push_back({id, event::WindowRedrawRequested{Instant::clock::now()}});
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          if (SDL_Window* w = find(id)) {
            int a = 0, b = 0, pw = 0, ph = 0;
            SDL_GetWindowSize(w, &a, &b);
            SDL_GetWindowSizeInPixels(w, &pw, &ph);
            out.push_back({id, event::WindowScaleChanged{a > 0 ? float(pw) / float(a) : 1.0f}});
          }
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

std::vector<WindowEvent> WindowSystem::wait_events(std::optional<Instant> deadline) {
  std::vector<WindowEvent> out;
  {
    std::lock_guard lk(impl_->injected_lock);
    while (!impl_->injected.empty()) {
      out.push_back(std::move(impl_->injected.front()));
      impl_->injected.pop_front();
    }
  }
  SDL_Event e;
  bool got = false;
  if (out.empty()) {
    if (!deadline) {
      got = SDL_WaitEvent(&e) == 1;
    } else {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Instant::clock::now())
              .count();
      got = left > 0 ? SDL_WaitEventTimeout(&e, int(std::min<int64_t>(left, 1 << 30))) == 1
                     : SDL_PollEvent(&e) == 1;
    }
    if (got && e.type != impl_->wake_event) impl_->translate(e, out);
  }
  while (SDL_PollEvent(&e) == 1)
    if (e.type != impl_->wake_event) impl_->translate(e, out);
  return out;
}

bool WindowSystem::take_quit_request() { return std::exchange(impl_->quit_requested, false); }

void WindowSystem::present(WindowId id, const PixelBuffer& pixels) {
  SDL_Window* w = impl_->find(id);
  if (!w) return;
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (!s) return;
  const int width = std::min(s->w, pixels.width), height = std::min(s->h, pixels.height);
  if (width <= 0 || height <= 0) return;
  SDL_LockSurface(s);
  // Our buffer's bytes are blue, green, red, alpha: SDL calls that ARGB8888 on little-endian
  // machines.
  SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, pixels.pixels.data(), pixels.width * 4,
                    s->format->format, s->pixels, s->pitch);
  SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(w);
}

std::optional<PixelBuffer> WindowSystem::capture(WindowId id) const {
  SDL_Window* w = impl_->find(id);
  if (!w) return std::nullopt;
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (!s) return std::nullopt;
  PixelBuffer out;
  out.resize(s->w, s->h);
  SDL_LockSurface(s);
  SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                    out.pixels.data(), s->w * 4);
  SDL_UnlockSurface(s);
  if (!SDL_ISPIXELFORMAT_ALPHA(s->format->format))
    for (auto& p : out.pixels) p |= 0xFF000000u;
  return out;
}

void WindowSystem::set_cursor(Interaction shape) {
  const SDL_SystemCursor sc = window_system_detail::system_cursor(shape);
  auto& c = impl_->cursors[sc];
  if (!c) c = SDL_CreateSystemCursor(sc);
  if (c && c != impl_->current_cursor) {
    SDL_SetCursor(c);
    impl_->current_cursor = c;
  }
}

Clipboard& WindowSystem::clipboard() { return impl_->clipboard; }

void WindowSystem::wake() {
  SDL_Event e{};
  e.type = impl_->wake_event;
  SDL_PushEvent(&e);
}

void WindowSystem::inject(const WindowEvent& e) {
  {
    std::lock_guard lk(impl_->injected_lock);
    impl_->injected.push_back(e);
  }
  wake();
}

}  // namespace kova::ui
