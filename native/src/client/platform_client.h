#pragma once
// The terminal's client of the platform over HTTPS. A relative path is
// answered with a JSON document or a member-facing error text; three roads
// hide behind one call: data-API paths with the bearer token, trade portal
// reads ("/api/trade-portal/...") through the portal client with a short
// answer cache, and crypto workspace reads ("/api/crypto-app/...") with a
// session cookie the platform hands out.
//
// Every call blocks until its answer is complete; run it off the main thread.
// Nothing is logged. The token is sent only to the configured platform
// address: a path that does not start with a single "/" or holds a control
// character, blank, "\" or "#" is refused before any request.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/client/json_doc.h"

namespace kova::client {

// Status texts.
inline constexpr std::string_view kNoConnection = "No connection to the platform.";
inline constexpr std::string_view kWarmingUp = "Warming up, one moment.";
inline constexpr std::string_view kTooManyRequests = "Too many requests, retrying shortly.";
inline constexpr std::string_view kUnreadableAnswer = "The server sent an unreadable answer.";
inline constexpr std::string_view kNotAPlatformPath = "That is not a platform path.";

struct StatusAndBody {
  uint16_t status = 0;
  JsonDoc body;
};

// One GET of a data-API path; the caller reads the status. Errors: "No
// connection to the platform.", "The server answered {status} with an
// unreadable body."
Result<StatusAndBody> platform_request(std::string_view access_token, std::string_view path);

// The fetch by relative path with its three roads. Errors include the
// sentinel "401" (kRefusedToken) when the platform refused the token. A path
// that fails `platform_path_safe` (not "/api/...", "..", "//", "\\", "@",
// "#", control bytes, blanks, encoded dots or slashes) is refused with
// kNotAPlatformPath before anything is sent.
JsonResult platform_fetch(std::string_view access_token, std::string_view path);

// The message of a platform error body: of "error", "message", "detail" the
// first that holds a string; none when that string is empty.
std::optional<std::string> error_text_from_json(const boost::json::value& body);

struct BytesFailure {
  uint16_t status = 0;  // 0 when there was no status to report
  std::string text;
};

// A download of at most `limit` bytes (exactly `limit` is fine).
tl::expected<std::string, BytesFailure> platform_get_bytes(std::string_view access_token,
                                                           std::string_view path, uint64_t limit);

// platform_fetch with the member's access token; "the member is not signed
// in" without one (no request is made), and "the session was not accepted"
// in place of the sentinel.
JsonResult member_get(const std::optional<std::string>& access_token, std::string_view path);

// A pane's write: `body` (JSON text) is sent to `path`. Trade portal paths
// ("/api/trade-portal/...") go through the portal's allow-listed write routes
// while the count of portal writes in flight is raised, and the portal read
// cache is emptied afterwards; other paths are POSTed to the platform with
// the bearer token and their statuses read as for a fetch.
JsonResult platform_write(std::string_view access_token, std::string_view path,
                          std::string_view body);

// The crypto workspace session cookie ("name=value"), process-wide.
void crypto_session_cookie_clear();
std::optional<std::string> crypto_session_cookie();

// Empties the trade portal read cache (after a portal write, and in tests).
void portal_answer_cache_clear();

}  // namespace kova::client
