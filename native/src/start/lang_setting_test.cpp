#include "native/src/start/lang_setting.h"

#include <gtest/gtest.h>

#include "core/diag/diag_test_support.h"

namespace {

TEST(LangSetting, OnlyTheExactTextArIsArabic) {
  const struct {
    const char* layout;
    bool arabic;
  } cases[] = {
      {R"({"lang":"ar","desks":[]})", true},
      {R"({"lang":"AR"})", false},
      {R"({"lang":" ar"})", false},
      {R"({"lang":"en"})", false},
      {R"({"lang":1})", false},
      {R"(["lang","ar"])", false},
      {R"({"lang":"ar","lang":"ar"})", false},  // a repeated key makes the file unreadable
      {R"({"lang":"ar"} x)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(kova::lang_setting_from_layout(c.layout), c.arabic);
  }
}

using LangSettingFile = kova::diag_test::TempHome;

TEST_F(LangSettingFile, ReadsLayoutInTheSettingsFolder) {
  EXPECT_FALSE(kova::read_lang_setting());
  write(settings() / "layout.json", R"({"lang":"ar"})");
  EXPECT_TRUE(kova::read_lang_setting());
}

}  // namespace
