#include "native/src/shell/text_widgets.h"

#include <algorithm>
#include <cstring>

namespace kova {

namespace text_widgets_detail {

// Decodes one code point at `i` (advancing it); malformed bytes count as one.
uint32_t next_code_point(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 3 ? (b & 0x07u) : extra == 2 ? (b & 0x0Fu) : extra == 1 ? (b & 0x1Fu) : b;
  ++i;
  while (extra-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
  return cp;
}

bool white_space_cp(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace text_widgets_detail

bool holds_rtl_letters(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const uint32_t cp = text_widgets_detail::next_code_point(text, i);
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
    if (text_widgets_detail::white_space_cp(text_widgets_detail::next_code_point(text, i)))
      return true;
  }
  return false;
}

size_t code_point_count(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

float ellipsis_available_width(float w, float reserved) {
  if (!std::isfinite(w)) return kUnknownPaneSize;
  return std::max(w - reserved, 40.0f);
}

std::optional<std::string> ellipsized_cell_cut(std::string_view text, float size, float reserved,
                                               float pane_width) {
  const float avail = ellipsis_available_width(pane_width, reserved);
  if (!std::isfinite(avail)) return std::nullopt;
  const float estimate = size * float(code_point_count(text)) * 0.58f;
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
