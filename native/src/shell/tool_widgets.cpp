#include "native/src/shell/tool_widgets.h"

#include <cstdio>

#include "core/market/quote_badges.h"

namespace kova {

namespace tool_widgets_detail {

bool hovered_or_pressed_status(ui::ButtonStatus s) {
  return s == ui::ButtonStatus::Hovered || s == ui::ButtonStatus::Pressed;
}

ui::ButtonStyle solid_button(std::optional<ui::Color> bg, ui::Border border) {
  ui::ButtonStyle st;
  if (bg) st.background = ui::Background{*bg};
  st.text_color = shell_colors::kLight;
  st.border = border;
  return st;
}

}  // namespace tool_widgets_detail

std::string_view table_cell_text(std::string_view text) { return text.empty() ? "–" : text; }

float column_table_width(const std::vector<TableColumn>& columns) {
  float w = 6;
  for (const TableColumn& c : columns) w += (c.width > 0 ? c.width : 60) + 8;
  return w;
}

ui::ButtonStyle plain_dark_button_style(const ui::Theme&, ui::ButtonStatus s) {
  namespace d = tool_widgets_detail;
  return d::solid_button(d::hovered_or_pressed_status(s) ? shell_colors::kDimBorder : shell_colors::kHover,
                         ui::Border{ui::kTransparent, 0, 4});
}

ui::ButtonStyle toggle_chip_style(const ui::Theme&, ui::ButtonStatus s, bool on) {
  namespace d = tool_widgets_detail;
  return d::solid_button(s == ui::ButtonStatus::Hovered ? std::optional(shell_colors::kHover) : std::nullopt,
                         ui::Border{on ? shell_colors::kAmber : shell_colors::kRule, 1, 4});
}

ui::ButtonStyle flat_dark_button_style(const ui::Theme&, ui::ButtonStatus) {
  return tool_widgets_detail::solid_button(shell_colors::kHover, ui::Border{ui::kTransparent, 0, 0});
}

ui::ButtonStyle table_row_button_style(const ui::Theme&, ui::ButtonStatus s) {
  namespace d = tool_widgets_detail;
  return d::solid_button(d::hovered_or_pressed_status(s) ? std::optional(shell_colors::kHover) : std::nullopt,
                         ui::Border{ui::kTransparent, 0, 3});
}

std::string_view no_device_price_text(bool arabic) {
  return arabic ? "لا سعر على هذا الجهاز بعد" : "no device price yet";
}

DevicePriceLine device_price_line(const std::optional<SymbolQuote>& quote, int64_t now_ms, bool arabic) {
  DevicePriceLine line;
  if (!quote) return line;
  line.missing = false;
  const bool live = quote->state == 0;
  line.accent = live ? shell_colors::kAmber : shell_colors::kMuted;
  if (std::optional<std::string> badge = close_quote_badge(*quote, arabic)) {
    line.label = std::move(*badge);
  } else {
    line.label = live ? (arabic ? "مباشر" : "LIVE") : (arabic ? "آخر سعر" : "LAST");
  }
  line.price = quote->price;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", quote->price);
  line.price_text = buf;
  line.note = price_source_note(*quote, now_ms, arabic);
  return line;
}

std::string device_price_flash_key(std::string_view key_prefix, std::string_view symbol) {
  std::string key(key_prefix);
  key += '|';
  key += symbol;
  key += "|px";
  return key;
}

}  // namespace kova
