#pragma once
// The small widgets the news and calendar panes repeat: filter chips, the
// scrolling body, colour dots, cards, rows of cells, impact colours (the
// padded caption is the shell's `muted_caption_padded`). Generic over
// the pane's message type.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/ui/param_widgets.h"
#include "native/src/ui/view_styles.h"
#include "toolkit/controls/scrollable.h"

namespace kova::ui {

namespace news_colors {
inline constexpr Color kText = Color::rgb8(209, 212, 220);
inline constexpr Color kMid = Color::rgb8(178, 181, 190);
inline constexpr Color kMuted = Color::rgb8(149, 152, 161);
inline constexpr Color kFaint = Color::rgb8(42, 46, 57);
inline constexpr Color kAmber = Color::rgb8(255, 183, 77);
inline constexpr Color kRed = Color::rgb8(255, 138, 133);
inline constexpr Color kGreen = Color::rgb8(77, 208, 196);
inline constexpr Color kBlue = Color::rgb8(66, 165, 245);
inline constexpr Color kCard = Color::rgb8(22, 26, 37);
inline constexpr Color kChipFill = Color::rgb8(30, 34, 45);
}  // namespace news_colors

// An impact word's colour, compared exactly: "high" red, "medium" amber,
// "low" muted, "holiday" blue, anything else faint.
Color impact_colour(std::string_view impact);

// A chip: amber label when selected, muted when inert, mid otherwise; filled
// when selected; a faint 1-pixel border, radius 4. Pressing sends `action`.
template <class Msg>
Element<Msg> news_chip(std::string_view label, bool selected, std::optional<Msg> action) {
  const Color color = selected            ? news_colors::kAmber
                      : !action.has_value() ? news_colors::kMuted
                                            : news_colors::kMid;
  Button<Msg> b{Element<Msg>(label_text<Msg>(label, 12, color))};
  b.padding(Padding(2, 8))
      .style([selected](const Theme&, ButtonStatus) {
        ButtonStyle st;
        if (selected) st.background = Background{news_colors::kChipFill};
        st.text_color = news_colors::kMid;
        st.border = Border{news_colors::kFaint, 1, Radius(4)};
        return st;
      })
      .on_press_maybe(std::move(action));
  return b;
}

// The content with 12 pixels of room on its right for the scrollbar, in a
// vertical scrollable (bar and scroller 10 wide, no margin).
template <class Msg>
Element<Msg> scroll_body(Element<Msg> content) {
  return Scrollable<Msg>(Element<Msg>(Container<Msg>(std::move(content)).padding(Padding(0, 12, 0, 0))))
      .width(Length::fill())
      .height(Length::fill())
      .direction(ScrollDirection::vertical_bar(Scrollbar{10, 0, 10}));
}

// A round 7 x 7 dot of the colour.
template <class Msg>
Element<Msg> colour_dot(Color color) {
  return Container<Msg>(Element<Msg>(Space<Msg>(Length::fixed(7), Length::fixed(7))))
      .style(StatusDotStyle{color});
}

// A note beside a card's title, in its own colour.
struct CardNote {
  std::string text;
  Color color;
};

// A card: a column (spacing 6) of the header row (the title at 13 in text
// and, when given, the note at 11 in its colour, 10 apart, centred) and the
// body, padded 8 in the panels' card style.
template <class Msg>
Element<Msg> titled_card(std::string_view title, std::optional<CardNote> note, Element<Msg> body) {
  Row<Msg> head;
  head.spacing(10).align(Alignment::Center).push(label_text<Msg>(title, 13, news_colors::kText));
  if (note) head.push(label_text<Msg>(note->text, 11, note->color));
  return Container<Msg>(Element<Msg>(Column<Msg>().spacing(6).push(std::move(head)).push(std::move(body))))
      .padding(Padding(8))
      .style(panel_card_style);
}

// One text cell of a `cells_row`: a width of 0 fills the room left.
struct TextCell {
  std::string text;
  Color color;
  float width = 0;
};

// A row of text cells of one size, `spacing` apart and top-aligned, each cut
// to its width (filling cells share the free room equally);
// without `wrap` a text stays on one line (a cell squeezed to nothing then
// shows nothing rather than a column of letters).
template <class Msg>
Element<Msg> cells_row(const std::vector<TextCell>& cells, float size, float spacing = 8, bool wrap = true) {
  Row<Msg> row;
  row.spacing(spacing).width(Length::fill());
  for (const TextCell& c : cells) {
    Text<Msg> t = label_text<Msg>(c.text, size, c.color);
    if (!wrap) t.wrapping(Wrapping::None);
    row.push(Container<Msg>(Element<Msg>(std::move(t)))
                 .width(c.width > 0 ? Length::fixed(c.width) : Length::fill())
                 .clip(true));
  }
  return row;
}

}  // namespace kova::ui
