#pragma once
// Shared pieces of the pick list and its menu: option kinds and their display
// texts, styles, the handle, and the menu's placement.

#include <functional>
#include <string>

#include "toolkit/controls/palette.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

// (value, label) pairs of the tool panes: shown by the label.
struct ValueLabel {
  std::string value, label;
  friend bool operator==(const ValueLabel&, const ValueLabel&) = default;
};
// (text, number) pairs of the application: shown by the text.
struct TextNumber {
  std::string text;
  uint32_t number = 0;
  friend bool operator==(const TextNumber&, const TextNumber&) = default;
};
// Labels holding Hebrew or Arabic letters get a left-to-right mark in front.
std::string option_display_text(const ValueLabel& o);
std::string option_display_text(const TextNumber& o);
inline const std::string& option_display_text(const std::string& o) { return o; }

struct MenuStyle {
  Background background = kTransparent;
  Border border;
  Color text_color, selected_text_color;
  Background selected_background = kTransparent;
};
using MenuClass = std::function<MenuStyle(const Theme&)>;
MenuStyle default_menu_style(const Theme& theme);

enum class PickListStatus : uint8_t { Active = 0, Hovered = 1, Opened = 2 };
struct PickListStyle {
  Color text_color, placeholder_color, handle_color;
  Background background = kTransparent;
  Border border;
};
using PickListClass = std::function<PickListStyle(const Theme&, PickListStatus)>;
PickListStyle default_pick_list_style(const Theme& theme, PickListStatus status);

struct HandleIcon {
  Font font;
  std::string code_point;
  std::optional<float> size;
  LineHeight line_height = LineHeight::relative(1.3f);
  Shaping shaping = Shaping::Basic;
};
struct PickListHandle {
  enum class Kind : uint8_t { Arrow, Static, Dynamic, None };
  Kind kind = Kind::Arrow;
  std::optional<float> arrow_size;
  HandleIcon closed, open;
  // The glyph drawn for the arrow handle: a down-pointing triangle of the body face.
  static HandleIcon arrow_icon(std::optional<float> size);
};

// Where the menu goes: below the field when there is more room below, else above.
struct MenuPlacement {
  Limits limits;
  bool below = false;
};
MenuPlacement menu_placement(Point position, float width, float target_height, Size window);

}  // namespace kova::ui
