#pragma once
// The client of the trade portal: the member's access token is exchanged for
// a pair of portal session cookies (kept up to six hours), and only the
// allow-listed read and write routes are reached. Blocking; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "native/src/client/json_doc.h"

namespace kova::client {

// Outcomes of one portal request.
struct PortalNoSession {};
struct PortalNotAccepted {
  std::string text;  // the portal's "error", "no portal session" or "http {status}"
};
struct PortalUnreachable {};
struct PortalTimedOut {};
struct PortalStatus {
  uint16_t code = 0;
  JsonDoc body;  // a JSON null when the body did not read
};
struct PortalOk {
  JsonDoc body;
};
using PortalAnswer = std::variant<PortalNoSession, PortalNotAccepted, PortalUnreachable,
                                  PortalTimedOut, PortalStatus, PortalOk>;

struct PaperEligibility {
  bool eligible = false;
  std::string text_en;
  std::string text_ar;
  int64_t checked_at_ms = 0;  // monotonic
};

// The route of a path (up to its first "?") against the two lists.
bool is_portal_read_route(std::string_view path);
bool is_portal_write_route(std::string_view path);

// The allow-listed call: without a body a read (GET), with one a write (POST).
// A path outside its list is refused locally with "not a path the Trading
// tools may reach" and nothing is sent. Error texts are the member-facing ones
// (read and write differ where a write may have reached the portal).
// `access_token` is the member's session token (empty: signed out).
JsonResult trade_portal_call(std::string_view access_token, std::string_view path,
                             const boost::json::value* body);

// One request with session handling (exchange, one retry after an expired
// session) and no route check.
// The portal session follows the token it is called with: a different token
// drops the cookie and the paper-eligibility record; an empty one answers
// PortalNoSession.
PortalAnswer trade_portal_request(std::string_view access_token, std::string_view path,
                                  const boost::json::value* body);

void remember_paper_eligibility(bool eligible, std::string text_en, std::string text_ar);
std::optional<PaperEligibility> paper_eligibility();

// Trade writes under way; while above zero the portal read cache serves
// answers up to 10 s old. The write job raises it before a write and lowers
// it after, then empties the read cache (portal_answer_cache_clear).
void portal_write_started();
void portal_write_finished();
int portal_writes_in_flight();

// Forgets the token, cookie and eligibility record (at sign-out).
void reset_portal_session();

// A 128-bit digest of an access token: what the portal's session and answer
// caches key on, so they hold no copy of the token.
std::pair<uint64_t, uint64_t> portal_token_digest(std::string_view token);

}  // namespace kova::client
