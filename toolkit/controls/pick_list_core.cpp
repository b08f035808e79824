#include "toolkit/controls/pick_list_core.h"

#include "toolkit/text/text_functions.h"

namespace kova::ui {

std::string option_display_text(const ValueLabel& o) { return lrm_prefix_arabic(o.label); }
std::string option_display_text(const TextNumber& o) { return lrm_prefix_arabic(o.text); }

MenuStyle default_menu_style(const Theme& theme) {
  const auto p = extended_palette(theme);
  MenuStyle s;
  s.background = p.background.weak.color;
  s.border = Border{p.background.strong.color, 1, Radius(0)};
  s.text_color = p.background.weak.text;
  s.selected_text_color = p.primary.strong.text;
  s.selected_background = p.primary.strong.color;
  return s;
}

PickListStyle default_pick_list_style(const Theme& theme, PickListStatus status) {
  const auto p = extended_palette(theme);
  PickListStyle s;
  s.background = p.background.weak.color;
  s.text_color = p.background.weak.text;
  s.handle_color = p.background.weak.text;
  s.placeholder_color = p.background.strong.color;
  s.border = Border{p.background.strong.color, 1, Radius(2)};
  if (status != PickListStatus::Active) s.border.color = p.primary.strong.color;
  return s;
}

HandleIcon PickListHandle::arrow_icon(std::optional<float> size) {
  HandleIcon h;
  h.font = Font::with_name("Inter");
  h.code_point = "\u25BC";
  h.size = size;
  return h;
}

MenuPlacement menu_placement(Point position, float width, float target_height, Size window) {
  const float below = window.height - (position.y + target_height);
  const float above = position.y;
  const float w = std::max(std::min(width, window.width - position.x), 0.0f);
  MenuPlacement m;
  m.below = below > above;
  m.limits = Limits{{w, 0}, {w, m.below ? below : above}};
  return m;
}

}  // namespace kova::ui
