#pragma once
// The addresses of the platform's services and the checks every platform path
// passes before a request with the member's credentials is built.

#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova::client {

// The four service addresses: scheme and host (and port) without a trailing
// slash; the account service's ends in "/wp-json/kova/v1". Settings, never
// fixed in code that sends requests.
struct ServiceEndpoints {
  std::string platform_base_url = "https://app.kovaterminal.com";
  std::string crypto_workspace_base_url = "https://crypto.kovaterminal.com";
  std::string trade_portal_base_url = "https://trade.kovaterminal.com";
  std::string account_service_base_url = "https://kovaterminal.com/wp-json/kova/v1";
};

// Installs the addresses (process-wide). An address that is not an https URL
// with a host, or that ends in "/", is refused and nothing changes.
Result<void> set_service_endpoints(ServiceEndpoints endpoints);
ServiceEndpoints service_endpoints();

// True when a relative path may be put behind a service address: it starts
// with exactly one "/" and holds no control character, blank, "\" or "#".
bool is_safe_relative_path(std::string_view path);

// base + path, after checking the path (is_safe_relative_path) and that the
// resulting URL has the base's scheme, host and port. Errors are lower-case
// texts for callers that map them to their own words.
Result<std::string> service_url(std::string_view base, std::string_view path);

}  // namespace kova::client
