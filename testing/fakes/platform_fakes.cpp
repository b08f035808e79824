#include "testing/fakes/platform_fakes.h"

namespace kova::testing {
namespace platform_fakes_detail {

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace platform_fakes_detail

FakePlatform::FakePlatform(TestCa ca, HttpServer data_api, HttpServer account, HttpServer portal,
                           HttpServer crypto)
    : ca_(std::move(ca)),
      data_api_(std::move(data_api)),
      account_(std::move(account)),
      portal_(std::move(portal)),
      crypto_(std::move(crypto)) {}

Result<FakePlatform> FakePlatform::start() {
  Result<TestCa> ca = TestCa::create();
  if (!ca) return tl::unexpected(ca.error());
  HttpServerOptions options{.identity = ca->server().identity};
  Result<HttpServer> data_api = HttpServer::start(options);
  if (!data_api) return tl::unexpected(data_api.error());
  Result<HttpServer> account = HttpServer::start(options);
  if (!account) return tl::unexpected(account.error());
  Result<HttpServer> portal = HttpServer::start(options);
  if (!portal) return tl::unexpected(portal.error());
  Result<HttpServer> crypto = HttpServer::start(options);
  if (!crypto) return tl::unexpected(crypto.error());
  return FakePlatform(std::move(*ca), std::move(*data_api), std::move(*account), std::move(*portal),
                      std::move(*crypto));
}

void FakePlatform::account_issues(std::string_view access_token, std::string_view refresh_token) {
  std::string body = "{\"access_token\":" + platform_fakes_detail::quoted(access_token);
  if (!refresh_token.empty())
    body += ",\"refresh_token\":" + platform_fakes_detail::quoted(refresh_token);
  body += "}";
  const std::string base(kAccountServicePath);
  account_.route("POST", base + "/auth/login", Reply::json(200, body));
  account_.route("POST", base + "/auth/refresh", Reply::json(200, body));
  account_.route("POST", base + "/auth/logout", Reply::json(200, "{\"ok\":true}"));
}

void FakePlatform::portal_exchanges(std::string_view user, std::string_view session) {
  portal_.route(
      "POST", "/sso/exchange",
      Reply::json(200, "{\"ok\":true}")
          .with_header("Set-Cookie", "kova_user=" + std::string(user) + "; Path=/; HttpOnly")
          .with_header("Set-Cookie", "kova_session=" + std::string(session) + "; Path=/; Secure"));
}

void FakePlatform::crypto_launches(std::string_view cookie_value) {
  data_api_.route(
      "POST", "/api/crypto/launch",
      Reply::json(200, "{\"launch_url\":" +
                           platform_fakes_detail::quoted(crypto_.url("/kova/launch?ticket=t1")) +
                           "}"));
  crypto_.route(
      "GET", "/kova/launch",
      Reply::empty(302)
          .with_header("Location", "/app")
          .with_header("Set-Cookie", "ws=" + std::string(cookie_value) + "; Path=/; HttpOnly"));
}

}  // namespace kova::testing
