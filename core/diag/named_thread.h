#pragma once
// Named worker threads whose failures are reported and end only themselves.

#include <functional>
#include <string>
#include <thread>

#include "platform/error.h"

namespace kova {

// Starts a thread named `name` running `body`. The kernel sees the first 15
// bytes of the name; reports and logs use the whole name. Whatever `body`
// throws (a `kova::panic` included) is caught at the top of the thread and
// written by `panic_report` in the installed form; the thread then ends and
// the rest of the program goes on. The thread also gets an alternate stack so
// that a stack overflow in it is reported before the process ends.
// Fails, with the system's text, only when no thread can be started.
// The caller joins or detaches the returned thread (dropping a joinable
// std::thread ends the process, hence [[nodiscard]]).
[[nodiscard]] Result<std::thread> spawn_named_thread(std::string name,
                                                     std::function<void()> body);

// The same for a thread nobody waits for: it is detached at once. Callers that
// ignore a failure to start simply drop the result.
Result<void> spawn_detached_named_thread(std::string name, std::function<void()> body);

}  // namespace kova
