#include "native/src/client/platform_client.h"

#include "core/text/query_text.h"

#include <mutex>
#include <unordered_map>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/client/endpoints.h"
#include "native/src/client/http.h"
#include "native/src/client/trade_portal.h"
#include "platform/clock.h"

namespace kova::client {
namespace platform_client_detail {

JsonDoc to_doc(boost::json::value v) {
  return std::make_shared<const boost::json::value>(std::move(v));
}

std::string answered(int status) { return "The server answered " + std::to_string(status) + "."; }

HttpCall bearer_get(std::string url, std::string_view token, bool accept_json) {
  HttpCall call;
  call.url = std::move(url);
  if (accept_json) call.headers.push_back({"Accept", "application/json"});
  call.headers.push_back({"Authorization", "Bearer " + std::string(token)});
  return call;
}

// ---- trade portal answer cache ----

struct PortalCacheEntry {
  std::mutex mutex;
  bool has = false;
  int64_t stored_at_ms = 0;
  JsonResult answer = JsonDoc{};
};

std::mutex& portal_map_mutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<std::string, std::shared_ptr<PortalCacheEntry>>& portal_map() {
  static std::unordered_map<std::string, std::shared_ptr<PortalCacheEntry>> m;
  return m;
}

JsonResult portal_road(std::string_view access_token, std::string_view path) {
  const std::string rewritten =
      "/api/" + std::string(path.substr(std::string_view("/api/trade-portal/").size()));
  // Answers are kept per member: the token is part of the key.
  const auto [d0, d1] = portal_token_digest(access_token);
  const std::string key = std::to_string(d0) + ':' + std::to_string(d1) + '\n' + rewritten;
  std::shared_ptr<PortalCacheEntry> entry;
  {
    std::lock_guard lock(portal_map_mutex());
    auto& m = portal_map();
    if (m.size() > 64) m.clear();
    auto& slot = m[key];
    if (!slot) slot = std::make_shared<PortalCacheEntry>();
    entry = slot;
  }
  std::lock_guard lock(entry->mutex);
  const int64_t now = client_clock().monotonic_ms();
  if (entry->has && now - entry->stored_at_ms < 1'200) return entry->answer;
  if (entry->has && portal_writes_in_flight() > 0 && now - entry->stored_at_ms < 10'000)
    return entry->answer;
  entry->answer = trade_portal_call(access_token, rewritten, nullptr);
  entry->has = true;
  entry->stored_at_ms = client_clock().monotonic_ms();
  return entry->answer;
}

// ---- crypto workspace ----

std::mutex& crypto_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& crypto_slot() {
  static std::optional<std::string> c;
  return c;
}

constexpr std::string_view kCryptoUnreadable = "The crypto workspace sent an unreadable answer.";
constexpr std::string_view kNoCryptoConnection = "No connection to the crypto workspace.";

std::string_view trim_blank(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Opens a workspace session; the caller holds the slot's lock.
Result<std::string> crypto_launch(std::string_view token, const ServiceEndpoints& ep) {
  Result<std::string> url = service_url(ep.platform_base_url, "/api/crypto/launch");
  if (!url) return fail(std::string(kNoConnection), ErrorKind::network);
  HttpCall call = bearer_get(std::move(*url), token, true);
  call.method = "POST";
  call.headers.push_back({"Content-Type", "application/json"});
  call.body = "{}";
  HttpResult r = http_perform(call);
  if (!r) return fail(std::string(kNoConnection), ErrorKind::network);
  if (r->status == 401) return fail(std::string(kRefusedToken), ErrorKind::auth);
  if (r->status == 429) return fail(std::string(kTooManyRequests), ErrorKind::limit);
  if (r->status >= 400)
    return fail("The crypto workspace cannot be reached right now.", ErrorKind::network);
  Result<boost::json::value> v = json::parse_strict(r->body);
  if (!v) return fail(std::string(kCryptoUnreadable), ErrorKind::parse);
  std::string launch;
  if (const boost::json::object* o = v->if_object()) {
    if (const auto* l = o->if_contains("launch_url"); l && l->is_string()) launch = l->get_string();
  }
  const std::string prefix = ep.crypto_workspace_base_url + "/kova/launch?";
  const std::optional<Origin> want = url_origin(ep.crypto_workspace_base_url);
  const std::optional<Origin> got = url_origin(launch);
  bool clean = true;
  for (char ch : launch) {
    const auto u = static_cast<unsigned char>(ch);
    if (u <= 0x20 || u == 0x7f || ch == '\\' || ch == '#') clean = false;
  }
  if (!launch.starts_with(prefix) || !want || !got || !(*want == *got) || !clean)
    return fail("The crypto workspace sent an unexpected answer.", ErrorKind::refused);
  HttpCall open;
  open.url = launch;
  open.connect_timeout_ms = 30'000;
  open.total_timeout_ms = 30'000;
  open.max_redirects = 0;
  HttpResult o = http_perform(open);
  if (!o) return fail(std::string(kNoCryptoConnection), ErrorKind::network);
  for (const std::string& sc : o->header_values("set-cookie")) {
    std::string_view first =
        trim_blank(std::string_view(sc).substr(0, std::string_view(sc).find(';')));
    if (first.find('=') != std::string_view::npos && first.size() <= 399) return std::string(first);
  }
  return fail("The crypto workspace did not open a session.", ErrorKind::refused);
}

JsonResult crypto_road(std::string_view token, std::string_view path) {
  const std::string rewritten =
      "/api/" + std::string(path.substr(std::string_view("/api/crypto-app/").size()));
  const ServiceEndpoints ep = service_endpoints();
  Result<std::string> url = service_url(ep.crypto_workspace_base_url, rewritten);
  if (!url) return fail(std::string(kNotAPlatformPath), ErrorKind::refused);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string cookie;
    {
      std::lock_guard lock(crypto_mutex());
      if (crypto_slot()) {
        cookie = *crypto_slot();
      } else {
        Result<std::string> opened = crypto_launch(token, ep);
        if (!opened) return tl::unexpected(opened.error());
        crypto_slot() = *opened;
        cookie = std::move(*opened);
      }
    }
    HttpCall call;
    call.url = *url;
    call.headers = {{"Accept", "application/json"}, {"Cookie", cookie}};
    HttpResult r = http_perform(call);
    if (!r) return fail(std::string(kNoCryptoConnection), ErrorKind::network);
    if (r->status < 400) {
      Result<boost::json::value> v = json::parse_strict(r->body);
      if (!v) return fail(std::string(kCryptoUnreadable), ErrorKind::parse);
      return to_doc(std::move(*v));
    }
    if (r->status == 401 || r->status == 403) {
      {
        std::lock_guard lock(crypto_mutex());
        if (crypto_slot() == cookie) crypto_slot().reset();
      }
      if (attempt == 0) continue;
      return fail("The crypto workspace did not accept the session.", ErrorKind::auth);
    }
    if (r->status == 429) return fail(std::string(kTooManyRequests), ErrorKind::limit);
    Result<boost::json::value> v = json::parse_strict(r->body);
    if (v) {
      if (std::optional<std::string> t = error_text_from_json(*v))
        return fail(std::move(*t), ErrorKind::refused);
    }
    return fail("The crypto workspace answered " + std::to_string(r->status) + ".",
                ErrorKind::refused);
  }
  return fail("The crypto workspace did not accept the session.", ErrorKind::auth);
}

JsonResult data_api_road(std::string_view token, std::string_view path,
                         const std::optional<std::string>& post_body = std::nullopt) {
  Result<std::string> url = service_url(service_endpoints().platform_base_url, path);
  if (!url) return fail(std::string(kNotAPlatformPath), ErrorKind::refused);
  HttpCall call = bearer_get(std::move(*url), token, true);
  if (post_body) {
    call.method = "POST";
    call.headers.push_back({"Content-Type", "application/json"});
    call.body = *post_body;
  }
  HttpResult r = http_perform(call);
  if (!r) return fail(std::string(kNoConnection), ErrorKind::network);
  if (r->status == 202) return fail(std::string(kWarmingUp), ErrorKind::generic);
  if (r->status < 400) {
    Result<boost::json::value> v = json::parse_strict(r->body);
    if (!v) return fail(std::string(kUnreadableAnswer), ErrorKind::parse);
    return to_doc(std::move(*v));
  }
  if (r->status == 401) return fail(std::string(kRefusedToken), ErrorKind::auth);
  if (r->status == 429) return fail(std::string(kTooManyRequests), ErrorKind::limit);
  Result<boost::json::value> v = json::parse_strict(r->body);
  if (v) {
    if (std::optional<std::string> t = error_text_from_json(*v))
      return fail(std::move(*t), ErrorKind::refused);
  }
  return fail(answered(r->status), ErrorKind::refused);
}

}  // namespace platform_client_detail

std::optional<std::string> error_text_from_json(const boost::json::value& body) {
  const boost::json::object* o = body.if_object();
  if (!o) return std::nullopt;
  for (std::string_view key : {"error", "message", "detail"}) {
    const boost::json::value* v = o->if_contains(key);
    if (!v || !v->is_string()) continue;
    if (v->get_string().empty()) return std::nullopt;
    return std::string(v->get_string());
  }
  return std::nullopt;
}

Result<StatusAndBody> platform_request(std::string_view access_token, std::string_view path) {
  using namespace platform_client_detail;
  Result<std::string> url = service_url(service_endpoints().platform_base_url, path);
  if (!url) return fail(std::string(kNotAPlatformPath), ErrorKind::refused);
  HttpResult r = http_perform(bearer_get(std::move(*url), access_token, true));
  if (!r) return fail(std::string(kNoConnection), ErrorKind::network);
  Result<boost::json::value> v = json::parse_strict(r->body);
  if (!v)
    return fail("The server answered " + std::to_string(r->status) + " with an unreadable body.",
                ErrorKind::parse);
  return StatusAndBody{static_cast<uint16_t>(r->status), to_doc(std::move(*v))};
}

JsonResult platform_fetch(std::string_view access_token, std::string_view path) {
  using namespace platform_client_detail;
  // The one check of every path sent with the member's token (agents' and
  // documents' paths among them).
  if (!platform_path_safe(path)) return fail(std::string(kNotAPlatformPath), ErrorKind::refused);
  if (path.starts_with("/api/crypto-app/")) return crypto_road(access_token, path);
  if (path.starts_with("/api/trade-portal/")) return portal_road(access_token, path);
  return data_api_road(access_token, path);
}

JsonResult platform_write(std::string_view access_token, std::string_view path,
                          std::string_view body) {
  using namespace platform_client_detail;
  Result<boost::json::value> doc = json::parse_strict(body);
  if (!doc) return fail("The write could not be read as JSON.", ErrorKind::parse);
  if (path.starts_with("/api/trade-portal/")) {
    const std::string rewritten =
        "/api/" + std::string(path.substr(std::string_view("/api/trade-portal/").size()));
    portal_write_started();
    JsonResult r = trade_portal_call(access_token, rewritten, &*doc);
    portal_write_finished();
    portal_answer_cache_clear();
    return r;
  }
  return data_api_road(access_token, path, json::write(*doc));
}

tl::expected<std::string, BytesFailure> platform_get_bytes(std::string_view access_token,
                                                           std::string_view path, uint64_t limit) {
  Result<std::string> url = service_url(service_endpoints().platform_base_url, path);
  if (!url) return tl::unexpected(BytesFailure{0, std::string(kNotAPlatformPath)});
  HttpCall call;
  call.url = std::move(*url);
  call.headers.push_back({"Authorization", "Bearer " + std::string(access_token)});
  call.body_limit = limit + 1;
  call.shared_pool = true;
  HttpResult r = http_perform(call);
  if (!r) {
    if (r.error().status_seen > 0 && r.error().status_seen < 400)
      return tl::unexpected(BytesFailure{0, "The download was cut off."});
    if (r.error().status_seen >= 400)
      return tl::unexpected(BytesFailure{static_cast<uint16_t>(r.error().status_seen),
                                         platform_client_detail::answered(r.error().status_seen)});
    return tl::unexpected(BytesFailure{0, std::string(kNoConnection)});
  }
  if (r->status >= 400)
    return tl::unexpected(BytesFailure{static_cast<uint16_t>(r->status),
                                       platform_client_detail::answered(r->status)});
  if (r->over_limit || r->body.size() > limit)
    return tl::unexpected(BytesFailure{0, "The answer was larger than expected."});
  return std::move(r->body);
}

JsonResult member_get(const std::optional<std::string>& token, std::string_view path) {
  if (!token) return fail("the member is not signed in", ErrorKind::auth);
  JsonResult r = platform_fetch(*token, path);
  if (!r && r.error().text == kRefusedToken)
    return fail("the session was not accepted", ErrorKind::auth);
  return r;
}

void crypto_session_cookie_clear() {
  std::lock_guard lock(platform_client_detail::crypto_mutex());
  platform_client_detail::crypto_slot().reset();
}

std::optional<std::string> crypto_session_cookie() {
  std::lock_guard lock(platform_client_detail::crypto_mutex());
  return platform_client_detail::crypto_slot();
}

void portal_answer_cache_clear() {
  std::lock_guard lock(platform_client_detail::portal_map_mutex());
  platform_client_detail::portal_map().clear();
}

}  // namespace kova::client
