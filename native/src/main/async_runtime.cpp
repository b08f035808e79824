#include "native/src/main/async_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "core/diag/crash_report.h"

namespace kova {

namespace async_runtime_detail {

// A failing task is reported like any thread's failure; the pool thread
// itself goes on serving.
void run_guarded(const std::function<void()>& task) {
  try {
    task();
  } catch (...) {
    panic_report(panic_info_from_exception(std::current_exception()));
  }
}

void name_thread(const char* name) { set_current_thread_name(name); }

}  // namespace async_runtime_detail

struct AsyncRuntime::State {
  RuntimeSettings settings;
  boost::asio::io_context io;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
  std::vector<std::thread> workers;

  // The blocking pool: threads are made when no idle one can take a task.
  std::mutex mu;
  std::condition_variable cv;
  std::condition_variable drained;
  std::deque<std::function<void()>> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;

  void blocking_loop() {
    async_runtime_detail::name_thread("kova-blocking");
    std::unique_lock lock(mu);
    for (;;) {
      if (queue.empty()) {
        if (stopping) break;
        ++idle;
        const bool woke = cv.wait_for(lock, std::chrono::milliseconds(settings.blocking_idle_ms),
                                      [&] { return !queue.empty() || stopping; });
        --idle;
        if (!woke) break;
        continue;
      }
      auto task = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      async_runtime_detail::run_guarded(task);
      lock.lock();
    }
    --threads;
    drained.notify_all();
  }
};

AsyncRuntime::AsyncRuntime(std::unique_ptr<State> state) : state_(std::move(state)) {}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

Result<std::unique_ptr<AsyncRuntime>> AsyncRuntime::create(RuntimeSettings settings) {
  auto state = std::make_unique<State>();
  if (settings.workers == 0) settings.workers = std::max(1u, std::thread::hardware_concurrency());
  settings.max_blocking = std::max<std::size_t>(1, settings.max_blocking);
  state->settings = settings;
  state->guard = std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
      state->io.get_executor());
  try {
    for (std::size_t i = 0; i < settings.workers; ++i) {
      State* s = state.get();
      state->workers.emplace_back([s] {
        async_runtime_detail::name_thread("kova-worker");
        for (;;) {
          try {
            s->io.run();
            return;
          } catch (...) {
            // A task's failure was reported by run_guarded; keep serving.
          }
        }
      });
    }
  } catch (const std::exception& e) {
    state->guard.reset();
    state->io.stop();
    for (auto& t : state->workers) t.join();
    return fail(std::string("the scheduler could not start: ") + e.what());
  }
  return std::unique_ptr<AsyncRuntime>(new AsyncRuntime(std::move(state)));
}

void AsyncRuntime::spawn(std::function<void()> task) {
  boost::asio::post(state_->io, [task = std::move(task)] { async_runtime_detail::run_guarded(task); });
}

void AsyncRuntime::spawn_blocking(std::function<void()> task) {
  State& s = *state_;
  std::unique_lock lock(s.mu);
  if (s.stopping) return;
  s.queue.push_back(std::move(task));
  if (s.idle >= s.queue.size() || s.threads >= s.settings.max_blocking) {
    s.cv.notify_one();
    return;
  }
  ++s.threads;
  lock.unlock();
  try {
    std::thread([&s] { s.blocking_loop(); }).detach();
  } catch (...) {
    lock.lock();
    --s.threads;
    // With no thread at all the task would never run: run it here.
    if (s.threads == 0 && !s.queue.empty()) {
      auto t = std::move(s.queue.front());
      s.queue.pop_front();
      lock.unlock();
      async_runtime_detail::run_guarded(t);
    }
  }
}

void AsyncRuntime::shutdown() {
  if (!state_) return;
  State& s = *state_;
  {
    std::unique_lock lock(s.mu);
    s.stopping = true;
    s.cv.notify_all();
    s.drained.wait(lock, [&] { return s.threads == 0; });
  }
  if (s.guard) {
    s.guard.reset();
    for (auto& t : s.workers) {
      if (t.joinable()) t.join();
    }
  }
}

std::size_t AsyncRuntime::worker_count() const { return state_->workers.size(); }

std::size_t AsyncRuntime::blocking_threads() const {
  std::lock_guard lock(state_->mu);
  return state_->threads;
}

}  // namespace kova
