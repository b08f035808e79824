#include <gtest/gtest.h>

#include "toolkit/theme/theme.h"

namespace kova::ui {
namespace {

// Installs a look for one test and puts the default look back afterwards.
struct ThemeTest : ::testing::Test {
  ~ThemeTest() override { theme_for_look(Look{}); }
};

TEST_F(ThemeTest, SubstitutesBaselineColoursOfTheSkin) {
  theme_for_look(Look{.skin = 1});
  EXPECT_EQ(substitute_color(Color::hex(0x131722)), Color::hex(0x0A0E1A));
  EXPECT_EQ(substitute_color(Color::hex(0x131723)), Color::hex(0x131723));
  EXPECT_EQ(substitute_color(Color::hex(0x131722, 0.5f)), Color::hex(0x0A0E1A, 0.5f));
  // Near values round to the same 8-bit key.
  EXPECT_EQ(substitute_color(Color{0x13 / 255.0f + 0.001f, 0x17 / 255.0f, 0x22 / 255.0f, 1}),
            Color::hex(0x0A0E1A));
}

TEST_F(ThemeTest, SkinAccentUpDownDensityAndScale) {
  const Theme& mono = theme_for_look(Look{.skin = 2});
  EXPECT_EQ(mono.up, Color::hex(0xE0E0E0));
  EXPECT_EQ(mono.down, Color::hex(0x5C5C5C));
  EXPECT_TRUE(mono.mono_updown);
  const Theme& gr = theme_for_look(Look{.skin = 2, .updown = 1});
  EXPECT_EQ(gr.up, Color::hex(0x2FB597));
  EXPECT_EQ(gr.down, Color::hex(0xE5646F));
  EXPECT_FALSE(gr.mono_updown);
  EXPECT_FLOAT_EQ(theme_for_look(Look{.text = 80}).ui_scale, 0.9f);
  EXPECT_FLOAT_EQ(theme_for_look(Look{.text = 200}).ui_scale, 1.25f);
  for (uint8_t skin = 0; skin < 3; ++skin)
    EXPECT_EQ(theme_for_look(Look{.accent = 4, .skin = skin}).on_accent, Color::hex(0x000000));
  const Theme& comfy = theme_for_look(Look{.skin = 1, .density = 1});
  EXPECT_EQ(comfy.spacing, 9);
  EXPECT_EQ(comfy.padding, 16);
  EXPECT_EQ(theme_for_look(Look{.accent = 9}).accent, Color::hex(0x6CC4FF));
}

TEST_F(ThemeTest, FontAliasesFollowTheSkin) {
  theme_for_look(Look{});
  EXPECT_EQ(alias_font(Font::with_name("Inter")).name, "Inter");
  EXPECT_EQ(alias_font(Font::with_name("Kova Display")).name, "Space Grotesk");
  EXPECT_EQ(alias_font(Font::with_name("Kova Display")).weight, Weight::Semibold);
  theme_for_look(Look{.skin = 2});
  const Font body = alias_font(Font::with_name("Inter", Weight::Bold));
  EXPECT_EQ(body.name, "IBM Plex Sans");
  EXPECT_EQ(body.weight, Weight::Bold);
  const Font semibold = alias_font(Font::with_name("Kova Figures", Weight::Semibold));
  EXPECT_EQ(semibold.name, "IBM Plex Mono");
  EXPECT_EQ(semibold.weight, Weight::Normal);
  EXPECT_EQ(alias_font(Font::with_name("Kova Figures", Weight::Bold)).weight, Weight::Light);
  EXPECT_EQ(alias_font(Font::monospace()), Font::monospace());
}

TEST_F(ThemeTest, EveryInstallRaisesTheGeneration) {
  const uint32_t before = look_generation();
  theme_for_look(Look{.skin = 1});
  EXPECT_EQ(look_generation(), before + 1);
  EXPECT_EQ(current_theme().skin, 1);
  EXPECT_STREQ(current_theme().skin_name(), "Aurora");
}

TEST(ThemeTables, TintsAndOrder) {
  const Theme t = build_theme(Look{});
  const auto table = substitution_table(t);
  EXPECT_EQ(table.size(), 17u);
  EXPECT_TRUE(
      std::is_sorted(table.begin(), table.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  EXPECT_EQ(alias_table(t).size(), 4u);
  EXPECT_EQ(alias_table(build_theme(Look{.skin = 2})).size(), 7u);
}

}  // namespace
}  // namespace kova::ui
