#include "native/src/shell/text_widgets.h"
#include "core/text/white_space.h"

#include <algorithm>
#include <cstring>

namespace kova {


bool holds_rtl_letters(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t cp = utf8_char_at(text, i).cp;
    i += utf8_char_at(text, i).len;
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFEFF)) return true;
  }
  return false;
}

bool holds_non_ascii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  while (n >= 8) {  // eight bytes a step
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (w & 0x8080808080808080ull) return true;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return true;
  return false;
}

bool holds_white_space(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Char ch = utf8_char_at(text, i);
    if (is_white_space(ch.cp)) return true;
    i += ch.len;
  }
  return false;
}


float ellipsis_available_width(float w, float reserved) {
  if (!std::isfinite(w)) return kUnknownPaneSize;
  return std::max(w - reserved, 40.0f);
}

std::optional<std::string> ellipsized_cell_cut(std::string_view text, float size, float reserved,
                                               float pane_width) {
  const float avail = ellipsis_available_width(pane_width, reserved);
  if (!std::isfinite(avail)) return std::nullopt;
  const float estimate = size * float(utf8_count(text)) * 0.58f;
  if (avail >= estimate) return std::nullopt;
  return ui::ellipsize_to_width(text, avail, size);
}

FlashLook flash_look(const ui::Flash& flash, ui::Color base, const ui::Theme& theme) {
  FlashLook look;
  look.text_color = base;
  look.background = ui::kTransparent;
  if (flash.direction == 0) return look;
  const float strength = flash.strength * std::min(theme.flash_gain, 1.7f);
  const bool mono = theme.mono_updown;
  const ui::Color c = mono                  ? theme.neutral_mark
                      : flash.direction > 0 ? shell_colors::kTeal
                                            : shell_colors::kRed;
  look.flashing = true;
  if (strength > 0.4f && !mono) look.text_color = shell_colors::kWhiteText;
  look.background = c.with_alpha(std::min(0.45f * strength, 0.8f));
  look.radius = std::min(theme.radius_small, 2.0f);
  return look;
}

}  // namespace kova
