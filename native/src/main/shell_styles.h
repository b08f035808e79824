#pragma once
// The shell's fixed widget styles: colours of one dark palette that do not
// follow the appearance settings. Each style is a function of the widget's
// state and of values captured when the view is built.
#include <optional>

#include "toolkit/graphics/primitive.h"
#include "toolkit/widget/container.h"

namespace kova::shell_style {

using ui::Border;
using ui::Color;
using ui::ContainerStyle;

inline constexpr Color kBase = Color::hex(0x131722);
inline constexpr Color kSunken = Color::hex(0x161A25);
inline constexpr Color kRaised = Color::hex(0x1E222D);
inline constexpr Color kLine = Color::hex(0x2A2E39);
inline constexpr Color kLineStrong = Color::hex(0x363A45);
inline constexpr Color kTextMuted = Color::hex(0x9598A1);
inline constexpr Color kTextSoft = Color::hex(0xB2B5BE);
inline constexpr Color kTextMain = Color::hex(0xD1D4DC);
inline constexpr Color kWhite = Color::hex(0xFFFFFF);
inline constexpr Color kViolet = Color::hex(0xB388FF);
inline constexpr Color kOrange = Color::hex(0xFF9800);

// A button's state as the styles see it.
enum class ButtonStatus { active, hovered, pressed, disabled };

struct ButtonStyle {
  std::optional<Color> background;
  Color text_color = kTextMain;
  Border border;
  friend bool operator==(const ButtonStyle&, const ButtonStyle&) = default;
};

// Containers.
ContainerStyle panel_fill(bool base);
ContainerStyle accent_card();
ContainerStyle base_fill();
ContainerStyle raised_panel();
ContainerStyle sunken_panel();
ContainerStyle bordered_base();
ContainerStyle warning_badge();
// `colour` at alpha 1 without the pulse flag, else 0.75 + pulse x 0.25.
ContainerStyle pill(Color colour, float pulse, bool pulsing);
ContainerStyle pill_fill(Color colour);
ContainerStyle swatch(Color colour, Color border, float radius);

// Buttons.
ButtonStyle flat_button(ButtonStatus status);
ButtonStyle tab_button(ButtonStatus status, bool selected);
ButtonStyle outline_button(ButtonStatus status);
ButtonStyle ghost_button(ButtonStatus status);
ButtonStyle chip_button(ButtonStatus status);
// Chosen when both flags are set.
ButtonStyle choice_chip_button(ButtonStatus status, bool a, bool b);

// The scrollable of the top bar: no background, rails or scrollers shown.
struct ScrollableLook {
  std::optional<Color> background;
  Color rail = ui::kTransparent;
  Color scroller = ui::kTransparent;
  std::optional<Color> gap;
};
ScrollableLook bare_scrollable();

}  // namespace kova::shell_style
