#pragma once
// The signed-in session (e-mail and the two tokens), its file session.json
// with the tokens sealed for the current user, and the member key.
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova {

struct SavedSession {
  std::string email;
  std::string access_token;  // empty: signed out
  std::string refresh_token;
  bool operator==(const SavedSession&) const = default;
};

// What reading session.json gives: the session, and whether a token stood in
// the clear (a file written without sealing, which the boot seals again).
struct SessionRead {
  SavedSession session;
  bool plain_tokens = false;
};

// Reads session.json: three optional text members; unknown members skipped; a
// repeated member, a member of another kind or text after the object is an
// error. A sealed token ("sealed:" and hexadecimal digits) that cannot be
// unsealed reads as empty; a token without the prefix is read as it stands.
Result<SessionRead> saved_session_from_json(std::string_view text);

// session.json's text with both tokens sealed. Errors when sealing is not
// possible: the caller then writes no token at all.
Result<std::string> session_file_text(const SavedSession& session);

// The member key: FNV-1a-64 of the trimmed, lower-cased e-mail as 16
// lower-case hexadecimal digits; none for an e-mail that is empty once
// trimmed.
std::optional<std::string> member_key(std::string_view email);

}  // namespace kova
