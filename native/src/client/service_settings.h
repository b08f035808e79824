#pragma once
// Where the service addresses and the certificate authority file come from:
// environment settings read once at start-up, with the built-in defaults for
// whatever is not set.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova::client {

// KOVA_TERMINAL_PLATFORM_URL, KOVA_TERMINAL_CRYPTO_URL, KOVA_TERMINAL_PORTAL_URL,
// KOVA_TERMINAL_ACCOUNT_URL (each an https address without a trailing slash;
// the account service's ends in "/wp-json/kova/v1") and KOVA_TERMINAL_CA_FILE
// (a PEM file of certificate authorities to verify the services with).
inline constexpr std::string_view kPlatformUrlSetting = "KOVA_TERMINAL_PLATFORM_URL";
inline constexpr std::string_view kCryptoUrlSetting = "KOVA_TERMINAL_CRYPTO_URL";
inline constexpr std::string_view kPortalUrlSetting = "KOVA_TERMINAL_PORTAL_URL";
inline constexpr std::string_view kAccountUrlSetting = "KOVA_TERMINAL_ACCOUNT_URL";
inline constexpr std::string_view kCaFileSetting = "KOVA_TERMINAL_CA_FILE";

using SettingLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment as a SettingLookup (an empty value counts as unset).
SettingLookup environment_settings();

// Installs the addresses and the CA file from `lookup`. When any address is
// unusable, or the CA file cannot be read, nothing changes and the error names
// the setting; the defaults stay in force.
Result<void> apply_service_settings(const SettingLookup& lookup);

}  // namespace kova::client
