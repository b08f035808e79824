#pragma once
// The views' own style functions and field handlers: small function objects
// holding copies of what the view put in, with no effects. Style functions
// give a container or button style per draw; field handlers turn a widget's
// new text, choice or value into the one message it publishes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/pane_links.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pick_list_core.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/container.h"

namespace kova::ui {

// The first n Unicode scalar values of a text; never cut inside a character.
std::string first_chars(std::string_view text, size_t n);

ContainerStyle agent_badge_style(const Theme&);
// Panels' card: background (22, 26, 37), a 1-pixel (42, 46, 57) border with
// the theme's rounding, text (209, 212, 220).
ContainerStyle panel_card_style(const Theme& theme);
ContainerStyle surface_box_style(const Theme&);
ButtonStyle favourite_star_style(const Theme&, ButtonStatus status);
ButtonStyle ghost_button_style(const Theme&, ButtonStatus status);

struct StatusDotStyle {
  Color color;
  ContainerStyle operator()(const Theme&) const;
};
struct RegimeBandStyle {
  float r = 0, g = 0, b = 0;
  ContainerStyle operator()(const Theme&) const;
};
struct AccentSwatchStyle {
  Color color;
  ContainerStyle operator()(const Theme&) const;
};
struct AccentRingStyle {
  bool selected = false;
  ButtonStyle operator()(const Theme&, ButtonStatus) const;
};
struct NewsCardStyle {
  Color color;
  ContainerStyle operator()(const Theme&) const;
};
// A statement's card: tinted border once analysed above calm, lighter card when elevated.
struct StatementCardStyle {
  float r = 0, g = 0, b = 0;
  bool has_reading = false;
  uint8_t level = 0;  // 0 calm, 1 watch, 2 elevated
  ContainerStyle operator()(const Theme&) const;
};
struct OpportunityCardStyle {
  float r = 0, g = 0, b = 0;
  ButtonStyle operator()(const Theme&, ButtonStatus status) const;
};

// The colour a News Feed item's impact gives its card border.
Color news_impact_color(std::string_view impact);

// Text handlers with a character limit, for the pane's set-parameter message.
template <class Msg>
std::function<Msg(std::string)> limited_param_handler(std::string key, size_t limit,
                                                      std::function<Msg(std::string, std::string)> set_param) {
  return [key = std::move(key), limit, set = std::move(set_param)](std::string text) {
    return set(key, first_chars(text, limit));
  };
}
template <class Msg>
std::function<Msg(std::string)> ticket_px_handler(std::function<Msg(std::string, std::string)> set_param) {
  return limited_param_handler<Msg>("px", 10, std::move(set_param));
}
template <class Msg>
std::function<Msg(std::string)> ticket_ocopx_handler(std::function<Msg(std::string, std::string)> set_param) {
  return limited_param_handler<Msg>("ocopx", 10, std::move(set_param));
}
template <class Msg>
std::function<Msg(std::string)> persona_draft_handler(std::function<Msg(std::string, std::string)> set_param) {
  return limited_param_handler<Msg>("draft", 1000, std::move(set_param));
}
template <class Msg>
std::function<Msg(ValueLabel)> drift_session_handler(std::function<Msg(std::string, std::string)> set_param) {
  return [set = std::move(set_param)](ValueLabel o) { return set("session", std::move(o.value)); };
}
// The shell's text handlers hand the whole text to their message; the
// application keeps what it needs.
template <class Msg>
std::function<Msg(std::string)> whole_text_handler(std::function<Msg(std::string)> make) {
  return make;
}
// The appearance panel's text-size slider: the new size with the look's other codes.
template <class Msg>
std::function<Msg(uint16_t)> text_size_handler(Look held, std::function<Msg(Look)> set_look) {
  return [held, set = std::move(set_look)](uint16_t size) {
    Look l = held;
    l.text = size;
    return set(l);
  };
}

// The 3D surface's pick: the nearest strike (ties keep the earlier one) and
// the expiry's date as a contract to open; none without strikes or for an
// expiry index past the list.
struct SurfacePick {
  std::string ticker;
  std::vector<double> strikes;
  std::vector<int64_t> expiry_days;  // days since 1970-01-01
  std::string right;
  std::optional<OpenPaneRequest> operator()(uint64_t expiry_index, double strike_probe) const;
};

}  // namespace kova::ui
