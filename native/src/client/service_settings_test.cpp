#include "native/src/client/service_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "native/src/client/endpoints.h"
#include "native/src/client/http.h"

namespace kova::client {
namespace {

SettingLookup settings(std::map<std::string, std::string> values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

class ServiceSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    (void)set_service_endpoints(ServiceEndpoints{});
    set_http_ca_file("");
  }
};

TEST_F(ServiceSettingsTest, UnsetSettingsKeepTheDefaults) {
  ASSERT_TRUE(apply_service_settings(settings({})));
  const ServiceEndpoints defaults;
  EXPECT_EQ(service_endpoints().platform_base_url, defaults.platform_base_url);
  EXPECT_EQ(service_endpoints().account_service_base_url, defaults.account_service_base_url);
  EXPECT_EQ(http_ca_file(), "");
}

TEST_F(ServiceSettingsTest, SetAddressesAndCaFileAreInstalled) {
  const auto ca = std::filesystem::temp_directory_path() / "kova-service-settings-ca.pem";
  { std::FILE* f = std::fopen(ca.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  ASSERT_TRUE(apply_service_settings(settings({
      {"KOVA_TERMINAL_PLATFORM_URL", "https://127.0.0.1:4431"},
      {"KOVA_TERMINAL_ACCOUNT_URL", "https://127.0.0.1:4432/wp-json/kova/v1"},
      {"KOVA_TERMINAL_CA_FILE", ca.string()},
  })));
  EXPECT_EQ(service_endpoints().platform_base_url, "https://127.0.0.1:4431");
  EXPECT_EQ(service_endpoints().account_service_base_url, "https://127.0.0.1:4432/wp-json/kova/v1");
  EXPECT_EQ(service_endpoints().trade_portal_base_url, ServiceEndpoints{}.trade_portal_base_url);
  EXPECT_EQ(http_ca_file(), ca.string());
  std::filesystem::remove(ca);
}

TEST_F(ServiceSettingsTest, BadSettingsChangeNothingAndNameTheSetting) {
  struct Case {
    std::map<std::string, std::string> values;
    std::string expected_start;
  };
  const Case cases[] = {
      {{{"KOVA_TERMINAL_PORTAL_URL", "http://trade.example"}}, "KOVA_TERMINAL_PORTAL_URL"},
      {{{"KOVA_TERMINAL_PLATFORM_URL", "https://127.0.0.1:4431"},
        {"KOVA_TERMINAL_CRYPTO_URL", "https://crypto.example/"}},
       "KOVA_TERMINAL_CRYPTO_URL"},
      {{{"KOVA_TERMINAL_PLATFORM_URL", "https://127.0.0.1:4431"},
        {"KOVA_TERMINAL_CA_FILE", "/nonexistent/ca.pem"}},
       "KOVA_TERMINAL_CA_FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_start);
    auto applied = apply_service_settings(settings(c.values));
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().text.rfind(c.expected_start, 0), 0u) << applied.error().text;
    EXPECT_EQ(service_endpoints().platform_base_url, ServiceEndpoints{}.platform_base_url);
    EXPECT_EQ(http_ca_file(), "");
  }
}

}  // namespace
}  // namespace kova::client
