#include "toolkit/controls/control_styles.h"

namespace kova::ui {

namespace {

constexpr Color kFieldFill = Color::hex(0x131722);
constexpr Color kRestBorder = Color::hex(0x2A2E39);
constexpr Color kHoverBorder = Color::hex(0x363A45);
constexpr Color kAccent = Color::hex(0x42A5F5);
constexpr Color kMuted = Color::hex(0x9598A1);
constexpr Color kLabel = Color::hex(0xD1D4DC);

}  // namespace

TextInputClass text_field_style(float radius) {
  return [radius](const Theme&, TextInputStatus status) {
    TextInputStyle s;
    s.background = kFieldFill;
    s.border = Border{status == TextInputStatus::Focused ? kAccent : kRestBorder, 1.0f, Radius(radius)};
    s.icon = kMuted;
    s.placeholder = kMuted;
    s.value = kLabel;
    s.selection = kAccent.with_alpha(0.35f);
    return s;
  };
}

ButtonClass option_card_style(float radius, bool selected) {
  return [radius, selected](const Theme&, ButtonStatus status) {
    ButtonStyle s;
    s.text_color = kLabel;
    if (selected)
      s.border = Border{kAccent, 2.0f, Radius(radius)};
    else
      s.border = Border{status == ButtonStatus::Hovered ? kHoverBorder : kRestBorder, 1.0f, Radius(radius)};
    s.shadow = Shadow{};
    return s;
  };
}

ButtonClass pill_button_style(float radius, bool selected) {
  return [radius, selected](const Theme&, ButtonStatus) {
    ButtonStyle s;
    s.background = Background{selected ? kRestBorder : kTransparent};
    s.text_color = kLabel;
    s.border = Border{kRestBorder, selected ? 0.0f : 1.0f, Radius(radius)};
    s.shadow = Shadow{};
    return s;
  };
}

}  // namespace kova::ui
