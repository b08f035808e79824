#include "native/src/look/look.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/diag/diag_test_support.h"

namespace {

using kova::Prefs;

TEST(LookFile, ReadsWithDefaultsAndRefusesBadSpellings) {
  auto only_skin = kova::parse_look_file(R"({"device":{"skin":"aurora"}})");
  ASSERT_TRUE(only_skin);
  Prefs aurora;
  aurora.skin = kova::Skin::aurora;
  EXPECT_EQ(only_skin->device, aurora);
  EXPECT_EQ(kova::packed_prefs(Prefs{}), 0x3C0064u);

  auto empty = kova::parse_look_file(R"({"device":null})");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->device);
  EXPECT_TRUE(empty->members.empty());

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {R"({"device":null,"members":{"00aa":{"accent":"gold"}}})",
       "look: bad \"accent\" value \"gold\""},
      {R"({"device":{"text":70000}})", "look: \"text\" is not a whole number from 0 to 65535"},
      {R"({"device":{"flash":-1}})", "look: \"flash\" is not a whole number from 0 to 255"},
      {R"({"device":{"skin":1}})", "look: \"skin\" is not text"},
      {R"({"members":[]})", "look: \"members\" is not an object"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    auto parsed = kova::parse_look_file(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().text, c.error);
  }
  EXPECT_FALSE(kova::parse_look_file(R"({"device":null,"device":null})"));
}

class Look : public kova::diag_test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    path_ = settings() / "look.json";
  }
  kova::ThemeInstaller installer() {
    return [this](const Prefs& p) { installed_.push_back(p); };
  }
  std::filesystem::path path_;
  kova::LookStore store_;
  std::vector<Prefs> installed_;
};

TEST_F(Look, SettingClampsInstallsAndWritesTheWholeFile) {
  EXPECT_FALSE(kova::look_boot(store_, path_));  // missing file: no settings
  Prefs p;
  p.text = 80;
  p.flash = 150;
  kova::look_json_write(store_, p, installer());
  Prefs clamped = p;
  clamped.text = 90;
  clamped.flash = 100;
  ASSERT_EQ(installed_.size(), 1u);
  EXPECT_EQ(installed_[0], clamped);
  EXPECT_EQ(read(path_),
            "{\n"
            "  \"device\": {\n"
            "    \"skin\": \"obsidian\",\n"
            "    \"accent\": \"skin\",\n"
            "    \"density\": \"compact\",\n"
            "    \"text\": 90,\n"
            "    \"updown\": \"skin\",\n"
            "    \"flash\": 100\n"
            "  },\n"
            "  \"members\": {}\n"
            "}");
  EXPECT_FALSE(std::filesystem::exists(settings() / "look.tmp"));

  p.text = 140;
  kova::look_json_write(store_, p, installer());
  EXPECT_EQ(installed_.back().text, 125);
}

TEST_F(Look, MemberEntryFollowsTheSignedInMember) {
  write(path_, R"({"device":null,"members":{"ffff000011112222":{"skin":"instrument"}}})");
  EXPECT_FALSE(kova::look_boot(store_, path_));
  Prefs theirs;
  theirs.skin = kova::Skin::instrument;
  EXPECT_EQ(kova::look_set_member_key(store_, "ffff000011112222"), theirs);
  EXPECT_FALSE(kova::look_set_member_key(store_, "0000000000000001"));

  Prefs violet;
  violet.accent = kova::Accent::violet;
  kova::look_json_write(store_, violet, installer());  // member 0000000000000001 is signed in
  auto stored = kova::parse_look_file(read(path_));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->device, violet);
  EXPECT_EQ(stored->members.at("0000000000000001"), violet);
  EXPECT_EQ(stored->members.at("ffff000011112222"), theirs);

  kova::look_set_member_key(store_, std::nullopt);
  Prefs mint;
  mint.accent = kova::Accent::mint;
  kova::look_json_write(store_, mint, installer());
  stored = kova::parse_look_file(read(path_));
  EXPECT_EQ(stored->device, mint);
  EXPECT_EQ(stored->members.at("0000000000000001"), violet);
  EXPECT_EQ(kova::look_settings(store_).device, mint);
}

TEST_F(Look, DamagedFileGivesDefaultsUntilTheNextChangeReplacesIt) {
  write(path_, R"({"device":{"accent":"gold"},"members":{"ab":{}}})");
  EXPECT_FALSE(kova::look_boot(store_, path_));
  EXPECT_TRUE(kova::look_settings(store_).members.empty());
  EXPECT_THAT(read(path_), ::testing::HasSubstr("gold"));  // left as it is
  kova::look_json_write(store_, Prefs{}, nullptr);
  EXPECT_TRUE(kova::parse_look_file(read(path_)));
  // The file that did not read is set aside whole, members and all.
  std::filesystem::path bad = path_;
  bad += ".bad";
  EXPECT_EQ(read(bad), R"({"device":{"accent":"gold"},"members":{"ab":{}}})");
}

TEST_F(Look, FlashSliderRewritesTheFileOnEachStep) {
  kova::look_boot(store_, path_);
  for (uint8_t flash : {50, 40, 30}) {
    Prefs p;
    p.flash = flash;
    p.text = 200;
    kova::look_json_write(store_, p, nullptr);
    auto stored = kova::parse_look_file(read(path_));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->device->flash, flash);
    EXPECT_EQ(stored->device->text, 125);
  }
  EXPECT_EQ(kova::packed_prefs(Prefs{}), 0x3C0064u);
}

TEST_F(Look, PanelOpensInOneWindowAndCloses) {
  kova::look_json_write(store_, kova::OpenAppearancePanel{7}, installer());
  EXPECT_TRUE(kova::appearance_panel_state(store_).open);
  EXPECT_EQ(kova::appearance_panel_state(store_).window, 7u);
  kova::close_appearance_panel(store_);
  EXPECT_FALSE(kova::appearance_panel_state(store_).open);
  kova::look_json_write(store_, kova::OpenAppearancePanel{2}, installer());
  kova::look_json_write(store_, kova::CloseAppearancePanel{}, installer());
  EXPECT_FALSE(kova::appearance_panel_state(store_).open);
  EXPECT_TRUE(installed_.empty());
}

}  // namespace
