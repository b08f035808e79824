#include "core/diag/named_thread.h"

#include <exception>
#include <system_error>

#include "core/diag/crash_report.h"

namespace kova {

Result<std::thread> spawn_named_thread(std::string name, std::function<void()> body) {
  try {
    return std::thread([name = std::move(name), body = std::move(body)]() noexcept {
      set_current_thread_name(name);
      prepare_thread_for_fatal_signals();
      try {
        body();
      } catch (...) {
        // A report that fails itself (no memory) must not take the process down.
        try {
          panic_report(panic_info_from_exception(std::current_exception()));
        } catch (...) {
        }
      }
    });
  } catch (const std::system_error& e) {
    return fail(std::string("cannot start thread: ") + e.what(), ErrorKind::limit);
  }
}

Result<void> spawn_detached_named_thread(std::string name, std::function<void()> body) {
  auto thread = spawn_named_thread(std::move(name), std::move(body));
  if (!thread) return tl::unexpected(thread.error());
  thread->detach();
  return {};
}

}  // namespace kova
