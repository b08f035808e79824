#include "native/src/client/endpoints.h"

#include <mutex>

#include "native/src/client/http.h"

namespace kova::client {
namespace endpoints_detail {

std::mutex& endpoints_mutex() {
  static std::mutex m;
  return m;
}
ServiceEndpoints& endpoints_slot() {
  static ServiceEndpoints e;
  return e;
}

bool usable_base(std::string_view url) {
  const std::optional<Origin> o = url_origin(url);
  if (!o || o->scheme != "https" || url.ends_with("/")) return false;
  for (char ch : url) {
    const auto u = static_cast<unsigned char>(ch);
    if (u <= 0x20 || u == 0x7f || ch == '\\' || ch == '#' || ch == '?') return false;
  }
  return true;
}

}  // namespace endpoints_detail

Result<void> set_service_endpoints(ServiceEndpoints endpoints) {
  for (const std::string* url :
       {&endpoints.platform_base_url, &endpoints.crypto_workspace_base_url,
        &endpoints.trade_portal_base_url, &endpoints.account_service_base_url}) {
    if (!endpoints_detail::usable_base(*url))
      return fail("not a usable service address: " + *url, ErrorKind::refused);
  }
  std::lock_guard lock(endpoints_detail::endpoints_mutex());
  endpoints_detail::endpoints_slot() = std::move(endpoints);
  return {};
}

ServiceEndpoints service_endpoints() {
  std::lock_guard lock(endpoints_detail::endpoints_mutex());
  return endpoints_detail::endpoints_slot();
}

bool is_safe_relative_path(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.starts_with("//")) return false;
  for (char ch : path) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7f || ch == ' ' || ch == '\\' || ch == '#') return false;
  }
  return true;
}

Result<std::string> service_url(std::string_view base, std::string_view path) {
  if (!is_safe_relative_path(path))
    return fail("the path is not a relative path", ErrorKind::refused);
  const std::optional<Origin> want = url_origin(base);
  if (!want || want->scheme != "https")
    return fail("the service address is not an https address", ErrorKind::refused);
  std::string url;
  url.reserve(base.size() + path.size());
  url.append(base).append(path);
  const std::optional<Origin> got = url_origin(url);
  if (!got || !(*got == *want))
    return fail("the path leaves the service's host", ErrorKind::refused);
  return url;
}

}  // namespace kova::client
