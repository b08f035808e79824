#include "native/src/client/session.h"

#include <mutex>
#include <span>

#include <boost/json.hpp>

#include "core/base/hash.h"
#include "core/files/atomic_file.h"
#include "core/json/json.h"
#include "core/text/white_space.h"
#include "native/src/client/platform_client.h"
#include "native/src/client/trade_portal.h"
#include "native/src/push/push_store.h"
#include "platform/seal.h"

namespace kova {
namespace session_detail {

constexpr std::string_view kSealLabel = "kova session token";
constexpr std::string_view kSealedPrefix = "sealed:";

std::string to_hex(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::optional<std::vector<uint8_t>> from_hex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::string open_token(std::string_view stored) {
  if (!stored.starts_with(kSealedPrefix)) return std::string(stored);
  std::optional<std::vector<uint8_t>> blob = from_hex(stored.substr(kSealedPrefix.size()));
  if (!blob) return {};
  Result<std::vector<uint8_t>> plain = unseal_for_user(kSealLabel, *blob);
  if (!plain) return {};
  return std::string(plain->begin(), plain->end());
}

Result<std::string> seal_token(std::string_view token) {
  if (token.empty()) return std::string();
  Result<std::vector<uint8_t>> blob =
      seal_for_user(kSealLabel, std::span(reinterpret_cast<const uint8_t*>(token.data()), token.size()));
  if (!blob) return tl::unexpected(blob.error());
  return std::string(kSealedPrefix) + to_hex(*blob);
}

// Base64 of either alphabet, "=" skipped anywhere, an incomplete last byte
// dropped; none on any other character.
std::optional<std::string> lenient_base64(std::string_view text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+' || c == '-') v = 62;
    else if (c == '/' || c == '_') v = 63;
    else if (c == '=') continue;
    else return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  return out;
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::mutex& key_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& key_slot() {
  static std::optional<std::string> k;
  return k;
}
std::function<void(const std::optional<std::string>&)>& key_listener() {
  static std::function<void(const std::optional<std::string>&)> l;
  return l;
}

}  // namespace session_detail

Result<SavedSession> saved_session_from_json(std::string_view text) {
  Result<boost::json::value> v = json::parse_strict(text);
  if (!v) return tl::unexpected(v.error());
  const boost::json::object* o = v->if_object();
  if (!o) return fail("session file is not an object", ErrorKind::parse);
  SavedSession s;
  for (const auto& [key, value] : *o) {
    std::string* field = key == "email"           ? &s.email
                         : key == "access_token"  ? &s.access_token
                         : key == "refresh_token" ? &s.refresh_token
                                                  : nullptr;
    if (!field) continue;
    if (!value.is_string()) return fail("session member " + std::string(key) + " is not text", ErrorKind::parse);
    *field = value.get_string();
  }
  s.access_token = session_detail::open_token(s.access_token);
  s.refresh_token = session_detail::open_token(s.refresh_token);
  return s;
}

Result<std::string> saved_session_to_json(const SavedSession& session) {
  Result<std::string> access = session_detail::seal_token(session.access_token);
  if (!access) return tl::unexpected(access.error());
  Result<std::string> refresh = session_detail::seal_token(session.refresh_token);
  if (!refresh) return tl::unexpected(refresh.error());
  std::string out = "{\"email\":";
  json::append_quoted(out, session.email);
  out += ",\"access_token\":";
  json::append_quoted(out, *access);
  out += ",\"refresh_token\":";
  json::append_quoted(out, *refresh);
  out += "}";
  return out;
}

std::optional<SavedSession> load_session_file(const std::filesystem::path& settings_dir) {
  Result<std::string> bytes = read_file_bytes(settings_dir / "session.json", 1 << 20);
  if (!bytes) return std::nullopt;
  Result<SavedSession> s = saved_session_from_json(*bytes);
  if (!s) return std::nullopt;
  return *s;
}

Result<void> save_session_file(const std::filesystem::path& settings_dir, const SavedSession& session) {
  Result<std::string> text = saved_session_to_json(session);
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
    e = exp->get_uint64() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(exp->get_uint64());
  } else if (exp->is_double()) {
    const double d = exp->get_double();
    if (!(d == d)) return true;
    e = d >= 9.2e18 ? INT64_MAX : d <= 0 ? 0 : static_cast<int64_t>(d);
  } else {
    return true;
  }
  if (e < 0) e = 0;
  // now + 900 >= exp, without overflow.
  return now_secs >= e - 900;
}

std::optional<std::string> member_key(std::string_view email) {
  std::string_view t = trim_white_space(email);
  if (t.empty()) return std::nullopt;
  std::string lower;
  lower.reserve(t.size());
  for (char c : t) lower.push_back(session_detail::lower_ascii(c));
  const uint64_t h = fnv1a64(lower);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) out[static_cast<size_t>(15 - i)] = digits[(h >> (i * 4)) & 15];
  return out;
}

bool set_member_hash_key(std::string_view email) {
  std::optional<std::string> next = member_key(email);
  std::function<void(const std::optional<std::string>&)> listener;
  {
    std::lock_guard lock(session_detail::key_mutex());
    if (session_detail::key_slot() == next) return false;
    session_detail::key_slot() = next;
    listener = session_detail::key_listener();
  }
  if (listener) listener(next);
  return true;
}

std::optional<std::string> current_member_key() {
  std::lock_guard lock(session_detail::key_mutex());
  return session_detail::key_slot();
}

void set_member_key_listener(std::function<void(const std::optional<std::string>&)> listener) {
  std::lock_guard lock(session_detail::key_mutex());
  session_detail::key_listener() = std::move(listener);
}

void apply_session(SessionFields& fields, const SavedSession& next, const SessionEffects& effects) {
  const bool sign_out = next.access_token.empty();
  if (sign_out) fields.notice_accepted = false;
  set_member_hash_key(sign_out ? std::string_view() : std::string_view(next.email));
  if (sign_out || next.email != fields.member_email) {
    client::crypto_session_cookie_clear();
    if (effects.reset_live_stream) effects.reset_live_stream();
    if (effects.clear_playground_cache) effects.clear_playground_cache();
    push_store_clear_member();
    if (effects.clear_answer_stamps) effects.clear_answer_stamps();
  }
  if (sign_out) {
    if (!effects.settings_dir.empty()) delete_session_file(effects.settings_dir);
    if (effects.live_token) effects.live_token(std::nullopt);
    client::set_current_member(std::nullopt);
    if (effects.agent_port_set_signed_in) effects.agent_port_set_signed_in(false);
  } else {
    // A failed write leaves the session installed in memory; the next renewal
    // writes the file again.
    if (!effects.settings_dir.empty()) (void)save_session_file(effects.settings_dir, next);
    if (effects.live_token) effects.live_token(next.access_token);
    client::set_current_member(next.access_token);
    if (effects.agent_port_set_signed_in) effects.agent_port_set_signed_in(fields.notice_accepted);
  }
  fields.member_email = next.email;
  fields.access_token = next.access_token;
  fields.refresh_token = next.refresh_token;
}

}  // namespace kova
