#include "native/src/client/saved_session.h"

#include <vector>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/base/hash.h"
#include "core/json/json.h"
#include "platform/seal.h"
#include "core/text/symbol_text.h"

namespace kova {

namespace saved_session_detail {

constexpr std::string_view kSealedPrefix = "sealed:";
constexpr std::string_view kSealLabel = "session.json";

std::optional<std::vector<uint8_t>> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(hex.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::string to_hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The token, and whether it stood in the clear.
std::pair<std::string, bool> open_token(std::string_view stored) {
  if (stored.empty()) return {"", false};
  if (!stored.starts_with(kSealedPrefix)) return {std::string(stored), true};
  auto blob = from_hex(stored.substr(kSealedPrefix.size()));
  if (!blob) return {"", false};
  auto plain = unseal_for_user(kSealLabel, *blob);
  if (!plain) return {"", false};
  return {std::string(plain->begin(), plain->end()), false};
}

Result<std::string> seal_token(std::string_view token) {
  if (token.empty()) return std::string();
  auto blob = seal_for_user(kSealLabel, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(token.data()),
                                                                  token.size()));
  if (!blob) return tl::unexpected(blob.error());
  return std::string(kSealedPrefix) + to_hex(*blob);
}

}  // namespace saved_session_detail

Result<SessionRead> saved_session_from_json(std::string_view text) {
  namespace d = saved_session_detail;
  auto doc = json::parse_strict(text);
  if (!doc) return tl::unexpected(doc.error());
  const auto* o = doc->if_object();
  if (!o) return fail("session: expected object", ErrorKind::parse);
  std::string fields[3];
  const char* keys[3] = {"email", "access_token", "refresh_token"};
  for (int i = 0; i < 3; ++i) {
    if (const auto* v = o->if_contains(keys[i])) {
      if (!v->is_string()) return fail(std::string("session.") + keys[i] + ": expected text", ErrorKind::parse);
      fields[i] = std::string(v->get_string());
    }
  }
  SessionRead r;
  r.session.email = fields[0];
  auto [access, access_plain] = d::open_token(fields[1]);
  auto [refresh, refresh_plain] = d::open_token(fields[2]);
  r.session.access_token = std::move(access);
  r.session.refresh_token = std::move(refresh);
  r.plain_tokens = access_plain || refresh_plain;
  return r;
}

Result<std::string> session_file_text(const SavedSession& session) {
  namespace d = saved_session_detail;
  auto access = d::seal_token(session.access_token);
  if (!access) return tl::unexpected(access.error());
  auto refresh = d::seal_token(session.refresh_token);
  if (!refresh) return tl::unexpected(refresh.error());
  boost::json::object o;
  o["email"] = session.email;
  o["access_token"] = *access;
  o["refresh_token"] = *refresh;
  return json::write(o, json::WriteOptions{json::KeyOrder::insertion});
}

std::optional<std::string> member_key(std::string_view email) {
  while (!email.empty() && std::isspace(static_cast<unsigned char>(email.front()))) email.remove_prefix(1);
  while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back()))) email.remove_suffix(1);
  if (email.empty()) return std::nullopt;
  return fmt::format("{:016x}", fnv1a64(ascii_lower_text(email)));
}

}  // namespace kova
