#include "native/src/session/session.h"

#include <mutex>

#include <boost/json.hpp>

#include "core/files/atomic_file.h"
#include "core/json/json.h"
#include "native/src/agents/agents_state.h"
#include "native/src/client/platform_client.h"
#include "native/src/client/trade_portal.h"
#include "native/src/app/app.h"
#include "native/src/push/push_store.h"

namespace kova {
namespace session_detail {

// Base64 of either alphabet, "=" skipped anywhere, an incomplete last byte
// dropped; none on any other character.
std::optional<std::string> lenient_base64(std::string_view text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+' || c == '-')
      v = 62;
    else if (c == '/' || c == '_')
      v = 63;
    else if (c == '=')
      continue;
    else
      return std::nullopt;
    acc = ((acc << 6) | static_cast<uint32_t>(v)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace session_detail

std::optional<SavedSession> load_session_file(const std::filesystem::path& settings_dir) {
  Result<std::string> bytes = read_file_bytes(settings_dir / "session.json", 1 << 20);
  if (!bytes) return std::nullopt;
  Result<SessionRead> s = saved_session_from_json(*bytes);
  if (!s) return std::nullopt;
  return s->session;
}

Result<void> save_session_file(const std::filesystem::path& settings_dir,
                               const SavedSession& session) {
  Result<std::string> text = session_file_text(session);
  if (!text) return tl::unexpected(text.error());
  return write_file_atomic(settings_dir / "session.json", *text);
}

void delete_session_file(const std::filesystem::path& settings_dir) {
  std::error_code ec;
  std::filesystem::remove(settings_dir / "session.json", ec);
}

bool access_token_expires_soon(std::string_view access_token, int64_t now_secs) {
  const size_t dot = access_token.find('.');
  if (dot == std::string_view::npos) return true;
  std::string_view payload = access_token.substr(dot + 1);
  payload = payload.substr(0, payload.find('.'));
  std::optional<std::string> decoded = session_detail::lenient_base64(payload);
  if (!decoded) return true;
  Result<boost::json::value> v = json::parse_strict(*decoded);
  if (!v || !v->is_object()) return true;
  const boost::json::value* exp = v->get_object().if_contains("exp");
  if (!exp) return true;
  int64_t e;
  if (exp->is_int64()) {
    e = exp->get_int64();
  } else if (exp->is_uint64()) {
    e = INT64_MAX;  // beyond int64: far in the future
  } else if (exp->is_double()) {
    const double d = exp->get_double();
    if (!(d == d)) return true;
    e = d >= 9.2e18 ? INT64_MAX : d <= 0 ? 0 : static_cast<int64_t>(d);
  } else {
    return true;
  }
  if (e < 0) e = 0;
  return now_secs >= e - 900;  // now + 900 >= exp, without overflow
}

void apply_session(App& app, const SavedSession& next, const SessionEffects& fx) {
  const bool sign_out = next.access_token.empty();
  if (sign_out) app.notice_accepted = false;
  // The appearance store files a member's look under the member key: without
  // it a new member's changes would land in the previous member's entry (or
  // in none), and changes made after a sign-out in the last member's.
  if (fx.member_look) fx.member_look(sign_out ? std::nullopt : member_key(next.email));
  if (sign_out || next.email != app.member_email) {
    client::crypto_session_cookie_clear();
    if (fx.reset_live_stream) fx.reset_live_stream();
    if (fx.clear_playground_cache) fx.clear_playground_cache();
    push_store_clear_member();
    if (fx.clear_answer_stamps) fx.clear_answer_stamps();
  }
  if (sign_out) {
    if (!app.settings_dir.empty()) delete_session_file(app.settings_dir);
    if (fx.live_command) fx.live_command(LiveCommand{LiveCommand::Kind::access_token, std::nullopt});
    client::reset_portal_session();
  } else {
    // A failed write leaves the session installed in memory; the next renewal
    // writes the file again.
    if (!app.settings_dir.empty()) (void)save_session_file(app.settings_dir, next);
    if (fx.live_command) fx.live_command(LiveCommand{LiveCommand::Kind::access_token, next.access_token});
  }
  app.member_email = next.email;
  app.access_token = next.access_token;
  app.refresh_token = next.refresh_token;
}

}  // namespace kova
