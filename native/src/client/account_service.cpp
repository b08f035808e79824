#include "native/src/client/account_service.h"

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/client/endpoints.h"
#include "native/src/client/http.h"
#include "native/src/client/platform_client.h"

namespace kova::client {
namespace account_service_detail {

constexpr std::string_view kUnreachable =
    "Could not reach the account service. Check the connection and try again.";

bool jwt_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace account_service_detail

tl::expected<JsonDoc, AccountFailure> account_service_post(std::string_view path,
                                                           const boost::json::value& body) {
  Result<std::string> url = service_url(service_endpoints().account_service_base_url, path);
  if (!url)
    return tl::unexpected(AccountFailure{0, std::string(account_service_detail::kUnreachable)});
  HttpCall call;
  call.method = "POST";
  call.url = std::move(*url);
  call.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  call.body = json::write(body);
  call.max_redirects = 0;
  HttpResult r = http_perform(call);
  if (!r)
    return tl::unexpected(AccountFailure{0, std::string(account_service_detail::kUnreachable)});
  Result<boost::json::value> v = json::parse_strict(r->body);
  if (r->status < 400)
    return std::make_shared<const boost::json::value>(v ? std::move(*v)
                                                        : boost::json::value(nullptr));
  std::optional<std::string> text;
  if (v) text = error_text_from_json(*v);
  return tl::unexpected(AccountFailure{
      static_cast<uint16_t>(r->status),
      text ? std::move(*text) : "The account service answered " + std::to_string(r->status) + "."});
}

bool looks_like_jwt(std::string_view text) {
  if (text.size() > 4095) return false;
  int parts = 1;
  size_t run = 0;
  for (char c : text) {
    if (c == '.') {
      if (run == 0) return false;
      ++parts;
      run = 0;
      continue;
    }
    if (!account_service_detail::jwt_char(c)) return false;
    ++run;
  }
  return parts == 3 && run > 0;
}

std::optional<TokenPair> token_pair_from_json(const boost::json::value& answer) {
  const boost::json::object* o = answer.if_object();
  if (!o) return std::nullopt;
  const boost::json::value* a = o->if_contains("access_token");
  if (!a || !a->is_string() || !looks_like_jwt(a->get_string())) return std::nullopt;
  TokenPair pair{std::string(a->get_string()), std::nullopt};
  if (const boost::json::value* r = o->if_contains("refresh_token"); r && r->is_string())
    pair.refresh_token = std::string(r->get_string());
  return pair;
}

Result<SavedSession> sign_in_job(const std::string& email, const std::string& password) {
  boost::json::object body;
  body["email"] = email;
  body["password"] = password;
  auto answer = account_service_post("/auth/login", body);
  if (!answer) return fail(std::move(answer.error().text), ErrorKind::auth);
  std::optional<TokenPair> pair = token_pair_from_json(**answer);
  if (!pair) return fail(std::string(kUnexpectedAccountAnswer), ErrorKind::parse);
  return SavedSession{email, std::move(pair->access_token), pair->refresh_token.value_or("")};
}

RenewResult renew_session_job(const std::string& email, const std::string& refresh_token) {
  boost::json::object body;
  body["refresh_token"] = refresh_token;
  auto answer = account_service_post("/auth/refresh", body);
  if (!answer) {
    const uint16_t s = answer.error().status;
    return tl::unexpected(
        RenewFailure{s == 400 || s == 401 || s == 403, std::move(answer.error().text)});
  }
  std::optional<TokenPair> pair = token_pair_from_json(**answer);
  if (!pair) return tl::unexpected(RenewFailure{false, std::string(kUnexpectedAccountAnswer)});
  return SavedSession{email, std::move(pair->access_token),
                      pair->refresh_token.value_or(refresh_token)};
}

tl::expected<JsonDoc, AccountFailure> sign_out_job(const std::string& refresh_token) {
  boost::json::object body;
  body["refresh_token"] = refresh_token;
  return account_service_post("/auth/logout", body);
}

}  // namespace kova::client
