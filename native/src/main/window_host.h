#pragma once
// The window side of the terminal behind a narrow interface: the window layer
// (toolkit loop, or a plain one) opens and closes windows, sets titles,
// redraws, reports window events and keys, and can be woken from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/src/app/task.h"
#include "platform/error.h"

namespace kova {

struct App;
struct ChromeFacts;
class PlaygroundStore;
class LookStore;
struct AgentReadEnv;
class AlertStore;
class MarketStore;
namespace ui {
class AnimationDeadline;
}
struct ChartSources;
class DeviceLevels;
namespace tape {
struct TapeStore;
}
namespace replay {
class ReplayShared;
}

struct WindowEvent {
  enum class Kind : uint8_t {
    opened,
    closed,
    resized,
    moved,
    key_tab,
    key_up,
    key_down,
    key_escape,
    key_palette,  // Ctrl+K
    quit,         // the system asks the program to end
    message,      // a screen's message for the handler, in `message`
  };
  Kind kind = Kind::closed;
  WindowId window = 0;
  float a = 0, b = 0;  // size (w, h) or position (x, y), logical pixels
  bool shift = false;
  std::optional<Message> message;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Prepares the window layer. Errors carry the start-up's texts ("the
  // application window could not be created", "the application graphics
  // context could not be created").
  virtual Result<void> start() = 0;
  virtual Result<void> open_window(WindowId id, const WindowSettings& settings, const std::string& title) = 0;
  virtual void close_window(WindowId id) = 0;
  virtual void set_title(WindowId id, const std::string& title) = 0;
  // Draws the window's next frame from the state.
  virtual void draw(WindowId id, const App& app) = 0;
  // Restores and raises every window; returns how many.
  virtual int bring_to_front() = 0;
  // Waits for events at most `timeout_ms` (none: until an event or a wake).
  virtual std::vector<WindowEvent> wait_events(std::optional<int64_t> timeout_ms) = 0;
  // Ends a wait early. Thread-safe.
  virtual void wake() = 0;
  // Where the screens read the running tape (the underlying chooser's most
  // active lists); none until it is set.
  virtual void set_tape_source(std::function<std::shared_ptr<const tape::TapeStore>()> source) {
    (void)source;
  }
  // The member's built tools the screens take titles from; none until it is set.
  virtual void set_playground(std::shared_ptr<PlaygroundStore> store) { (void)store; }
  // The appearance record the theme and the appearance panel follow; none
  // until it is set (the default look).
  virtual void set_look(std::shared_ptr<LookStore> store) { (void)store; }
  // The agents' reads the pane chips' answer times follow; none until set.
  virtual void set_agent_reads(std::shared_ptr<const AgentReadEnv> reads) { (void)reads; }
  // What the live side adds to the desk chrome's facts each frame; none until set.
  virtual void set_chrome_live(std::function<void(ChromeFacts&)> fill) { (void)fill; }
  // The alert rules the banners take names from; none until it is set.
  virtual void set_alerts(std::shared_ptr<AlertStore> store) { (void)store; }
  // The market strip and records the chrome shows; none until it is set.
  virtual void set_market(std::shared_ptr<MarketStore> store) { (void)store; }
  // The live side's published replay the screens show; none until it is set.
  virtual void set_replay(std::shared_ptr<const replay::ReplayShared> replay) { (void)replay; }
  // The redraw deadline the panes' canvases raise; none until it is set.
  virtual void set_animation(std::shared_ptr<ui::AnimationDeadline> deadline) { (void)deadline; }
  // The chart panes' clock, replay, quotes and prices the pane views read;
  // none until set (a quiet device).
  virtual void set_pane_chart_sources(std::shared_ptr<const ChartSources> sources) {
    (void)sources;
  }
  // The device levels engine the pane views, chips and chrome read; none
  // until set (no device levels).
  virtual void set_pane_device_levels(std::shared_ptr<DeviceLevels> levels) { (void)levels; }
};

// The window layer of this build: the widget toolkit's windows drawing the
// shell screens.
std::unique_ptr<WindowHost> make_system_window_host();
// The plain SDL layer that paints only the background (no toolkit).
std::unique_ptr<WindowHost> make_plain_window_host();

}  // namespace kova
