#pragma once
// The main loop: runs the message handler over window events, timers, the
// two worker channels and finished jobs, and carries out the tasks it returns.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "native/src/app/app.h"
#include "native/src/app/app_channel.h"
#include "native/src/main/subscription.h"
#include "native/src/app/task.h"
#include "native/src/update/services.h"
#include "platform/error.h"

namespace kova {

class AsyncRuntime;
class WindowHost;

class AppLoop {
 public:
  // `runtime` may be null: jobs then run inline (tests). `services` are the
  // boot's, handed to every message.
  AppLoop(App app, WindowHost& host, AsyncRuntime* runtime, Services services = {});
  ~AppLoop();

  // Runs `first` and then the loop until the program exits or the last window
  // closes. Errors: a window could not open (the host's text).
  Result<void> run(Task first);

  // One pass: takes the events, inbox, streams and due timers (waiting at most
  // `wait_ms`), handles them and carries out the tasks. Returns false once the
  // program should end.
  bool pass(std::optional<int64_t> wait_ms);
  // How long run() lets the next pass wait: until the next timer is due, or
  // without limit.
  std::optional<int64_t> next_wait() const;
  // Carries out a task (the first task, or one from the handler).
  void run_task(Task task);

  // Queues a message from any thread.
  void post(Message m);
  // Runs `f` on the loop's thread and waits at most `timeout` for its result.
  std::optional<int> call_on_loop(std::function<int()> f, std::chrono::milliseconds timeout);

  const App& app() const { return app_; }
  App& app_mut() { return app_; }
  const TimerSet& timers() const { return timers_; }
  bool ended() const { return ended_; }

 private:
  void handle(Message m);
  void refresh_windows();

  struct Inbox;
  App app_;
  Services services_;
  WindowHost& host_;
  AsyncRuntime* runtime_;
  std::shared_ptr<Inbox> inbox_;
  TimerSet timers_;
  bool ended_ = false;
  bool dirty_ = true;  // something changed since the last frame
  std::optional<Error> failure_;
  std::map<WindowId, std::string> titles_;
  std::unique_ptr<EventChannel<LiveEvent>::Receiver> app_events_;
  std::unique_ptr<EventChannel<AgentPost>::Receiver> agent_posts_;
  bool streams_taken_ = false;
};

}  // namespace kova
