#include "core/base/version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, UserAgentCarriesTheVersion) {
  EXPECT_EQ(std::string(kova::kUserAgent), std::string("Kova-Terminal/") + kova::kVersion);
}
