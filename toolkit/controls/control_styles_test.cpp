#include "toolkit/controls/control_styles.h"

#include <gtest/gtest.h>

namespace kova::ui {
namespace {

Theme styles_theme(uint8_t skin) {
  Theme t;
  t.skin = skin;
  t.accent = Color::hex(skin ? 0xFF0000 : 0x00FF00);
  t.line = Color::hex(skin ? 0x010203 : 0x040506);
  return t;
}

constexpr TextInputStatus kFieldStatuses[] = {TextInputStatus::Active, TextInputStatus::Hovered,
                                              TextInputStatus::Focused, TextInputStatus::Disabled};
constexpr ButtonStatus kButtonStatuses[] = {ButtonStatus::Active, ButtonStatus::Hovered,
                                            ButtonStatus::Pressed, ButtonStatus::Disabled};

TEST(ControlStyles, TextFieldOnlyFocusChangesTheBorder) {
  for (float radius : {0.0f, 4.0f, 999.0f}) {
    const TextInputClass style = text_field_style(radius);
    for (TextInputStatus st : kFieldStatuses) {
      const TextInputStyle a = style(styles_theme(0), st);
      const TextInputStyle b = style(styles_theme(1), st);
      EXPECT_EQ(a.border, b.border);
      EXPECT_EQ(a.background, Background{Color::hex(0x131722)});
      EXPECT_EQ(a.border.color, Color::hex(st == TextInputStatus::Focused ? 0x42A5F5 : 0x2A2E39));
      EXPECT_EQ(a.border.width, 1.0f);
      EXPECT_EQ(a.border.radius, Radius(radius));
      EXPECT_EQ(a.icon, Color::hex(0x9598A1));
      EXPECT_EQ(a.placeholder, Color::hex(0x9598A1));
      EXPECT_EQ(a.value, Color::hex(0xD1D4DC));
      EXPECT_EQ(a.selection, Color::hex(0x42A5F5, 0.35f));
    }
  }
}

TEST(ControlStyles, OptionCardTable) {
  struct Case {
    bool selected;
    ButtonStatus status;
    uint32_t border;
    float width;
  };
  const Case cases[] = {
      {true, ButtonStatus::Active, 0x42A5F5, 2},   {true, ButtonStatus::Hovered, 0x42A5F5, 2},
      {true, ButtonStatus::Pressed, 0x42A5F5, 2},  {true, ButtonStatus::Disabled, 0x42A5F5, 2},
      {false, ButtonStatus::Active, 0x2A2E39, 1},  {false, ButtonStatus::Hovered, 0x363A45, 1},
      {false, ButtonStatus::Pressed, 0x2A2E39, 1}, {false, ButtonStatus::Disabled, 0x2A2E39, 1},
  };
  for (const Case& c : cases) {
    const ButtonStyle s = option_card_style(14, c.selected)(styles_theme(1), c.status);
    EXPECT_FALSE(s.background);
    EXPECT_EQ(s.border.color, Color::hex(c.border));
    EXPECT_EQ(s.border.width, c.width);
    EXPECT_EQ(s.border.radius, Radius(14));
    EXPECT_EQ(s.text_color, Color::hex(0xD1D4DC));
    EXPECT_EQ(s.shadow, Shadow{});
  }
}

TEST(ControlStyles, PillIgnoresStatusAndTheme) {
  for (bool selected : {true, false})
    for (ButtonStatus st : kButtonStatuses) {
      const ButtonStyle s = pill_button_style(999, selected)(styles_theme(st == ButtonStatus::Hovered), st);
      ASSERT_TRUE(s.background);
      EXPECT_EQ(*s.background, Background{selected ? Color::hex(0x2A2E39) : kTransparent});
      EXPECT_EQ(s.border.color, Color::hex(0x2A2E39));
      EXPECT_EQ(s.border.width, selected ? 0.0f : 1.0f);
      EXPECT_EQ(s.border.radius, Radius(999));
      EXPECT_EQ(s.text_color, Color::hex(0xD1D4DC));
    }
}

}  // namespace
}  // namespace kova::ui
