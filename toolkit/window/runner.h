#pragma once
// The window loop: one per process, on the main thread. Each turn it waits for
// input, timers, redraw times or a wake-up; routes the events of each window
// (overlay first); hands the published messages to the application; drops and
// rebuilds the views; lays them out; and draws. A window whose frame did not
// change draws and shows nothing.

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "toolkit/gpu/gpu_window.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"
#include "toolkit/window/window_system.h"

namespace kova::ui {

template <class Msg>
class Application {
 public:
  virtual ~Application() = default;
  virtual Element<Msg> view(WindowId window) = 0;
  // The message handler: the only place the application's state changes.
  virtual void update(std::vector<Msg>& messages) = 0;
  // The colour behind everything (a baseline colour: the theme substitutes it).
  virtual Color background(WindowId) { return Color::hex(0x131722); }
  virtual Color text_color(WindowId) { return Color::hex(0xD1D4DC); }
  // A window asked to close; answer true to close it.
  virtual bool close_requested(WindowId) { return true; }
};

// What one window's frames cost so far.
struct WindowFrameStats {
  uint64_t rebuilds = 0;
  uint64_t draws = 0;     // frames recorded
  uint64_t presents = 0;  // frames that changed pixels and were shown
};

template <class Msg>
class Runner {
 public:
  using Clock = std::function<Instant()>;

  // Every window draws with `backend`, fixed for the runner's life.
  Runner(WindowSystem& system, Application<Msg>& app, Backend backend = backend_from_environment())
      : system_(system), app_(app), backend_(backend) {}
  ~Runner() {
    // Drawing state (GL contexts among it) goes before its window.
    const std::vector<WindowId> ids = window_ids();
    windows_.clear();
    for (WindowId id : ids) system_.close_window(id);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // A window whose GL context or shaders do not come up is closed again and
  // answered as an error: the start-up then turns to software drawing.
  Result<WindowId> open(const WindowSettings& settings) {
    WindowSettings ws = settings;
    ws.gpu = backend_ == Backend::Gpu;
    auto id = system_.open_window(ws);
    if (!id) return id;
    std::unique_ptr<GpuWindow> gpu;
    if (ws.gpu) {
      auto g = GpuWindow::open(*id);
      if (!g) {
        system_.close_window(*id);
        return tl::unexpected(g.error());
      }
      gpu = std::move(*g);
    }
    auto& w = windows_[*id];
    const Size px = system_.pixel_size(*id);
    w.gpu = std::move(gpu);
    if (!w.gpu)
      w.surface = std::make_unique<SoftSurface>(std::max(1, int(px.width)), std::max(1, int(px.height)));
    w.ui = UserInterface<Msg>(logical_size(*id));
    w.ui.rebuild(app_.view(*id), w.renderer);
    w.stats.rebuilds++;
    w.dirty = true;
    return id;
  }

  void close(WindowId id) {
    windows_.erase(id);
    system_.close_window(id);
  }
  bool has_windows() const { return !windows_.empty(); }
  std::vector<WindowId> window_ids() const {
    std::vector<WindowId> out;
    for (auto& [id, _] : windows_) out.push_back(id);
    return out;
  }

  // Thread-safe: the message reaches the handler in the next turn.
  void post(Msg m) {
    {
      std::lock_guard lk(posted_lock_);
      posted_.push_back(std::move(m));
    }
    system_.wake();
  }

  uint64_t add_timer(std::chrono::milliseconds every, std::function<Msg()> make) {
    const uint64_t id = ++next_timer_;
    timers_[id] = Timer{every, now() + every, std::move(make)};
    return id;
  }
  void cancel_timer(uint64_t id) { timers_.erase(id); }
  void request_redraw(WindowId id, Instant at) {
    if (auto it = windows_.find(id); it != windows_.end())
      it->second.redraw_at = it->second.redraw_at ? std::min(*it->second.redraw_at, at) : at;
  }
  void set_clock(Clock c) { clock_ = std::move(c); }

  // One turn. `wait_until` caps the wait (Instant{}: do not wait); answers
  // false when no window is left.
  bool run_once(std::optional<Instant> wait_until = std::nullopt) {
    std::optional<Instant> deadline = next_deadline();
    if (wait_until) deadline = deadline ? std::min(*deadline, *wait_until) : *wait_until;
    const std::vector<WindowEvent> events = system_.wait_events(deadline);
    const Instant t = now();

    std::vector<Msg> messages;
    bool rebuild = false;
    std::map<WindowId, std::vector<Event>> per_window;
    for (const WindowEvent& we : events) per_window[we.window].push_back(to_logical(we));
    // A window whose asked-for redraw time has come hears of it, so animated
    // widgets (a blinking caret) advance and ask for their next frame.
    for (auto& [id, w] : windows_)
      if (w.redraw_at && *w.redraw_at <= t) per_window[id];
    for (auto& [id, evs] : per_window) {
      auto it = windows_.find(id);
      if (it == windows_.end()) continue;
      WindowState& w = it->second;
      bool close_now = false;
      for (const Event& e : evs) {
        if (auto* m = std::get_if<event::CursorMoved>(&e)) w.cursor = Cursor::at(m->position);
        if (std::holds_alternative<event::CursorLeft>(e)) w.cursor = Cursor::unavailable();
        if (std::holds_alternative<event::WindowResized>(e) ||
            std::holds_alternative<event::WindowScaleChanged>(e))
          reconfigure(id, w);
        if (std::holds_alternative<event::WindowCloseRequested>(e) && app_.close_requested(id))
          close_now = true;
        if (std::holds_alternative<event::WindowRedrawRequested>(e)) w.exposed = true;
      }
      if (w.redraw_at && *w.redraw_at <= t) {
        w.redraw_at.reset();
        evs.push_back(event::WindowRedrawRequested{t});
      }
      const UpdateOutcome outcome =
          w.ui.update(evs, w.cursor, w.renderer, system_.clipboard(), messages);
      rebuild |= outcome.widgets_invalid;
      if (outcome.redraw) request_redraw(id, outcome.redraw->next_frame ? t : outcome.redraw->at);
      w.dirty = true;
      if (close_now) close(id);
    }
    {
      std::lock_guard lk(posted_lock_);
      while (!posted_.empty()) {
        messages.push_back(std::move(posted_.front()));
        posted_.pop_front();
      }
    }
    for (auto& [_, timer] : timers_)
      if (timer.next <= t) {
        messages.push_back(timer.make());
        timer.next = t + timer.every;
      }

    if (!messages.empty() || rebuild) {
      for (auto& [_, w] : windows_) w.ui.drop_view();
      if (!messages.empty()) app_.update(messages);
      for (auto& [id, w] : windows_) {
        w.ui.rebuild(app_.view(id), w.renderer);
        w.stats.rebuilds++;
        w.dirty = true;
      }
    }
    // The text-size setting scales the whole interface: a new scale lays every window out again.
    if (ui_scale() != last_ui_scale_) {
      last_ui_scale_ = ui_scale();
      for (auto& [id, w] : windows_) {
        reconfigure(id, w);
        w.dirty = true;
      }
    }
    for (auto& [id, w] : windows_) {
      if (w.redraw_at && *w.redraw_at <= t) {
        w.redraw_at.reset();
        w.dirty = true;
      }
      if (w.dirty) draw(id, w);
    }
    return !windows_.empty();
  }

  // Builds one window's view again from the application's current state and
  // draws it at once (the application changed outside a turn).
  void refresh(WindowId id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    WindowState& w = it->second;
    w.ui.drop_view();
    w.ui.rebuild(app_.view(id), w.renderer);
    w.stats.rebuilds++;
    draw(id, w);
  }

  // Until the last window closes.
  void run() {
    while (run_once()) {
    }
  }

  const WindowFrameStats& stats(WindowId id) const { return windows_.at(id).stats; }
  UserInterface<Msg>& ui(WindowId id) { return windows_.at(id).ui; }
  Renderer& renderer(WindowId id) { return windows_.at(id).renderer; }
  // Software windows only.
  const SoftSurface& surface(WindowId id) const { return *windows_.at(id).surface; }
  Backend backend() const { return backend_; }
  // The pixels of the window's last frame, whichever back-end drew it.
  PixelBuffer capture(WindowId id) {
    WindowState& w = windows_.at(id);
    return w.gpu ? w.gpu->capture() : w.surface->buffer();
  }
  // Logical pixels of a point in window units.
  float ui_scale() const { return current_theme().ui_scale; }

 private:
  struct WindowState {
    UserInterface<Msg> ui;
    Renderer renderer;
    SoftRenderer soft;
    std::unique_ptr<SoftSurface> surface;
    std::unique_ptr<GpuWindow> gpu;  // instead of the surface when drawing with the graphics card
    Cursor cursor;
    std::optional<Instant> redraw_at;
    bool dirty = true;
    bool exposed = false;  // the platform lost the window's pixels: show the buffer again
    WindowFrameStats stats;
  };
  struct Timer {
    std::chrono::milliseconds every;
    Instant next;
    std::function<Msg()> make;
  };

  Instant now() const { return clock_ ? clock_() : Instant::clock::now(); }

  std::optional<Instant> next_deadline() const {
    std::optional<Instant> d;
    auto take = [&](Instant t) { d = d ? std::min(*d, t) : t; };
    for (auto& [_, t] : timers_) take(t.next);
    for (auto& [_, w] : windows_)
      if (w.redraw_at) take(*w.redraw_at);
    return d;
  }

  float scale_of(WindowId id) const { return system_.pixel_ratio(id) * ui_scale(); }
  Size logical_size(WindowId id) const {
    const Size px = system_.pixel_size(id);
    const float s = scale_of(id);
    return {px.width / s, px.height / s};
  }

  Event to_logical(const WindowEvent& we) const {
    Event e = we.event;
    const float k = 1.0f / ui_scale();
    std::visit(
        [k](auto& ev) {
          if constexpr (requires { ev.position; })
            ev.position = Point{ev.position.x * k, ev.position.y * k};
        },
        e);
    return e;
  }

  void reconfigure(WindowId id, WindowState& w) {
    const Size px = system_.pixel_size(id);
    if (px.width < 1 || px.height < 1) return;  // minimised
    if (w.surface) w.surface->configure(int(px.width), int(px.height));
    w.ui.resize(logical_size(id), w.renderer);
  }

  void draw(WindowId id, WindowState& w) {
    w.dirty = false;
    const Size px = system_.pixel_size(id);
    if (px.width < 1 || px.height < 1) return;
    if (w.surface &&
        (w.surface->buffer().width != int(px.width) || w.surface->buffer().height != int(px.height)))
      reconfigure(id, w);
    w.renderer.clear();
    const Interaction interaction =
        w.ui.draw(w.renderer, current_theme(), InheritedStyle{app_.text_color(id)}, w.cursor);
    w.stats.draws++;
    if (w.gpu) {
      if (w.exposed) w.gpu->invalidate();
      w.exposed = false;
      if (w.gpu->present(Viewport{px, scale_of(id)}, app_.background(id), w.renderer.layers().active_layers()))
        w.stats.presents++;
      system_.set_cursor(interaction);
      return;
    }
    const auto damage = w.surface->present(w.soft, Viewport{px, scale_of(id)}, app_.background(id),
                                           w.renderer.layers().active_layers());
    if (!damage.empty()) {
      system_.present(id, w.surface->buffer());
      w.stats.presents++;
    } else if (w.exposed) {
      system_.present(id, w.surface->buffer());  // shown again, nothing drawn
    }
    w.exposed = false;
    system_.set_cursor(interaction);
  }

  WindowSystem& system_;
  Application<Msg>& app_;
  Backend backend_;
  std::map<WindowId, WindowState> windows_;
  std::mutex posted_lock_;
  std::deque<Msg> posted_;
  std::map<uint64_t, Timer> timers_;
  uint64_t next_timer_ = 0;
  Clock clock_;
  float last_ui_scale_ = current_theme().ui_scale;
};

}  // namespace kova::ui
