#include "native/src/start/start_state_log.h"

#include <string>

#include "native/src/app/app.h"
#include "native/src/start/diag_bridge.h"

namespace kova {

void log_main_window_opened(App& app) {
  StartStateLog& log = app.start_log;
  if (!log.first_window_logged) {
    log.first_window_logged = true;
    const char* screen = app.access_token.empty() ? "sign-in screen"
                         : app.notice_accepted    ? "desk"
                                                  : "legal notice";
    startup::log_line(std::string("main window opened (") + screen + ")");
  }
  log.first_window = true;
}

void log_start_state(App& app) {
  StartStateLog& log = app.start_log;
  if (!log.first_window) return;
  const char* line =
      app.access_token.empty() ? "waiting: sign-in screen shown, not signed in yet"
      : !app.notice_accepted
          ? "waiting: legal notice shown, not yet accepted (Accept & Continue / Decline & Exit)"
          : "notice accepted: the desk is open";
  if (log.last_line == line) return;
  log.last_line = line;
  startup::log_line(line);
}

}  // namespace kova
