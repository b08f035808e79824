#pragma once
// Local stand-ins for the platform's four services, each a TLS server on
// 127.0.0.1 verified through one test certificate authority: the data API
// (which also opens crypto workspace sessions), the account service (under
// "/wp-json/kova/v1"), the trade portal and the crypto workspace. They start
// with no routes (every request answers 404) plus the helpers below, and
// record every request so tests can check headers, bodies and cookies.

#include <string>
#include <string_view>

#include "platform/error.h"
#include "testing/http_server.h"
#include "testing/test_ca.h"

namespace kova::testing {

inline constexpr std::string_view kAccountServicePath = "/wp-json/kova/v1";

class FakePlatform {
 public:
  static Result<FakePlatform> start();

  TestCa& ca() { return ca_; }
  HttpServer& data_api() { return data_api_; }
  HttpServer& account() { return account_; }
  HttpServer& portal() { return portal_; }
  HttpServer& crypto() { return crypto_; }

  std::string data_api_base() const { return data_api_.base_url(); }
  std::string account_base() const {
    return account_.base_url() + std::string(kAccountServicePath);
  }
  std::string portal_base() const { return portal_.base_url(); }
  std::string crypto_base() const { return crypto_.base_url(); }

  // The account service answers sign-in and renewal with this token pair
  // (an empty refresh token is left out of the answer) and sign-out with 200.
  void account_issues(std::string_view access_token, std::string_view refresh_token);
  // The portal's session exchange sets the two portal cookies
  // "kova_user=<user>" and "kova_session=<session>".
  void portal_exchanges(std::string_view user, std::string_view session);
  // The platform's crypto launch points at the workspace's launch address,
  // which sets the cookie "ws=<value>".
  void crypto_launches(std::string_view cookie_value);

 private:
  FakePlatform(TestCa ca, HttpServer data_api, HttpServer account, HttpServer portal,
               HttpServer crypto);
  TestCa ca_;
  HttpServer data_api_;
  HttpServer account_;
  HttpServer portal_;
  HttpServer crypto_;
};

}  // namespace kova::testing
