#pragma once
// The shell's style functions and small building blocks: every button,
// chip, card and pill of the main view, the pane title bar, the top bar and
// the tool views takes its look from here. All stateless; a style function
// gets the theme and (for buttons) the status, plus what it captured.
#include <optional>
#include <string>
#include <string_view>

#include "native/src/shell/shell_msg.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/space.h"

namespace kova::ui {
struct PaneGridStyle;
}  // namespace kova::ui

namespace kova {

using ContainerStyleFn = std::function<ui::ContainerStyle(const ui::Theme&)>;

// ---- Button styles ----
ui::ButtonStyle sized_button_style(const ui::Theme& t, ui::ButtonStatus s, bool selected);
ui::ButtonStyle selectable_chip_style(const ui::Theme& t, ui::ButtonStatus s, bool selected);
ui::ButtonStyle outlined_chip_style(const ui::Theme& t, ui::ButtonStatus s);
ui::ButtonStyle link_swatch_button_style(const ui::Theme& t, ui::ButtonStatus s);
ui::ButtonStyle palette_row_style(const ui::Theme& t, ui::ButtonStatus s, bool highlighted);
ui::ButtonStyle title_chip_style(const ui::Theme& t, ui::ButtonStatus s,
                                 std::optional<ui::Color> border, bool selected);
ui::ButtonStyle title_outline_toggle_style(const ui::Theme& t, ui::ButtonStatus s, bool on);
ui::ButtonStyle row_button_style(const ui::Theme& t, ui::ButtonStatus s);
ui::ButtonStyle chip_button_style(const ui::Theme& t, ui::ButtonStatus s);
ui::ButtonStyle plain_button_style(const ui::Theme& t, ui::ButtonStatus s);
ui::ButtonStyle swatch_button_style(const ui::Theme& t, ui::ButtonStatus s, ui::Color fill,
                                    ui::Color border);
ui::ButtonStyle pill_toggle_style(const ui::Theme& t, ui::ButtonStatus s, bool selected);
// Looks at neither the theme nor the status.
ui::ButtonStyle choice_pill_style(const ui::Theme& t, ui::ButtonStatus s, bool selected,
                                  float radius);
// The group tool list's and the picker's entries: fill only while hovered or pressed.
ui::ButtonStyle list_entry_style(const ui::Theme& t, ui::ButtonStatus s);

// ---- Container styles ----
ui::ContainerStyle link_swatch_style(const ui::Theme& t, ui::Color colour, uint8_t link,
                                     bool selected);
ui::ContainerStyle chooser_card_style(const ui::Theme& t);
ui::ContainerStyle overlay_card_style(const ui::Theme& t);
ui::ContainerStyle palette_backdrop_style(const ui::Theme& t);
ui::ContainerStyle appearance_card_style(const ui::Theme& t, float radius);
ui::ContainerStyle appearance_backdrop_style(const ui::Theme& t);
ui::ContainerStyle title_bar_container_style(const ui::Theme& t, float radius, bool a, bool b);
ui::ContainerStyle tinted_chip_style(const ui::Theme& t, std::optional<ui::Color> colour);
ui::ContainerStyle status_badge_style(const ui::Theme& t, ui::Color colour, bool strong);
ui::ContainerStyle blue_tint_box_style(const ui::Theme& t);
ui::ContainerStyle outline_box_style(const ui::Theme& t);
ui::ContainerStyle light_pill_style(const ui::Theme& t);
ui::ContainerStyle card_container_style(const ui::Theme& t);
// The desk's pane grid: the hovered drop region a faint blue with a 1 px blue
// border (square), the picked split a 2 px blue line, a hovered split a 2 px
// line of the grid's own grey.
ui::PaneGridStyle desk_pane_grid_style(const ui::Theme& t);
ui::ContainerStyle raised_box_style(const ui::Theme& t);
ui::ContainerStyle violet_pill_outline_style(const ui::Theme& t);
// A plain fill (and optional 1 px border) used by the screens' panels.
ContainerStyleFn fill_style(ui::Color fill, std::optional<ui::Color> border = std::nullopt,
                            float radius = 0);

// ---- Building blocks ----

// A width x height box with the content centred, pressable when a message is
// given; selected, hovered and plain looks of the desk rail.
template <class Msg>
ui::Element<Msg> sized_button(ui::Element<Msg> content, std::optional<Msg> on_press, bool selected,
                              float width, float height) {
  auto box = ui::Container<Msg>(std::move(content))
                 .width(ui::Length::fixed(width))
                 .height(ui::Length::fixed(height))
                 .center();
  return ui::Button<Msg>(std::move(box))
      .on_press_maybe(std::move(on_press))
      .padding(ui::Padding(0))
      .style([selected](const ui::Theme& t, ui::ButtonStatus s) {
        return sized_button_style(t, s, selected);
      });
}

template <class Msg>
ui::Element<Msg> selectable_chip(bool selected, std::string_view label,
                                 std::optional<Msg> on_press) {
  auto text = bidi_text<Msg>(label).size(11).color(selected ? shell_colors::kWhiteText
                                                            : shell_colors::kMuted);
  return ui::Button<Msg>(std::move(text))
      .on_press_maybe(std::move(on_press))
      .padding(ui::Padding(2, 9))
      .style([selected](const ui::Theme& t, ui::ButtonStatus s) {
        return selectable_chip_style(t, s, selected);
      });
}

template <class Msg>
ui::Element<Msg> horizontal_rule() {
  return ui::Container<Msg>(ui::Space<Msg>(ui::Length::fill(), ui::Length::fixed(1)))
      .width(ui::Length::fill())
      .height(ui::Length::fixed(1))
      .style(fill_style(shell_colors::kRule));
}

template <class Msg>
ui::Element<Msg> vertical_rule() {
  return ui::Container<Msg>(ui::Space<Msg>(ui::Length::fixed(1), ui::Length::fill()))
      .width(ui::Length::fixed(1))
      .height(ui::Length::fill())
      .style(fill_style(shell_colors::kRule));
}

// The tip box: (30, 34, 45) with a 1 px (54, 58, 69) border, the theme's radius at most 6.
ui::ContainerStyle tooltip_box_style(const ui::Theme& t);

// An element with a hint: the text at 11 px in (209, 212, 220), padded 3 by
// 8, gap 6, inner margin 5, kept inside the window.
template <class Msg>
ui::Element<Msg> with_tooltip(ui::Element<Msg> content, std::string_view text,
                                 ui::TooltipPosition position) {
  auto hint = ui::Container<Msg>(bidi_text<Msg>(text).size(11).color(shell_colors::kLight))
                  .padding(ui::Padding(3, 8));
  return ui::Tooltip<Msg>(std::move(content), std::move(hint), position)
      .gap(6)
      .padding(5)
      .snap_within_viewport(true)
      .style(tooltip_box_style);
}

// The tool picker's pick message for one pane: choose a registry tool.
inline std::function<ShellMsg(std::string)> tool_pick_message(ShellWindowId window,
                                                              ShellPaneId pane) {
  return [window, pane](std::string tool) {
    return ShellMsg{shell_msg::ChooseTool{std::move(tool), window, pane}};
  };
}

// ---- Control value messages of a member-built tool pane ----

// The pane's set-control-value message: a control key and a value text.
struct ControlValue {
  std::string key;
  std::string value;
  friend bool operator==(const ControlValue&, const ControlValue&) = default;
};
// A workshop action with its argument.
struct WorkshopAction {
  std::string name;
  std::string argument;
  friend bool operator==(const WorkshopAction&, const WorkshopAction&) = default;
};

// The shortest decimal that reads back as `x`, without an exponent (1, 0.5, 3.25).
std::string shortest_decimal(double x);
ControlValue control_number_message(std::string_view key, double x);
ControlValue control_text_message(std::string_view key, std::string_view text);
// "low:high" with low = x, held at the high end when x is above it (a high
// end that is not a number lets x through).
ControlValue control_range_low_message(std::string_view key, std::string_view high, double x);
// "low:high" with high = x, held at the low end when x is below it.
ControlValue control_range_high_message(std::string_view key, std::string_view low, double x);
WorkshopAction tool_icon_message(std::string_view member_tool_id, std::string_view icon);

}  // namespace kova
