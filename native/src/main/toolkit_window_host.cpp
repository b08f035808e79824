// The terminal's windows on the widget toolkit: each window shows the shell
// screens (sign-in, legal notice, desk) built from the application state, and
// the screens' messages go back to the handler as application messages.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>

#include "native/src/app/app.h"
#include "native/src/start/backend_choice.h"
#include "native/src/look/look.h"
#include "native/src/main/shell_bridge.h"
#include "native/src/main/window_host.h"
#include "native/src/shell/shell_view.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/space.h"
#include "toolkit/window/runner.h"

namespace kova {

namespace toolkit_window_host_detail {

bool display_present() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

ui::Look look_of(const Prefs& p) {
  ui::Look look;
  look.text = p.text;
  look.flash = p.flash;
  look.accent = static_cast<uint8_t>(p.accent);
  look.skin = static_cast<uint8_t>(p.skin);
  look.updown = static_cast<uint8_t>(p.updown);
  look.density = static_cast<uint8_t>(p.density);
  return look;
}

class ToolkitWindowHost final : public WindowHost, public ui::Application<ShellMsg> {
 public:
  ~ToolkitWindowHost() override {
    runner_.reset();
    system_.reset();
  }

  Result<void> start() override {
    // Without a desktop session there is no window to open.
    if (!display_present()) return fail("the application window could not be created");
    auto system = ui::WindowSystem::create();
    if (!system) return fail("the application window could not be created");
    system_ = std::move(*system);
    backend_ = software_drawing_in_force() ? ui::Backend::Software : ui::backend_from_environment();
    install_look(device_look());
    runner_ = std::make_unique<ui::Runner<ShellMsg>>(*system_, *this, backend_);
    return {};
  }

  Result<void> open_window(WindowId id, const WindowSettings& s, const std::string& title) override {
    ui::WindowSettings ws;
    ws.title = title;
    ws.size = ui::Size{s.width, s.height};
    if (s.position) ws.position = ui::Point{s.position->first, s.position->second};
    ws.min_size = ui::Size{s.min_width, s.min_height};
    auto opened = runner_->open(ws);
    if (!opened) {
      return fail(backend_ == ui::Backend::Gpu ? "the application graphics context could not be created"
                                               : "the application window could not be created");
    }
    to_app_[*opened] = id;
    to_ui_[id] = *opened;
    sizes_[*opened] = system_->window_size(*opened);
    positions_[*opened] = system_->window_position(*opened);
    runner_->refresh(*opened);
    return {};
  }

  void close_window(WindowId id) override {
    auto it = to_ui_.find(id);
    if (it == to_ui_.end()) return;
    const ui::WindowId w = it->second;
    runner_->close(w);
    to_app_.erase(w);
    states_.erase(w);
    sizes_.erase(w);
    positions_.erase(w);
    to_ui_.erase(it);
  }

  void set_title(WindowId id, const std::string& title) override {
    if (auto it = to_ui_.find(id); it != to_ui_.end()) system_->set_title(it->second, title);
  }

  void draw(WindowId id, const App& app) override {
    app_ = &app;
    const Prefs prefs = device_look();
    if (prefs != installed_) install_look(prefs);
    if (auto it = to_ui_.find(id); it != to_ui_.end()) runner_->refresh(it->second);
  }

  int bring_to_front() override {
    int n = 0;
    for (const auto& [app_id, w] : to_ui_) {
      if (SDL_Window* win = SDL_GetWindowFromID(w)) {
        SDL_RestoreWindow(win);
        SDL_ShowWindow(win);
        SDL_RaiseWindow(win);
        ++n;
      }
    }
    return n;
  }

  std::vector<WindowEvent> wait_events(std::optional<int64_t> timeout_ms) override {
    std::optional<ui::Instant> until;
    if (timeout_ms) until = ui::Instant::clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, *timeout_ms));
    runner_->run_once(until);
    std::vector<WindowEvent> out = std::exchange(pending_, {});
    for (auto& [w, size] : sizes_) {
      const ui::Size now = system_->window_size(w);
      if (now.width == size.width && now.height == size.height) continue;
      size = now;
      out.push_back({WindowEvent::Kind::resized, to_app_.at(w), now.width, now.height});
    }
    for (auto& [w, at] : positions_) {
      const std::optional<ui::Point> now = system_->window_position(w);
      if (!now || (at && now->x == at->x && now->y == at->y)) continue;
      at = now;
      out.push_back({WindowEvent::Kind::moved, to_app_.at(w), now->x, now->y});
    }
    if (system_->take_quit_request()) out.push_back({WindowEvent::Kind::quit});
    return out;
  }

  void wake() override {
    if (system_) system_->wake();
  }

  // ---- The screens ----

  ui::Element<ShellMsg> view(ui::WindowId window) override {
    auto it = to_app_.find(window);
    if (app_ == nullptr || it == to_app_.end())
      return ui::Space<ShellMsg>(ui::Length::fill(), ui::Length::fill());
    // The element borrows the state: it stays here until the next build.
    ShellState& state = states_[window];
    refresh_shell_state(*app_, view_, state);
    return app_view(state, it->second);
  }

  void set_tape_source(std::function<std::shared_ptr<const tape::TapeStore>()> source) override {
    view_.tape = std::move(source);
  }

  void set_playground(std::shared_ptr<PlaygroundStore> store) override { view_.playground = std::move(store); }
  void set_alerts(std::shared_ptr<AlertStore> store) override { view_.alerts = std::move(store); }
  void set_market(std::shared_ptr<MarketStore> store) override { view_.market = std::move(store); }
  void set_replay(std::shared_ptr<const replay::ReplayShared> replay) override { view_.replay = std::move(replay); }
  void set_animation(std::shared_ptr<ui::AnimationDeadline> deadline) override { view_.animation = std::move(deadline); }
  void set_pane_chart_sources(std::shared_ptr<const ChartSources> sources) override {
    view_.chart_sources = std::move(sources);
  }
  void set_pane_device_levels(std::shared_ptr<DeviceLevels> levels) override {
    view_.device_levels = std::move(levels);
  }

  void set_look(std::shared_ptr<LookStore> store) override { view_.look = std::move(store); }

  void set_agent_reads(std::shared_ptr<const AgentReadEnv> reads) override { view_.agent_reads = std::move(reads); }

  void set_chrome_live(std::function<void(ChromeFacts&)> fill) override { view_.chrome_live = std::move(fill); }

  void update(std::vector<ShellMsg>& messages) override {
    for (ShellMsg& m : messages) {
      for (Message& out : messages_of(std::move(m), view_)) {
        WindowEvent e;
        e.kind = WindowEvent::Kind::message;
        e.message = std::move(out);
        pending_.push_back(std::move(e));
      }
    }
  }

  // The handler decides: a close request becomes the window-closed message.
  bool close_requested(ui::WindowId window) override {
    if (auto it = to_app_.find(window); it != to_app_.end())
      pending_.push_back({WindowEvent::Kind::closed, it->second});
    return false;
  }

 private:
  // The device appearance of the services' record (the default look before
  // the loop hands it over).
  Prefs device_look() {
    return view_.look ? look_settings(*view_.look).device.value_or(Prefs{}) : Prefs{};
  }

  void install_look(const Prefs& prefs) {
    ui::theme_for_look(look_of(prefs));
    installed_ = prefs;
  }

  std::unique_ptr<ui::WindowSystem> system_;
  std::unique_ptr<ui::Runner<ShellMsg>> runner_;
  ui::Backend backend_ = ui::Backend::Software;
  const App* app_ = nullptr;
  ShellViewState view_;
  std::map<ui::WindowId, ShellState> states_;
  std::map<ui::WindowId, WindowId> to_app_;
  std::map<WindowId, ui::WindowId> to_ui_;
  std::map<ui::WindowId, ui::Size> sizes_;
  std::map<ui::WindowId, std::optional<ui::Point>> positions_;
  std::vector<WindowEvent> pending_;
  Prefs installed_;
};

}  // namespace toolkit_window_host_detail

std::unique_ptr<WindowHost> make_system_window_host() {
  return std::make_unique<toolkit_window_host_detail::ToolkitWindowHost>();
}

}  // namespace kova
