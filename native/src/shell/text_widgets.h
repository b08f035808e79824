#pragma once
// The text builders every view uses: the face and direction a text's letters
// call for, the muted note and its loading form, stat blocks, cells that
// shorten themselves to the pane and numbers that flash on change. Pure
// builders (only the flash consults the process-wide change memory); main
// thread, like every view.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/controls/tooltip.h"
#include "toolkit/text/text_functions.h"
#include "toolkit/text/value_flash.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/text.h"
#include "native/src/tool/tool.h"

namespace kova {

namespace shell_colors {
inline constexpr ui::Color kLight = ui::Color::rgb8(209, 212, 220);
inline constexpr ui::Color kMuted = ui::Color::rgb8(149, 152, 161);
inline constexpr ui::Color kSoft = ui::Color::rgb8(178, 181, 190);
inline constexpr ui::Color kCard = ui::Color::rgb8(22, 26, 37);
inline constexpr ui::Color kHover = ui::Color::rgb8(30, 34, 45);
inline constexpr ui::Color kRule = ui::Color::rgb8(42, 46, 57);
inline constexpr ui::Color kDimBorder = ui::Color::rgb8(54, 58, 69);
inline constexpr ui::Color kBackdrop = ui::Color::rgb8(19, 23, 34);
inline constexpr ui::Color kBlue = ui::Color::rgb8(66, 165, 245);
inline constexpr ui::Color kViolet = ui::Color::rgb8(179, 136, 255);
inline constexpr ui::Color kTeal = ui::Color::rgb8(77, 208, 196);
inline constexpr ui::Color kRed = ui::Color::rgb8(255, 138, 133);
inline constexpr ui::Color kAmber = ui::Color::rgb8(255, 183, 77);
// Stale answers, reference prices and delayed feeds.
inline constexpr ui::Color kOrange = ui::Color::rgb8(255, 152, 0);
inline constexpr ui::Color kWhiteText = ui::Color::rgb8(255, 255, 255);
}  // namespace shell_colors

inline constexpr std::string_view kFaceLatin = "Inter";
inline constexpr std::string_view kFaceArabic = "Noto Sans Arabic";
inline constexpr std::string_view kFaceMono = "JetBrains Mono";
inline constexpr std::string_view kFaceFigures = "Kova Figures";
inline constexpr std::string_view kFaceIcons = "lucide";

// Whether the text holds a letter of U+0590-U+08FF or U+FB50-U+FEFF.
bool holds_rtl_letters(std::string_view text);
// Whether some byte is 0x80 or above.
bool holds_non_ascii(std::string_view text);
// Whether the text holds a Unicode White_Space character.
bool holds_white_space(std::string_view text);

// Width left for an ellipsized cell: the pane content width (`ViewCtx`)
// minus `reserved`, at least 40; infinite when no pane width is known.
float ellipsis_available_width(float pane_width, float reserved);

inline ui::Font face(std::string_view family, ui::Weight w = ui::Weight::Normal) {
  return ui::Font::with_name(std::string(family), w);
}

// A text in the face its letters call for: "Noto Sans Arabic" when it holds
// right-to-left letters, its Latin runs isolated so the sentence reads right
// to left with each Latin word (and a closing full stop) in its place, else
// "Inter"; advanced shaping; word wrapping.
template <class Msg>
ui::Text<Msg> bidi_text(std::string_view text) {
  const bool rtl = holds_rtl_letters(text);
  return ui::Text<Msg>(rtl ? ui::isolate_latin_runs(text) : std::string(text))
      .font(face(rtl ? kFaceArabic : kFaceLatin))
      .shaping(ui::Shaping::Advanced)
      .wrapping(ui::Wrapping::Word);
}

// A "JetBrains Mono" label: advanced shaping only for non-ASCII text, word
// wrapping only when it holds white space; no direction mark.
template <class Msg>
ui::Text<Msg> text_label(std::string_view text) {
  return ui::Text<Msg>(std::string(text))
      .font(face(kFaceMono))
      .shaping(holds_non_ascii(text) ? ui::Shaping::Advanced : ui::Shaping::Basic)
      .wrapping(holds_white_space(text) ? ui::Wrapping::Word : ui::Wrapping::None);
}

// Headers and captions: `bidi_text` for right-to-left text, else "Inter" semibold.
template <class Msg>
ui::Text<Msg> text_auto_direction(std::string_view text) {
  if (holds_rtl_letters(text)) return bidi_text<Msg>(text);
  return ui::Text<Msg>(std::string(text))
      .font(face(kFaceLatin, ui::Weight::Semibold))
      .shaping(ui::Shaping::Advanced)
      .wrapping(ui::Wrapping::Word);
}
template <class Msg>
ui::Text<Msg> text_label_str(std::string_view text) {
  return text_auto_direction<Msg>(text);
}

// The same builders under the names of their owned and borrowed forms; a
// string_view serves both here.
template <class Msg>
ui::Text<Msg> bidi_text_owned(std::string_view text) {
  return bidi_text<Msg>(text);
}
template <class Msg>
ui::Text<Msg> bidi_text_ref(std::string_view text) {
  return bidi_text<Msg>(text);
}
template <class Msg>
ui::Text<Msg> text_label_from_str(std::string_view text) {
  return text_label<Msg>(text);
}

// The standard empty-state line: size 13, muted, centred in all the room given.
template <class Msg>
ui::Element<Msg> muted_note(std::string_view text) {
  return ui::Container<Msg>(bidi_text<Msg>(text).size(13).color(shell_colors::kMuted))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .center();
}

template <class Msg>
ui::Element<Msg> muted_text_element(std::string_view text) {
  return muted_note<Msg>(text);
}

inline std::string_view loading_text(bool arabic) { return arabic ? "جارٍ التحميل…" : "Loading…"; }

template <class Msg>
ui::Element<Msg> muted_note_or_loading(std::optional<std::string_view> text, bool arabic) {
  return muted_note<Msg>(text ? *text : loading_text(arabic));
}

template <class Msg>
ui::Text<Msg> light_grey_text(std::string_view text) {
  return bidi_text<Msg>(text).size(12).color(shell_colors::kSoft);
}

// Caption over value; a numeric value in "Kova Figures" at 15 x the theme's
// figure scale, any other value as `bidi_text`.
template <class Msg>
ui::Element<Msg> stat_block(std::string_view caption, std::string_view value,
                            ui::Color value_color) {
  const float size = 15.0f * ui::current_theme().display_scale;
  ui::Element<Msg> v =
      ui::looks_numeric(value)
          ? ui::Element<Msg>(
                ui::Text<Msg>(std::string(value))
                    .font(face(kFaceFigures))
                    .shaping(holds_non_ascii(value) ? ui::Shaping::Advanced : ui::Shaping::Basic)
                    .wrapping(ui::Wrapping::None)
                    .size(size)
                    .color(value_color))
          : ui::Element<Msg>(bidi_text<Msg>(value).size(size).color(value_color));
  return ui::Column<Msg>()
      .spacing(2)
      .push(text_label_str<Msg>(caption).size(10).color(shell_colors::kMuted))
      .push(std::move(v));
}

template <class Msg>
ui::Element<Msg> stat_block_str(std::string_view caption, std::string_view value,
                                ui::Color value_color) {
  return stat_block<Msg>(caption, value, value_color);
}

// The cut form of an ellipsized cell's text; none when the text fits the
// pane of content width `pane_width` (or no width is known) and is shown whole.
std::optional<std::string> ellipsized_cell_cut(std::string_view text, float size, float reserved,
                                               float pane_width);

// A cut cell carries its whole text in a hint below it.
template <class Msg>
ui::Element<Msg> ellipsized_text_cell(std::string_view text, float size, ui::Color color,
                                      float reserved, float pane_width) {
  std::optional<std::string> cut = ellipsized_cell_cut(text, size, reserved, pane_width);
  if (!cut) return bidi_text<Msg>(text).size(size).color(color);
  auto hint = ui::Container<Msg>(bidi_text<Msg>(text).size(11).color(shell_colors::kLight))
                  .padding(ui::Padding(4, 8))
                  .max_width(420);
  return ui::Tooltip<Msg>(bidi_text<Msg>(*cut).size(size).color(color).wrapping(ui::Wrapping::None),
                          std::move(hint), ui::TooltipPosition::Bottom)
      .gap(0)
      .snap_within_viewport(true)
      .style([](const ui::Theme& t) {
        ui::ContainerStyle st;
        st.background = ui::Background{shell_colors::kHover};
        st.border = ui::Border{shell_colors::kRule, 1, t.radius_small};
        return st;
      });
}

// The look of a flashing number for the current theme.
struct FlashLook {
  bool flashing = false;
  ui::Color text_color;
  ui::Color background;  // transparent without a flash
  float radius = 0;
};
FlashLook flash_look(const ui::Flash& flash, ui::Color base, const ui::Theme& theme);

template <class Msg>
ui::Element<Msg> flash_value_text(std::string_view cell_key, double value, std::string_view display,
                                  ui::Color base, float size) {
  const FlashLook look =
      flash_look(ui::value_change_flash(cell_key, value, std::chrono::steady_clock::now()), base,
                 ui::current_theme());
  auto label = text_label<Msg>(display).size(size).color(look.text_color);
  ui::Container<Msg> box(std::move(label));
  box.padding(ui::Padding(0, 2));
  if (look.flashing) {
    const ui::Color bg = look.background;
    const float r = look.radius;
    box.style([bg, r](const ui::Theme&) {
      ui::ContainerStyle s;
      s.background = ui::Background{bg};
      s.border.radius = r;
      return s;
    });
  }
  return box;
}

}  // namespace kova
