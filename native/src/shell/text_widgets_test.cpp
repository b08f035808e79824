#include <gtest/gtest.h>

#include "native/src/shell/shell_view.h"

#include <cmath>

#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/user_interface.h"

namespace kova {
namespace {

TEST(TextWidgets, RightToLeftLettersByRange) {
  const std::pair<std::string, bool> cases[] = {
      {"AAPL 12.5%", false},
      {"\u05D0", true},
      {utf8_of(0x08FF), true},
      {utf8_of(0x0900), false},
      {"\uFB50", true},
      {"\uFEFF", true},
      {"\uFF00", false},
      {"SPX مستويات", true},
      {"", false},
      {"\xD8", false},  // a cut sequence is not a letter
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(holds_rtl_letters(text), want) << text;
}

TEST(TextWidgets, FaceShapingWrappingAndMark) {
  auto latin = bidi_text<int>("AAPL").look();
  EXPECT_EQ(latin.font->name, "Inter");
  EXPECT_EQ(latin.content, "AAPL");
  EXPECT_EQ(latin.shaping, ui::Shaping::Advanced);
  // An Arabic sentence keeps its direction from its first Arabic letter;
  // the Latin word is isolated inside it, the full stop stays at its end.
  auto arabic = bidi_text<int>("سعر AAPL.").look();
  EXPECT_EQ(arabic.font->name, "Noto Sans Arabic");
  EXPECT_EQ(arabic.content, "سعر \u2068AAPL\u2069.");
  EXPECT_EQ(bidi_text<int>("AAPL سعر").look().content, "\u2068AAPL\u2069 سعر");
  EXPECT_EQ(bidi_text<int>("سعر 12.5%").look().content, "سعر 12.5%");

  struct Label {
    std::string text;
    ui::Shaping shaping;
    ui::Wrapping wrapping;
  };
  const Label labels[] = {
      {"12.5", ui::Shaping::Basic, ui::Wrapping::None},
      {"12.5 %", ui::Shaping::Basic, ui::Wrapping::Word},
      {"€12.5", ui::Shaping::Advanced, ui::Wrapping::None},
      {"12.5\u00A0%", ui::Shaping::Advanced, ui::Wrapping::Word},
      {"a long run of ascii text past sixty four bytes without any mark at all here!",
       ui::Shaping::Basic, ui::Wrapping::Word},
  };
  for (const Label& l : labels) {
    const auto look = text_label<int>(l.text).look();
    EXPECT_EQ(look.font->name, "JetBrains Mono");
    EXPECT_EQ(look.shaping, l.shaping) << l.text;
    EXPECT_EQ(look.wrapping, l.wrapping) << l.text;
  }
  EXPECT_EQ(text_auto_direction<int>("Gamma").look().font->weight, ui::Weight::Semibold);
  EXPECT_EQ(text_auto_direction<int>("جاما").look().font->name, "Noto Sans Arabic");
}

TEST(TextWidgets, AppearanceSectionLabelFaceByLanguage) {
  const auto en = appearance_section_label("Accent", false).look();
  EXPECT_EQ(en.font->name, "Inter");
  EXPECT_EQ(en.font->weight, ui::Weight::Semibold);
  EXPECT_EQ(en.size, 12);
  const auto ar = appearance_section_label("لون التمييز", true).look();
  EXPECT_EQ(ar.font->name, "Noto Sans Arabic");
  EXPECT_EQ(ar.font->weight, ui::Weight::Normal);
  EXPECT_EQ(ar.content, "لون التمييز");
}

TEST(TextWidgets, LoadingTextAndEllipsizedCells) {
  EXPECT_EQ(loading_text(false), "Loading…");
  EXPECT_EQ(loading_text(true), "جارٍ التحميل…");

  EXPECT_TRUE(std::isinf(ellipsis_available_width(kUnknownPaneSize, 330)));
  EXPECT_EQ(ellipsized_cell_cut(std::string(500, 'x'), 12, 0, kUnknownPaneSize), std::nullopt)
      << "no pane width: never cut";
  EXPECT_EQ(ellipsis_available_width(300, 330), 40);
  EXPECT_EQ(ellipsis_available_width(300, 100), 200);
  // 200 / (0.58 x 10) = 34 characters at most, the last one the ellipsis.
  const auto cut = ellipsized_cell_cut(std::string(60, 'a'), 10, 100, 300);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, std::string(33, 'a') + "…");
  EXPECT_EQ(ellipsized_cell_cut("short", 10, 100, 300), std::nullopt);
}

TEST(TextWidgets, FlashLookFollowsStrengthAndTheme) {
  ui::Theme theme = ui::build_theme(ui::Look{});
  theme.flash_gain = 1.0f;  // flash setting 60
  theme.mono_updown = false;
  const ui::Color base = shell_colors::kLight;
  FlashLook faded = flash_look({+1, 0.375f}, base, theme);
  EXPECT_TRUE(faded.flashing);
  EXPECT_EQ(faded.text_color, base);
  EXPECT_NEAR(faded.background.a, 0.45f * 0.375f, 1e-6);
  EXPECT_EQ(faded.background.with_alpha(1), shell_colors::kTeal);
  FlashLook fresh = flash_look({-1, 1.0f}, base, theme);
  EXPECT_EQ(fresh.text_color, shell_colors::kWhiteText);
  EXPECT_NEAR(fresh.background.a, 0.45f, 1e-6);
  EXPECT_EQ(fresh.background.with_alpha(1), shell_colors::kRed);
  EXPECT_FALSE(flash_look({0, 0}, base, theme).flashing);
  theme.mono_updown = true;
  FlashLook mono = flash_look({+1, 1.0f}, base, theme);
  EXPECT_EQ(mono.text_color, base);
  EXPECT_EQ(mono.background.with_alpha(1), theme.neutral_mark.with_alpha(1));
  theme.flash_gain = 5;  // capped at 1.7: 0.45 x 1.7 = 0.765
  EXPECT_NEAR(flash_look({+1, 1.0f}, base, theme).background.a, 0.765f, 1e-5);
}

TEST(GroupLabels, NamesIconsAndReadingOrder) {
  EXPECT_EQ(group_label("GEX", true), "جاما");
  EXPECT_EQ(group_label("GEX", false), "GEX");
  EXPECT_EQ(group_label("Something", true), "Something");
  EXPECT_EQ(group_icon("Protect"), 0xE15Cu);
  EXPECT_EQ(group_icon("Tools"), 0xE1B1u);
  EXPECT_EQ(group_icon("Something"), 0xE1B1u);
  EXPECT_EQ(utf8_of(0xE2A3), "\uE2A3");
}

TEST(ShellStyles, LooksByStateAndCapture) {
  const ui::Theme t = ui::build_theme(ui::Look{});
  // Selected chip and pill: no border at all.
  EXPECT_EQ(selectable_chip_style(t, ui::ButtonStatus::Hovered, true).border.width, 0);
  EXPECT_EQ(selectable_chip_style(t, ui::ButtonStatus::Active, false).border.width, 1);
  EXPECT_EQ(pill_toggle_style(t, ui::ButtonStatus::Active, true).border.width, 0);
  // The outline toggle keeps its width; only the colour follows the flag.
  const auto on = title_outline_toggle_style(t, ui::ButtonStatus::Active, true);
  const auto off = title_outline_toggle_style(t, ui::ButtonStatus::Hovered, false);
  EXPECT_EQ(on.border.width, 1);
  EXPECT_EQ(off.border.width, 1);
  EXPECT_EQ(on.border.color, shell_colors::kBlue);
  EXPECT_EQ(off.border.color, shell_colors::kDimBorder);
  // Title bars round the top corners only.
  EXPECT_EQ(title_bar_container_style(t, 12, true, false).border.radius, ui::Radius(12, 12, 0, 0));
  // Link 0: an outline only, muted unless selected.
  const auto none = link_swatch_style(t, shell_colors::kBlue, 0, false);
  EXPECT_FALSE(none.background);
  EXPECT_EQ(none.border.color, shell_colors::kMuted);
  EXPECT_EQ(link_swatch_style(t, shell_colors::kBlue, 0, true).border.width, 2);
  // The choice pill looks at neither theme nor status.
  for (auto s : {ui::ButtonStatus::Active, ui::ButtonStatus::Hovered, ui::ButtonStatus::Pressed}) {
    const auto p = choice_pill_style(t, s, false, 0);
    EXPECT_FALSE(p.background);
    EXPECT_EQ(p.border.radius, ui::Radius(0));
  }
  // Rail buttons: selected, hovered and plain.
  EXPECT_EQ(sized_button_style(t, ui::ButtonStatus::Active, true).text_color,
            shell_colors::kWhiteText);
  EXPECT_FALSE(sized_button_style(t, ui::ButtonStatus::Active, false).background);
  EXPECT_EQ(sized_button_style(t, ui::ButtonStatus::Active, false).text_color,
            shell_colors::kMuted);
}

TEST(ShellStyles, SizedButtonWithoutMessageIgnoresPresses) {
  for (std::optional<int> msg : {std::optional<int>(), std::optional<int>(7)}) {
    ui::theme_for_look(ui::Look{});
    ui::Renderer r;
    ui::UserInterface<int> ui({100, 100});
    ui.rebuild(sized_button<int>(ui::Space<int>(ui::Length::fixed(10), ui::Length::fixed(10)), msg,
                                 false, 36, 36),
               r);
    ui::MemoryClipboard clip;
    std::vector<int> out;
    const ui::Event click[] = {ui::event::CursorMoved{{18, 18}},
                               ui::event::ButtonPressed{ui::MouseButton::Left},
                               ui::event::ButtonReleased{ui::MouseButton::Left}};
    ui.update(click, ui::Cursor::unavailable(), r, clip, out);
    EXPECT_EQ(out.size(), msg ? 1u : 0u);
  }
}

TEST(ControlMessages, NumbersAndRanges) {
  EXPECT_EQ(control_number_message("k", 1).value, "1");
  EXPECT_EQ(control_number_message("k", 0.5).value, "0.5");
  EXPECT_EQ(control_number_message("k", 3.25).value, "3.25");
  EXPECT_EQ(control_number_message("k", 1e21).value, "1000000000000000000000");
  EXPECT_EQ(control_number_message("k", 0.1 + 0.2).value, "0.30000000000000004");
  EXPECT_EQ(control_range_low_message("r", "20", 30), (ControlValue{"r", "20:20"}));
  EXPECT_EQ(control_range_low_message("r", "20", 5), (ControlValue{"r", "5:20"}));
  EXPECT_EQ(control_range_high_message("r", "10", 5), (ControlValue{"r", "10:10"}));
  EXPECT_EQ(control_range_high_message("r", "10", 12.5), (ControlValue{"r", "10:12.5"}));
  EXPECT_EQ(control_range_low_message("r", "abc", 30).value, "30:abc");
  EXPECT_EQ(control_text_message("t", "hi").value, "hi");
  EXPECT_EQ(tool_icon_message("mt-1", "eye"), (WorkshopAction{"icon", "mt-1\neye"}));
}

}  // namespace
}  // namespace kova
