#pragma once
// The asynchronous run time: a multi-threaded scheduler (one worker per
// logical processor) for short tasks, and a separate pool of at most 512
// threads for blocking work (platform reads, parsing, file jobs). Plain
// interface; the scheduler's library stays inside its one source file.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/error.h"

namespace kova {

struct RuntimeSettings {
  std::size_t workers = 0;           // 0: one per logical processor
  std::size_t max_blocking = 512;    // blocking threads are made on demand up to this
  int blocking_idle_ms = 10'000;     // an idle blocking thread ends after this
};

class AsyncRuntime {
 public:
  // Errors: the worker threads cannot be started ("the futures executor could
  // not be created" is the start-up's text for it).
  static Result<std::unique_ptr<AsyncRuntime>> create(RuntimeSettings settings = {});
  ~AsyncRuntime();

  // Runs `task` on a scheduler worker. Thread-safe.
  void spawn(std::function<void()> task);
  // Runs `task` on the blocking pool. Thread-safe. Exceptions thrown by either
  // kind of task are caught and reported; they end neither the pool nor the
  // program.
  void spawn_blocking(std::function<void()> task);
  // Waits for queued tasks to finish and stops every thread. Idempotent.
  void shutdown();

  std::size_t worker_count() const;
  std::size_t blocking_threads() const;

  struct State;

 private:
  explicit AsyncRuntime(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kova
