#include "native/src/client/service_settings.h"

#include <cstdlib>
#include <fstream>

#include "native/src/client/endpoints.h"
#include "native/src/client/http.h"

namespace kova::client {

SettingLookup environment_settings() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || !*value) return std::nullopt;
    return std::string(value);
  };
}

Result<void> apply_service_settings(const SettingLookup& lookup) {
  ServiceEndpoints endpoints = service_endpoints();
  const std::pair<std::string_view, std::string*> addresses[] = {
      {kPlatformUrlSetting, &endpoints.platform_base_url},
      {kCryptoUrlSetting, &endpoints.crypto_workspace_base_url},
      {kPortalUrlSetting, &endpoints.trade_portal_base_url},
      {kAccountUrlSetting, &endpoints.account_service_base_url},
  };
  for (const auto& [name, slot] : addresses)
    if (auto value = lookup(name)) *slot = *value;

  std::optional<std::string> ca_file = lookup(kCaFileSetting);
  if (ca_file && !std::ifstream(*ca_file).good())
    return fail(std::string(kCaFileSetting) + " names a file that cannot be read: " + *ca_file,
                ErrorKind::io);

  // Check every address before installing any, so a bad setting never leaves a
  // mix of configured and default services.
  if (auto installed = set_service_endpoints(endpoints); !installed) {
    for (const auto& [name, slot] : addresses)
      if (lookup(name) && installed.error().text.find(*slot) != std::string::npos)
        return fail(std::string(name) + " is not a usable https address: " + *slot,
                    ErrorKind::refused);
    return tl::unexpected(installed.error());
  }
  if (ca_file) set_http_ca_file(*ca_file);
  return {};
}

}  // namespace kova::client
