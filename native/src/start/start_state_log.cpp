#include "native/src/start/start_state_log.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "native/src/app/app.h"
#include "native/src/start/diag_bridge.h"

namespace kova {

namespace start_state_log_detail {

// The log is process-wide like the start-up log it writes to.
std::atomic<bool> g_first_window{false};
std::atomic<bool> g_first_window_logged{false};
std::mutex g_state_mu;
std::optional<std::string> g_last_state_line;

}  // namespace start_state_log_detail

void mark_first_window_opened() { start_state_log_detail::g_first_window = true; }

void reset_start_state_log() {
  namespace d = start_state_log_detail;
  d::g_first_window = false;
  d::g_first_window_logged = false;
  std::lock_guard lock(d::g_state_mu);
  d::g_last_state_line.reset();
}

void log_main_window_opened(const App& app) {
  namespace d = start_state_log_detail;
  if (!d::g_first_window_logged.exchange(true)) {
    const char* screen = app.access_token.empty() ? "sign-in screen"
                         : app.notice_accepted    ? "desk"
                                                  : "legal notice";
    startup::log_line(std::string("main window opened (") + screen + ")");
  }
  mark_first_window_opened();
}

void log_start_state(const App& app) {
  namespace d = start_state_log_detail;
  if (!d::g_first_window) return;
  const char* line =
      app.access_token.empty() ? "waiting: sign-in screen shown, not signed in yet"
      : !app.notice_accepted
          ? "waiting: legal notice shown, not yet accepted (Accept & Continue / Decline & Exit)"
          : "notice accepted: the desk is open";
  std::lock_guard lock(d::g_state_mu);
  if (d::g_last_state_line == line) return;
  d::g_last_state_line = line;
  startup::log_line(line);
}

}  // namespace kova
