#pragma once
// The single-instance guard: only one copy of the terminal per user shows
// windows. The first copy holds an exclusive lock on a lock file and answers,
// over a local socket beside it, later copies that ask whether it shows a
// window and ask it to come to the front.
//
// Lock and socket live in $XDG_RUNTIME_DIR (when it is an absolute, private
// folder of this user), else in the local program folder:
//   kova-terminal-main-window.lock, kova-terminal-main-window.sock
// The lock is an flock on a descriptor opened close-on-exec, so a copy started
// again by this process does not inherit it; the kernel drops it when the
// process ends, however it ends.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/error.h"

namespace kova {

class Clock;

struct InstancePaths {
  std::filesystem::path lock_file;
  std::filesystem::path socket_file;
};

// Where the guard's files are for the current user (the folder is created
// when it is the local program folder). Errors: no usable folder.
Result<InstancePaths> instance_paths();

// What a later copy asks the first one.
enum class FrontRequest {
  ask,             // "do you show a window?"
  bring_to_front,  // "show your windows and bring them to the front"
};

// The first copy's answer: the number of program windows it shows (ask) or
// brought forward (bring_to_front); 0 means it shows none, kStillStarting
// that its first window is still to come.
using FrontHandler = std::function<int(FrontRequest)>;
inline constexpr int kStillStarting = -1;

// What the asking copy learns.
struct CopyAnswer {
  uint32_t pid = 0;  // the answering process (from the socket's credentials)
  int windows = 0;
  // The copy holds the lock but has no window yet (it is starting); windows is 0.
  bool starting = false;
};

// The lock held by this process; move-only. Destroying it stops the answerer
// and releases the lock.
class InstanceGuard {
 public:
  // Takes the lock when no other process holds it: a guard, or nothing when
  // another copy holds the lock. Errors: the lock file cannot be opened.
  static Result<std::optional<InstanceGuard>> try_claim(const InstancePaths& paths);

  InstanceGuard(InstanceGuard&&) noexcept;
  InstanceGuard& operator=(InstanceGuard&&) noexcept;
  ~InstanceGuard();

  // Starts the thread "kova-instance" that answers later copies; `handler` is
  // called on that thread, one request at a time, and must be thread-safe
  // (the terminal hands the request to its window thread and waits for the
  // count; a later copy waits at most about 2 s for the answer). While no
  // handler is set, or the handler returns a negative count, the answer is
  // "starting". An exception from the handler counts as 0 windows. When the
  // answerer already runs only the handler is replaced: the socket never
  // goes away in between. Errors: the socket cannot be bound.
  Result<void> start_answerer(FrontHandler handler);
  // Replaces the handler of the running answerer (for example once the
  // window exists); requests already being answered finish with the old one.
  void set_front_handler(FrontHandler handler);
  // Stops and joins the answerer and removes its socket; nothing when none runs.
  void stop_answerer();

  const InstancePaths& paths() const;

 private:
  struct State;
  explicit InstanceGuard(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Asks the copy that holds the lock at `paths`. Nothing when no copy answers
// (no socket, nobody listening, no well-formed answer within `timeout_ms`, or
// the answerer belongs to another user).
std::optional<CopyAnswer> ask_running_copy(const InstancePaths& paths, FrontRequest request,
                                           int timeout_ms = 2000);

// The process that holds the lock at `paths` (from /proc/locks); nothing when
// the lock is free or cannot be examined.
std::optional<uint32_t> instance_lock_holder(const InstancePaths& paths);

// How long a later copy waits for the copy that holds the lock.
struct CopyWait {
  int starting_ms = 60'000;     // for a copy that answers "starting" to show its window
  int unanswered_ms = 3'000;    // for a lock holder whose answerer is not up yet
  int poll_ms = 200;            // between two questions
  int answer_timeout_ms = 2'000;  // for each answer
};

// Asks the copy that holds the lock at `paths` like ask_running_copy, and
// while it answers "starting" asks again every poll_ms until it answers with
// its windows (so bring_to_front reaches the window once it exists) or
// starting_ms have passed (then its last "starting" answer is returned).
// While the lock is held but nobody answers, asks again for up to
// unanswered_ms before giving up with nothing. Waits on `clock`; blocks the
// calling thread.
std::optional<CopyAnswer> wait_for_running_copy(const InstancePaths& paths, FrontRequest request, Clock& clock,
                                                const CopyWait& wait = {});

// --- The process-wide guard the start-up uses (at instance_paths()). ---

enum class InstanceClaim {
  first_copy,         // this process now holds the lock (kept until release)
  another_copy_runs,  // another process holds it
};

// Takes the lock into the process-wide slot and at once starts its answerer,
// which tells later copies that this one is starting until a handler is set.
// Calling it again while holding the lock gives first_copy. Errors as for
// instance_paths() and try_claim(); an answerer that cannot start is no error
// (start_instance_answerer tries again).
Result<InstanceClaim> claim_single_instance();

// Sets the handler of the process-wide answerer, starting the answerer when
// it does not run. Error when the lock is not held.
Result<void> start_instance_answerer(FrontHandler handler);

// Replaces the handler of the process-wide answerer. Error when the lock is
// not held.
Result<void> set_instance_front_handler(FrontHandler handler);

// Releases the process-wide lock and stops its answerer (the start-failure
// path does this just before it starts the program again). Safe to call when
// nothing is held.
void release_single_instance();

// Whether this process holds the process-wide lock.
bool holds_single_instance();

// ask_running_copy, instance_lock_holder and wait_for_running_copy (on the
// system clock) at instance_paths().
std::optional<CopyAnswer> ask_running_copy(FrontRequest request, int timeout_ms = 2000);
std::optional<uint32_t> instance_lock_holder();
std::optional<CopyAnswer> wait_for_running_copy(FrontRequest request, const CopyWait& wait = {});

}  // namespace kova
