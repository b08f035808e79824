#include "native/src/ui/param_widgets.h"

namespace kova::ui {

std::string param_value(const PaneParamMap& params, std::string_view key, std::string_view fallback) {
  auto it = params.find(std::string(key));
  return it == params.end() ? std::string(fallback) : it->second;
}

Font face_for_text(std::string_view text) {
  return Font::with_name(has_rtl_letter(text) ? "Noto Sans Arabic" : "Inter");
}

ButtonStyle pill_style(bool selected, float radius) {
  ButtonStyle s;
  s.text_color = param_colors::kText;
  if (selected) {
    s.background = Background{param_colors::kLine};
    s.border = Border{kTransparent, 0, Radius(radius)};
  } else {
    s.background = Background{kTransparent};
    s.border = Border{param_colors::kLine, 1, Radius(radius)};
  }
  return s;
}

bool toolbar_folds(const PaneSlot& slot, size_t items) { return slot.content_width < 420 && items > 0; }

}  // namespace kova::ui
