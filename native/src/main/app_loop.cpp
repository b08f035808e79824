#include "native/src/main/app_loop.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "native/src/app/app_clock.h"
#include "native/src/update/app_update.h"
#include "native/src/main/async_runtime.h"
#include "native/src/live/live_runtime.h"
#include "native/src/main/window_host.h"

namespace kova {

struct AppLoop::Inbox {
  std::mutex mu;
  std::deque<std::variant<Message, std::function<void()>>> items;
  WindowHost* host = nullptr;

  void push(std::variant<Message, std::function<void()>> item) {
    {
      std::lock_guard lock(mu);
      items.push_back(std::move(item));
    }
    host->wake();
  }
  std::deque<std::variant<Message, std::function<void()>>> take() {
    std::lock_guard lock(mu);
    return std::exchange(items, {});
  }
};

AppLoop::AppLoop(App app, WindowHost& host, AsyncRuntime* runtime, Services services)
    : app_(std::move(app)),
      services_(std::move(services)),
      host_(host),
      runtime_(runtime),
      inbox_(std::make_shared<Inbox>()) {
  inbox_->host = &host_;
  host_.set_tape_source([live = services_.live]() -> std::shared_ptr<const tape::TapeStore> {
    return live ? live->answer_tape() : nullptr;
  });
  host_.set_playground(services_.playground);
  host_.set_chrome_live(services_.chrome_live);
  host_.set_look(services_.look);
  host_.set_agent_reads(services_.agent_reads);
  host_.set_alerts(services_.alerts);
  host_.set_market(services_.market);
  if (services_.live) host_.set_replay(services_.live->replay_shared());
  host_.set_animation(services_.animation);
  host_.set_pane_chart_sources(services_.reads.chart_sources);
  host_.set_pane_device_levels(services_.reads.device_levels);
  // The two worker channels: opened here, their receiving ends taken once by
  // the first subscription build below.
  AppChannels& ch = services_.channels;
  ch.events->open();
  ch.agent_posts->open();
  ch.events->set_waker([inbox = inbox_] { inbox->host->wake(); });
  ch.agent_posts->set_waker([inbox = inbox_] { inbox->host->wake(); });
}

AppLoop::~AppLoop() {
  AppChannels& ch = services_.channels;
  ch.events->set_waker(nullptr);
  ch.agent_posts->set_waker(nullptr);
  ch.events->close();
  ch.agent_posts->close();
}

void AppLoop::post(Message m) { inbox_->push(std::move(m)); }

std::optional<int> AppLoop::call_on_loop(std::function<int()> f, std::chrono::milliseconds timeout) {
  auto promise = std::make_shared<std::promise<int>>();
  auto future = promise->get_future();
  inbox_->push(std::function<void()>([f = std::move(f), promise] { promise->set_value(f()); }));
  if (future.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return future.get();
}

void AppLoop::run_task(Task t) {
  for (auto& item : t.items) {
    if (ended_) return;
    std::visit(
        [&](auto& it) {
          using I = std::decay_t<decltype(it)>;
          if constexpr (std::is_same_v<I, task::Job>) {
            if (runtime_) {
              runtime_->spawn_blocking([run = std::move(it.run), inbox = inbox_] { inbox->push(run()); });
            } else {
              inbox_->push(it.run());
            }
          } else if constexpr (std::is_same_v<I, task::Send>) {
            handle(std::move(it.message));
          } else if constexpr (std::is_same_v<I, task::OpenWindow>) {
            const std::string title = app_title(app_);
            if (auto opened = host_.open_window(it.id, it.settings, title); !opened) {
              failure_ = opened.error();
              ended_ = true;
              return;
            }
            titles_[it.id] = title;
            handle(msg::WindowOpened{});
          } else if constexpr (std::is_same_v<I, task::CloseWindow>) {
            host_.close_window(it.id);
          } else if constexpr (std::is_same_v<I, task::Exit>) {
            ended_ = true;
          }
        },
        item);
  }
}

void AppLoop::handle(Message m) {
  if (ended_) return;
  dirty_ = true;
  run_task(app_update(app_, services_, std::move(m)));
}

void AppLoop::refresh_windows() {
  const std::string title = app_title(app_);
  for (auto it = titles_.begin(); it != titles_.end();) {
    if (!app_.windows.contains(it->first)) {
      host_.close_window(it->first);
      it = titles_.erase(it);
      continue;
    }
    if (it->second != title) {
      host_.set_title(it->first, title);
      it->second = title;
    }
    host_.draw(it->first, app_);
    ++it;
  }
}

bool AppLoop::pass(std::optional<int64_t> wait_ms) {
  if (ended_) return false;
  if (!streams_taken_) {
    app_events_ = services_.channels.events->take(services_.channels.events);
    agent_posts_ = services_.channels.agent_posts->take(services_.channels.agent_posts);
    streams_taken_ = true;
  }
  auto events = host_.wait_events(wait_ms);
  if (!events.empty()) dirty_ = true;
  for (WindowEvent& e : events) {
    switch (e.kind) {
      case WindowEvent::Kind::closed: handle(msg::WindowClosed{e.window}); break;
      case WindowEvent::Kind::resized: handle(msg::WindowResized{e.window, e.a, e.b}); break;
      case WindowEvent::Kind::moved: handle(msg::WindowMoved{e.window, e.a, e.b}); break;
      case WindowEvent::Kind::key_tab: handle(msg::TabKey{e.shift}); break;
      case WindowEvent::Kind::key_up: handle(msg::ArrowKey{-1}); break;
      case WindowEvent::Kind::key_down: handle(msg::ArrowKey{1}); break;
      case WindowEvent::Kind::key_escape: handle(msg::EscapeKey{}); break;
      case WindowEvent::Kind::key_palette: handle(msg::PaletteOpen{e.window}); break;
      case WindowEvent::Kind::opened: break;
      case WindowEvent::Kind::message:
        if (e.message) handle(std::move(*e.message));
        break;
      case WindowEvent::Kind::quit: {
        // Closing every window in turn saves the layout as it was.
        std::vector<WindowId> ids;
        for (const auto& [id, w] : app_.windows) ids.push_back(id);
        for (WindowId id : ids) handle(msg::WindowClosed{id});
        ended_ = true;
        break;
      }
    }
    if (ended_) break;
  }
  for (auto& item : inbox_->take()) {
    if (auto* f = std::get_if<std::function<void()>>(&item)) {
      (*f)();
    } else {
      handle(std::move(std::get<Message>(item)));
    }
  }
  if (app_events_) {
    for (auto& e : app_events_->drain()) handle(msg::LiveEvent{std::move(e)});
  }
  if (agent_posts_) {
    for (auto& p : agent_posts_->drain()) handle(msg::AgentPost{std::move(p)});
  }
  const int64_t now = app_now();
  for (auto& m : timers_.take_due(now)) handle(std::move(m));
  // The batch is rebuilt after the messages; running timers keep their times.
  timers_.sync(app_subscription(app_, services_.probes).timers, app_now());
  if (!ended_ && dirty_) refresh_windows();
  dirty_ = false;
  return !ended_;
}

std::optional<int64_t> AppLoop::next_wait() const {
  if (auto due = timers_.next_due()) return std::max<int64_t>(0, *due - app_now());
  return std::nullopt;
}

Result<void> AppLoop::run(Task first) {
  timers_.sync(app_subscription(app_, services_.probes).timers, app_now());
  run_task(std::move(first));
  refresh_windows();
  while (!ended_) pass(next_wait());
  if (failure_) return tl::unexpected(*failure_);
  return {};
}

}  // namespace kova
