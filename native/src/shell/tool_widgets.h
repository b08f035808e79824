#pragma once
// The ready-made widgets tool views share so tables, captions and the price
// line look the same in every pane: a plain and a clickable fixed-width
// table, a tinted caption chip, small muted captions, a caption-and-value
// line, the device price header and three small button styles. Stateless
// builders over the text widgets; the price header reads the flash memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/market/symbol_quote.h"
#include "native/src/market/quote_resolve.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"

namespace kova {

// A table column: a width that is not positive takes a share of what is left.
struct TableColumn {
  std::string title;
  float width = 0;
};
// One cell; an empty text stands for a missing value.
struct TableCell {
  std::string text;
  ui::Color color = shell_colors::kLight;
};
// A row of `column_table`: clickable when it carries a message.
template <class Msg>
struct TableRow {
  std::vector<TableCell> cells;
  std::optional<Msg> message;
};

// What a cell shows: the en dash for an empty text, else the text.
std::string_view table_cell_text(std::string_view text);
// The fixed width of a `column_table`: each column's width (60 when not
// positive), 8 per column and 6.
float column_table_width(const std::vector<TableColumn>& columns);

// ---- Small button styles ----
ui::ButtonStyle plain_dark_button_style(const ui::Theme& t, ui::ButtonStatus s);
ui::ButtonStyle toggle_chip_style(const ui::Theme& t, ui::ButtonStatus s, bool on);
ui::ButtonStyle flat_dark_button_style(const ui::Theme& t, ui::ButtonStatus s);
// A `column_table` row: transparent, the hover fill while hovered or pressed.
ui::ButtonStyle table_row_button_style(const ui::Theme& t, ui::ButtonStatus s);

// ---- The device price line ----

// What the price header shows for a resolved quote (none: the "no device
// price yet" line): the label (close badge, else LIVE or LAST), the accent
// (amber for a live quote, else muted), the price with two decimals and the
// source note.
struct DevicePriceLine {
  bool missing = true;
  std::string label;
  ui::Color accent = shell_colors::kMuted;
  double price = 0;
  std::string price_text;
  std::string note;
};
DevicePriceLine device_price_line(const std::optional<SymbolQuote>& quote, int64_t now_ms, bool arabic);
std::string_view no_device_price_text(bool arabic);
// The flash key of a pane's price: prefix|symbol|px.
std::string device_price_flash_key(std::string_view key_prefix, std::string_view symbol);

// ---- Builders ----

template <class Msg>
ui::Element<Msg> table_cell(const TableCell& cell, float width) {
  const std::string_view text = table_cell_text(cell.text);
  ui::Element<Msg> t = ui::looks_numeric(text)
                           ? ui::Element<Msg>(text_label<Msg>(text).size(12).color(cell.color))
                           : ui::Element<Msg>(bidi_text<Msg>(text).size(12).color(cell.color));
  return ui::Container<Msg>(std::move(t))
      .width(width > 0 ? ui::Length::fixed(width) : ui::Length::fill())
      .align_x(ui::Horizontal::Left);
}

namespace tool_widgets_detail {
template <class Msg>
ui::Row<Msg> header_row(const std::vector<TableColumn>& columns) {
  ui::Row<Msg> row;
  row.spacing(8);
  for (const TableColumn& c : columns)
    row.push(ui::Container<Msg>(text_label_str<Msg>(c.title).size(10).color(shell_colors::kMuted))
                 .width(c.width > 0 ? ui::Length::fixed(c.width) : ui::Length::fill()));
  return row;
}
template <class Msg>
ui::Row<Msg> cells_row(const std::vector<TableColumn>& columns, const std::vector<TableCell>& cells) {
  ui::Row<Msg> row;
  row.spacing(8);
  for (size_t i = 0; i < columns.size() && i < cells.size(); ++i)
    row.push(table_cell<Msg>(cells[i], columns[i].width));
  return row;
}
template <class Msg>
ui::Element<Msg> scroll_rows(ui::Column<Msg> rows) {
  return ui::Scrollable<Msg>(ui::Element<Msg>(std::move(rows)))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .direction(ui::ScrollDirection::vertical_bar(ui::Scrollbar{10, 0, 10}));
}
}  // namespace tool_widgets_detail

// Header over a vertically scrolling body; rows spaced by the theme's row gap.
template <class Msg>
ui::Element<Msg> text_table(const std::vector<TableColumn>& columns,
                            const std::vector<std::vector<TableCell>>& rows) {
  namespace d = tool_widgets_detail;
  ui::Column<Msg> body;
  body.spacing(ui::current_theme().spacing).width(ui::Length::fill());
  for (const auto& cells : rows) body.push(d::cells_row<Msg>(columns, cells).width(ui::Length::fill()));
  return ui::Column<Msg>()
      .spacing(6)
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .push(d::header_row<Msg>(columns).width(ui::Length::fill()))
      .push(d::scroll_rows<Msg>(std::move(body)));
}

// As `text_table`, laid out exactly `column_table_width` wide; a row with a
// message is a button that sends it.
template <class Msg>
ui::Element<Msg> column_table(const std::vector<TableColumn>& columns,
                              std::vector<TableRow<Msg>> rows) {
  namespace d = tool_widgets_detail;
  const float w = column_table_width(columns);
  ui::Column<Msg> body;
  body.spacing(4).width(ui::Length::fixed(w));
  for (TableRow<Msg>& r : rows) {
    auto cells = d::cells_row<Msg>(columns, r.cells).width(ui::Length::fixed(w));
    if (!r.message) {
      body.push(std::move(cells));
      continue;
    }
    body.push(ui::Button<Msg>(ui::Element<Msg>(std::move(cells)))
                  .on_press(std::move(*r.message))
                  .padding(ui::Padding(0))
                  .width(ui::Length::fixed(w))
                  .style(table_row_button_style));
  }
  return ui::Column<Msg>()
      .spacing(6)
      .width(ui::Length::fixed(w))
      .height(ui::Length::fill())
      .push(d::header_row<Msg>(columns).width(ui::Length::fixed(w)))
      .push(d::scroll_rows<Msg>(std::move(body)));
}

// A small chip: the text at 11 px in the colour; pressing sends the message.
template <class Msg>
ui::Element<Msg> tinted_caption_row(std::string_view text, ui::Color color, Msg message) {
  return ui::Button<Msg>(ui::Element<Msg>(bidi_text<Msg>(text).size(11).color(color)))
      .on_press(std::move(message))
      .padding(ui::Padding(0, 5))
      .style(chip_button_style);
}

// A muted 12 px caption padded 6 on every side.
template <class Msg>
ui::Element<Msg> muted_caption_padded(std::string_view text) {
  return ui::Container<Msg>(bidi_text<Msg>(text).size(12).color(shell_colors::kMuted))
      .padding(ui::Padding(6));
}

template <class Msg>
ui::Text<Msg> small_muted_text(std::string_view text) {
  return bidi_text<Msg>(text).size(11).color(shell_colors::kMuted);
}

// The caption taking the free width, the value at the reading end.
template <class Msg>
ui::Element<Msg> stat_caption_value(std::string_view caption, std::string_view value,
                                    ui::Color value_color) {
  return ui::Row<Msg>()
      .spacing(8)
      .width(ui::Length::fill())
      .push(ui::Container<Msg>(bidi_text<Msg>(caption).size(12).color(shell_colors::kMuted))
                .width(ui::Length::fill()))
      .push(bidi_text<Msg>(value).size(12).color(value_color));
}

// The pane's price as measured on this device, from an already resolved quote.
template <class Msg>
ui::Element<Msg> device_price_header(std::string_view key_prefix, std::string_view symbol,
                                     const std::optional<SymbolQuote>& quote, int64_t now_ms,
                                     bool arabic) {
  const DevicePriceLine line = device_price_line(quote, now_ms, arabic);
  if (line.missing) return bidi_text<Msg>(no_device_price_text(arabic)).size(11).color(shell_colors::kMuted);
  return ui::Row<Msg>()
      .spacing(6)
      .align(ui::Alignment::Center)
      .push(bidi_text<Msg>(line.label).size(10).color(line.accent))
      .push(flash_value_text<Msg>(device_price_flash_key(key_prefix, symbol), line.price,
                                  line.price_text, line.accent, 12))
      .push(bidi_text<Msg>(line.note).size(10).color(shell_colors::kMuted));
}

// The same, resolving the symbol's quote first.
template <class Msg>
ui::Element<Msg> device_price_header(std::string_view key_prefix, std::string_view symbol,
                                     const QuoteContext& quotes, bool arabic) {
  const int64_t now = quotes.now_ms ? quotes.now_ms() : 0;
  return device_price_header<Msg>(key_prefix, symbol, resolve_symbol_quote(symbol, quotes), now, arabic);
}

}  // namespace kova
