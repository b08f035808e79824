#pragma once
// The signed-in session beyond its record and file format (those are in
// native/src/client/saved_session.h): reading and writing "session.json" in
// the settings folder, the test for renewing the access token, and
// apply_session, the one way a session is installed or removed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "native/src/client/saved_session.h"
#include "native/src/live/live_services.h"
#include "platform/error.h"

namespace kova {

struct App;

// "session.json" in `settings_dir`: read (absent or unreadable gives none),
// written atomically with both tokens sealed, deleted (failures ignored).
std::optional<SavedSession> load_session_file(const std::filesystem::path& settings_dir);
Result<void> save_session_file(const std::filesystem::path& settings_dir,
                               const SavedSession& session);
void delete_session_file(const std::filesystem::path& settings_dir);

// True when the token's "exp" (second "."-part, base64 of either alphabet,
// "=" skipped) is within 900 s of `now_secs`, or cannot be read at all.
bool access_token_expires_soon(std::string_view access_token, int64_t now_secs);

// What other parts do when the session changes; part of the services the
// boot builds, each function may be empty until its owner fills it.
struct SessionEffects {
  // The member changed: the live stream's shared status is reset and its
  // tape workers are told to reset.
  std::function<void()> reset_live_stream;
  std::function<void()> clear_playground_cache;
  std::function<void()> clear_answer_stamps;
  // The live side's command channel (the token goes to the live stream).
  std::function<void(const LiveCommand&)> live_command;
  // The appearance store's member key (none: signed out).
  std::function<void(std::optional<std::string>)> member_look;
};

// Installs `next` (the empty session signs out), in this order: the notice
// flag (cleared at sign-out), the member key, the previous member's state when
// the member changes or signs out (crypto cookie, live stream, playground
// cache, pushed documents, answer stamps), then at sign-out the file is
// deleted and the tokens withdrawn, else the file written and the live
// stream, the trade portal and the agent port given the new state; last the
// App's three session fields. Main thread.
void apply_session(App& app, const SavedSession& next, const SessionEffects& effects);

}  // namespace kova
