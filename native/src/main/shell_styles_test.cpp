#include "native/src/main/shell_styles.h"

#include <gtest/gtest.h>

namespace kova::shell_style {
namespace {

TEST(ShellStyles, ButtonsFollowTheirState) {
  EXPECT_FALSE(tab_button(ButtonStatus::pressed, false).background) << "only hovering lights an unselected tab";
  EXPECT_EQ(tab_button(ButtonStatus::hovered, false).background, kRaised);
  EXPECT_EQ(tab_button(ButtonStatus::active, true).background, kLine);
  EXPECT_EQ(tab_button(ButtonStatus::active, true).text_color, kWhite);
  EXPECT_FALSE(flat_button(ButtonStatus::disabled).background);
  EXPECT_EQ(flat_button(ButtonStatus::pressed).background, kRaised);
  EXPECT_EQ(outline_button(ButtonStatus::hovered).border.color, kLineStrong);
  EXPECT_EQ(outline_button(ButtonStatus::active).text_color, kTextMuted);
  EXPECT_EQ(choice_chip_button(ButtonStatus::disabled, true, true).background, kViolet);
  EXPECT_EQ(choice_chip_button(ButtonStatus::pressed, true, false).background, kLineStrong);
  EXPECT_EQ(choice_chip_button(ButtonStatus::hovered, true, true).background, kWhite);
}

TEST(ShellStyles, PillPulseAndBorders) {
  const Color red = Color::hex(0xFF0000);
  auto alpha = [](const ui::ContainerStyle& s) { return std::get<Color>(*s.background).a; };
  EXPECT_FLOAT_EQ(alpha(pill(red, 0, true)), 0.75f);
  EXPECT_FLOAT_EQ(alpha(pill(red, 1, true)), 1.0f);
  EXPECT_FLOAT_EQ(alpha(pill(red, 0, false)), 1.0f);
  EXPECT_EQ(pill(red, 0, false).border.radius, ui::Radius(999));
  EXPECT_EQ(panel_fill(false).border.width, 0.0f);
  EXPECT_EQ(std::get<Color>(*panel_fill(true).background), kBase);
  EXPECT_FLOAT_EQ(warning_badge().border.color.a, 0.60f);
  EXPECT_EQ(accent_card().border.radius, ui::Radius(6));
}

}  // namespace
}  // namespace kova::shell_style
