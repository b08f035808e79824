#pragma once
// The windows of the process over the platform's window layer: opening and
// closing, input events, showing a frame's pixels, clipboard, pointer shapes,
// display scale and a wake-up any thread may call. Main thread, except `wake`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/widget/event.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

using WindowId = uint32_t;

struct WindowSettings {
  std::string title = "Kova Terminal";
  Size size{1280, 800};  // in the platform's window units
  std::optional<Point> position;
  Size min_size{320, 240};
  bool resizable = true;
  bool visible = true;
  bool gpu = false;  // opened for drawing with OpenGL
};

// An event and the window it belongs to; positions are in window units.
struct WindowEvent {
  WindowId window = 0;
  Event event;
};

// How frames are drawn: read once at start from KOVA_TERMINAL_RENDERER.
enum class Backend : uint8_t { Software, Gpu };
// "software" draws in software; anything else (or nothing) with the graphics card.
Backend backend_from_environment();

class WindowSystem {
 public:
  // Starts the platform's video layer.
  static Result<std::unique_ptr<WindowSystem>> create();
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  Result<WindowId> open_window(const WindowSettings& settings);
  void close_window(WindowId id);
  std::vector<WindowId> windows() const;

  // Size in window units, in pixels, and their ratio.
  Size window_size(WindowId id) const;
  Size pixel_size(WindowId id) const;
  float pixel_ratio(WindowId id) const;
  std::optional<Point> window_position(WindowId id) const;
  void set_title(WindowId id, const std::string& title);

  // Waits for events until `deadline` (none: until one comes) and returns them
  // all, a key press merged with the text it typed.
  std::vector<WindowEvent> wait_events(std::optional<Instant> deadline);
  // Returns what is pending without waiting.
  std::vector<WindowEvent> poll_events() { return wait_events(Instant{}); }

  // Shows a frame; the buffer has the window's pixel size.
  void present(WindowId id, const PixelBuffer& pixels);
  // The window's current pixels as shown (tests and screenshots).
  std::optional<PixelBuffer> capture(WindowId id) const;

  void set_cursor(Interaction shape);
  Clipboard& clipboard();

  // Whether the system asked the program to end (a quit request or a
  // termination signal) since the last call; the request is taken.
  bool take_quit_request();

  // Thread-safe: makes a waiting `wait_events` return.
  void wake();
  // Feeds an event as if the platform had sent it (tests).
  void inject(const WindowEvent& e);

  struct Impl;

 private:
  explicit WindowSystem(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kova::ui
