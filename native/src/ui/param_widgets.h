#pragma once
// Controls bound to one pane parameter (pill choices, a pick list, a text
// field), the pane toolbar that folds on narrow panes, and the small shared
// controls (chips, action buttons, a switch, a caption, a rule). Generic over
// the tool panes' message type: callers hand in how a (key, value) pair
// becomes their set-parameter message.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/controls/button.h"
#include "toolkit/controls/pick_list.h"
#include "toolkit/input/text_input.h"
#include "toolkit/text/text_functions.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/text.h"

namespace kova::ui {

using PaneParamMap = std::map<std::string, std::string>;
template <class Msg>
using SetParamFn = std::function<Msg(std::string key, std::string value)>;

// What the pane view builder knows of the pane whose view is built.
struct PaneSlot {
  float content_width = kInfinity;
  bool bar_unfolded = false;  // the pane's `_bar` parameter is not empty
};

namespace param_colors {
inline constexpr Color kWhite = Color::hex(0xFFFFFF);
inline constexpr Color kMuted = Color::hex(0x9598A1);
inline constexpr Color kText = Color::hex(0xD1D4DC);
inline constexpr Color kLine = Color::hex(0x2A2E39);
inline constexpr Color kSurface = Color::hex(0x1E222D);
inline constexpr Color kRaised = Color::hex(0x363A45);
inline constexpr Color kInk = Color::hex(0x131722);
inline constexpr Color kViolet = Color::hex(0xB388FF);
inline constexpr Color kTeal = Color::hex(0x26A69A);
}  // namespace param_colors

// The parameter's value, or the default when absent.
std::string param_value(const PaneParamMap& params, std::string_view key, std::string_view fallback);
// Bodies and labels holding Hebrew or Arabic letters take an Arabic face.
Font face_for_text(std::string_view text);
// The pill choice style: selected filled, others outlined.
ButtonStyle pill_style(bool selected, float radius);
// Whether the toolbar folds: narrower than 420 with at least one item.
bool toolbar_folds(const PaneSlot& slot, size_t items);

template <class Msg>
Text<Msg> label_text(std::string_view text, float size, Color color) {
  return Text<Msg>(std::string(text)).size(size).color(color).font(face_for_text(text));
}

template <class Msg>
Element<Msg> param_choice_buttons(const PaneParamMap& params, std::string_view key, std::string_view fallback,
                                  const std::vector<ValueLabel>& options, const SetParamFn<Msg>& set_param) {
  const std::string current = param_value(params, key, fallback);
  const Theme& theme = current_theme();
  const bool comfortable = theme.look.density == uint8_t(Density::Comfortable);
  const float radius = theme.radius_small > 0 ? 999 : 0;
  Row<Msg> row;
  row.spacing(4);
  for (const auto& o : options) {
    const bool selected = o.value == current;
    Button<Msg> b{Element<Msg>(label_text<Msg>(o.label, 11, selected ? param_colors::kWhite : param_colors::kMuted))};
    b.padding(comfortable ? Padding(5, 12) : Padding(3, 10))
        .style([selected, radius](const Theme&, ButtonStatus) { return pill_style(selected, radius); })
        .on_press(set_param(std::string(key), o.value));
    row.push(std::move(b));
  }
  return row;
}

template <class Msg>
Element<Msg> param_pick_list(const PaneParamMap& params, bool arabic, std::string_view key, std::string_view fallback,
                             const std::vector<ValueLabel>& options, const SetParamFn<Msg>& set_param) {
  const std::string current = param_value(params, key, fallback);
  std::optional<ValueLabel> selected;
  for (const auto& o : options)
    if (o.value == current) {
      selected = o;
      break;
    }
  const std::string k(key);
  auto set = set_param;
  return PickList<Msg, ValueLabel>(options, selected, [k, set](ValueLabel o) { return set(k, std::move(o.value)); })
      .font(Font::with_name(arabic ? "Noto Sans Arabic" : "Inter"))
      .text_size(12)
      .line_height(LineHeight::relative(1.3f))
      .padding(Padding(2, 8, 2, 8))
      .shaping(Shaping::Advanced);
}

template <class Msg>
Element<Msg> param_text_input(const PaneParamMap& params, std::string_view key, std::string placeholder, float width,
                              const SetParamFn<Msg>& set_param) {
  const std::string k(key);
  auto set = set_param;
  return TextInput<Msg>(std::move(placeholder), param_value(params, key, ""))
      .id("field." + k)
      .size(12)
      .width(Length::fixed(width))
      .padding(Padding(2, 8, 2, 8))
      .on_change([k, set](std::string text) { return set(k, std::move(text)); });
}

template <class Msg>
Element<Msg> search_field(const PaneParamMap& params, std::string placeholder, float width,
                          const SetParamFn<Msg>& set_param) {
  return param_text_input<Msg>(params, "search", std::move(placeholder), width, set_param);
}

template <class Msg>
Element<Msg> pane_toolbar(std::vector<Element<Msg>> items, const PaneSlot& slot, const SetParamFn<Msg>& set_param) {
  if (toolbar_folds(slot, items.size())) {
    const bool unfolded = slot.bar_unfolded;
    Button<Msg> toggle{Element<Msg>(Text<Msg>(unfolded ? "\u2715" : "\u22EF").size(13).color(param_colors::kText))};
    toggle.padding(Padding(1, 10))
        .style([](const Theme&, ButtonStatus s) {
          ButtonStyle st;
          st.background = Background{s == ButtonStatus::Hovered ? param_colors::kLine : kTransparent};
          st.text_color = param_colors::kText;
          st.border = Border{param_colors::kLine, 1, Radius(4)};
          return st;
        })
        .on_press(set_param("_bar", unfolded ? std::string() : std::string("1")));
    if (!unfolded) return toggle;
    Row<Msg> row;
    row.spacing(8).align(Alignment::Center);
    for (auto& i : items) row.push(std::move(i));
    return Column<Msg>().spacing(6).push(std::move(toggle)).push(std::move(row));
  }
  Row<Msg> row;
  row.spacing(8).align(Alignment::Center);
  for (auto& i : items) row.push(std::move(i));
  return row;
}

template <class Msg>
Element<Msg> choice_chip(std::string_view label, bool selected, std::optional<Msg> on_press) {
  const bool enabled = on_press.has_value();
  const Color text = !enabled ? param_colors::kRaised : selected ? param_colors::kInk : param_colors::kText;
  Button<Msg> b{Element<Msg>(label_text<Msg>(label, 12, text))};
  b.padding(Padding(6, 14))
      .style([selected, enabled](const Theme&, ButtonStatus s) {
        const bool lit = s == ButtonStatus::Hovered || s == ButtonStatus::Pressed;
        ButtonStyle st;
        if (selected && enabled)
          st.background = Background{lit ? param_colors::kWhite : param_colors::kViolet};
        else
          st.background = Background{lit ? param_colors::kRaised : param_colors::kSurface};
        st.text_color = param_colors::kText;
        st.border.radius = Radius(5);
        return st;
      })
      .on_press_maybe(std::move(on_press));
  return b;
}

template <class Msg>
Element<Msg> small_action_button(std::string_view label, Color color, std::optional<Msg> on_press) {
  Button<Msg> b{Element<Msg>(label_text<Msg>(label, 11, on_press ? color : param_colors::kRaised))};
  b.padding(Padding(4, 10))
      .style([](const Theme&, ButtonStatus s) {
        ButtonStyle st;
        st.background = Background{(s == ButtonStatus::Hovered || s == ButtonStatus::Pressed) ? param_colors::kRaised
                                                                                              : param_colors::kSurface};
        st.text_color = param_colors::kText;
        st.border.radius = Radius(4);
        return st;
      })
      .on_press_maybe(std::move(on_press));
  return b;
}

template <class Msg>
Element<Msg> toggle_switch(bool on, std::optional<Msg> on_press) {
  Container<Msg> knob{Element<Msg>(Space<Msg>(Length::fixed(12), Length::fixed(12)))};
  knob.width(Length::fixed(12)).height(Length::fixed(12)).style([on](const Theme&) {
    ContainerStyle s;
    s.background = Background{on ? param_colors::kText : param_colors::kMuted};
    s.border.radius = Radius(6);
    return s;
  });
  Container<Msg> track{Element<Msg>(std::move(knob))};
  track.width(Length::fixed(30))
      .height(Length::fixed(16))
      .padding(Padding(2))
      .align_x(on ? Horizontal::Right : Horizontal::Left)
      .style([on](const Theme&) {
        ContainerStyle s;
        s.background = Background{on ? param_colors::kTeal : param_colors::kRaised};
        s.border.radius = Radius(8);
        return s;
      });
  Button<Msg> b{Element<Msg>(std::move(track))};
  b.padding(Padding(0))
      .style([](const Theme&, ButtonStatus) { return ButtonStyle{std::nullopt, param_colors::kText, {}, {}}; })
      .on_press_maybe(std::move(on_press));
  return b;
}

template <class Msg>
Element<Msg> muted_caption(std::string_view text) {
  return label_text<Msg>(text, 10, param_colors::kMuted);
}

template <class Msg>
Element<Msg> thin_rule() {
  Container<Msg> c{Element<Msg>(Space<Msg>(Length::fill(), Length::fixed(1)))};
  c.width(Length::fill()).height(Length::fixed(1)).style([](const Theme&) {
    ContainerStyle s;
    s.background = Background{param_colors::kLine};
    return s;
  });
  return c;
}

}  // namespace kova::ui
