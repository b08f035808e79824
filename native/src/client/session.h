#pragma once
// The signed-in session: its record and file ("session.json", tokens sealed
// for the current user), the test for renewing the access token, the member
// key personal settings are filed under, and apply_session, the one way a
// session is installed or removed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova {

// An empty access token means signed out; the refresh token may be empty.
struct SavedSession {
  std::string email;
  std::string access_token;
  std::string refresh_token;
  bool operator==(const SavedSession&) const = default;
};

// Reads "session.json". Each member is optional (empty text); unknown members
// are ignored; a repeated member, a member of another kind or trailing text is
// an error. A sealed token that cannot be opened (another user or machine)
// reads as empty; a plain token reads as it stands.
Result<SavedSession> saved_session_from_json(std::string_view text);

// The file's text: {"email":..,"access_token":..,"refresh_token":..} in this
// order, the two tokens sealed ("sealed:" and hexadecimal). An empty token
// stays empty. Fails only when sealing fails.
Result<std::string> saved_session_to_json(const SavedSession& session);

// "session.json" in `settings_dir`: read (absent or unreadable gives none),
// written atomically, deleted (failures ignored).
std::optional<SavedSession> load_session_file(const std::filesystem::path& settings_dir);
Result<void> save_session_file(const std::filesystem::path& settings_dir, const SavedSession& session);
void delete_session_file(const std::filesystem::path& settings_dir);

// True when the token's "exp" is within 900 s of `now_secs`, or cannot be read.
bool access_token_expires_soon(std::string_view access_token, int64_t now_secs);

// 16 lower-case hex digits of FNV-1a-64 of the trimmed, lower-cased e-mail;
// none when the trimmed e-mail is empty.
std::optional<std::string> member_key(std::string_view email);

// Installs the member key of `email` (process-wide). When it changes, the
// listener (the appearance settings install the member's theme) is called
// with the new key. Returns true when the key changed.
bool set_member_hash_key(std::string_view email);
std::optional<std::string> current_member_key();
void set_member_key_listener(std::function<void(const std::optional<std::string>&)> listener);

// The session part of the application state.
struct SessionFields {
  std::string member_email;
  std::string access_token;
  std::string refresh_token;
  bool notice_accepted = false;
};

// What other parts do when the session changes; each hook may be empty.
struct SessionEffects {
  // The member changed: the live stream's shared status is reset and its
  // tape workers are told to reset.
  std::function<void()> reset_live_stream;
  std::function<void()> clear_playground_cache;
  std::function<void()> clear_answer_stamps;
  // The live stream's access token (none at sign-out).
  std::function<void(std::optional<std::string>)> live_token;
  std::function<void(bool)> agent_port_set_signed_in;
  // Where "session.json" lives; empty skips the file.
  std::filesystem::path settings_dir;
};

// Installs `next` (the empty session signs out), in a fixed order: notice
// flag, member key, the previous member's caches when the member changes
// (crypto cookie, live stream, playground, pushed documents, answer stamps),
// then the file, the live token, the portal token and the agent port.
void apply_session(SessionFields& fields, const SavedSession& next, const SessionEffects& effects);

}  // namespace kova
