#pragma once
// The client of the account service (the platform's sign-in authority): the
// sign-in, renewal and sign-out requests and the check of the token pair they
// return. Blocking; run on a worker thread. Passwords and tokens are only
// ever put into request bodies, never into texts this module returns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/src/client/json_doc.h"
#include "native/src/client/saved_session.h"

namespace kova::client {

struct AccountFailure {
  uint16_t status = 0;  // 0 when no answer arrived
  std::string text;
};

// POST account_service_base_url + path with a JSON body; no redirect is
// followed (the body carries a password or a refresh token). A 2xx/3xx body
// that is not JSON gives a JSON null.
tl::expected<JsonDoc, AccountFailure> account_service_post(std::string_view path,
                                                           const boost::json::value& body);

struct TokenPair {
  std::string access_token;
  std::optional<std::string> refresh_token;
};

// The pair of an answer whose "access_token" looks like a JWT.
std::optional<TokenPair> token_pair_from_json(const boost::json::value& answer);

// At most 4,095 bytes, exactly three "."-separated parts, each non-empty and
// made of ASCII letters, digits, "-" and "_".
bool looks_like_jwt(std::string_view text);

inline constexpr std::string_view kUnexpectedAccountAnswer =
    "The account service sent an unexpected answer.";

// Signs in with the e-mail as given and the password.
Result<SavedSession> sign_in_job(const std::string& email, const std::string& password);

struct RenewFailure {
  bool ended = false;  // the service refused the refresh token for good
  std::string text;
};
using RenewResult = tl::expected<SavedSession, RenewFailure>;

RenewResult renew_session_job(const std::string& email, const std::string& refresh_token);

// Tells the service the refresh token is no longer used; the answer is
// returned but callers drop it.
tl::expected<JsonDoc, AccountFailure> sign_out_job(const std::string& refresh_token);

}  // namespace kova::client
