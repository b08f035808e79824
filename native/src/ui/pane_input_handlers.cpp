#include "native/src/ui/pane_input_handlers.h"

#include <algorithm>
#include <cmath>

#include "native/src/ui/view_styles.h"

namespace kova::ui {

namespace pane_handlers_detail {

PaneTextHandler cut_param(std::string key, size_t limit) {
  return limited_param_handler<PaneMsg>(std::move(key), limit, [](std::string k, std::string v) {
    return PaneMsg{PaneMsg::SetParam{std::move(k), std::move(v)}};
  });
}

constexpr Color kRowText = Color::rgb8(209, 212, 220);
constexpr Color kIdle = Color::rgb8(30, 34, 45);
constexpr Color kHover = Color::rgb8(42, 46, 57);

}  // namespace pane_handlers_detail

PaneTextHandler stock_amt_input() { return pane_handlers_detail::cut_param("amt", 12); }
PaneTextHandler stock_qty_input() { return pane_handlers_detail::cut_param("qty", 12); }
PaneTextHandler stock_px_input() { return pane_handlers_detail::cut_param("px", 12); }
PaneTextHandler strategy_strike_input() { return pane_handlers_detail::cut_param("d_strike", 10); }

PaneTextHandler links_secret_input() {
  return [](std::string text) {
    return PaneMsg{PaneMsg::Command{std::string(kLinksSecretAction), std::move(text)}};
  };
}

std::string pane_message_diag_text(const PaneMsg& message) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, PaneMsg::SetParam>) return "set " + k.key + "=" + k.value;
        else if constexpr (std::is_same_v<K, PaneMsg::SetParams>) {
          std::string out = "set";
          for (const auto& [key, value] : k.pairs) out += " " + key + "=" + value;
          return out;
        } else if constexpr (std::is_same_v<K, PaneMsg::Write>) return "write " + k.key + " " + k.path;
        else if constexpr (std::is_same_v<K, PaneMsg::ClearUi>) return "clear " + k.key;
        else if constexpr (std::is_same_v<K, PaneMsg::Batch>) {
          std::string out = "batch";
          for (const PaneMsg& item : k.items) out += " [" + pane_message_diag_text(item) + "]";
          return out;
        } else if constexpr (std::is_same_v<K, PaneMsg::Open>) return "open " + k.request.tool_id;
        else if constexpr (std::is_same_v<K, PaneMsg::Command>)
          return "action " + k.verb + " " + (k.verb == kLinksSecretAction ? std::string("[hidden]") : k.argument);
        else return "ui state";
      },
      message.kind);
}

ButtonStyle scanner_alert_button_style(const Theme&, ButtonStatus status) {
  namespace d = pane_handlers_detail;
  ButtonStyle s;
  s.background = Background(status == ButtonStatus::Hovered ? d::kHover : d::kIdle);
  s.text_color = d::kRowText;
  s.border = Border{d::kHover, 1, Radius(3)};
  s.shadow = Shadow{};
  return s;
}

float scanner_row_heat(double age_ms) {
  const double heat = 1 - age_ms / 4000;
  return std::isnan(heat) ? 0.0f : static_cast<float>(std::clamp(heat, 0.0, 1.0));
}

PaneStyleHandler scanner_row_style(float heat) {
  return [heat](const Theme&, ButtonStatus status) {
    namespace d = pane_handlers_detail;
    ButtonStyle s;
    if (status == ButtonStatus::Hovered) s.background = Background(d::kIdle);
    else if (heat > 0) s.background = Background(Color::rgb8(66, 165, 245, 0.22f * heat));
    else s.background = Background(Color{0, 0, 0, 0});
    s.text_color = d::kRowText;
    s.border = Border{kTransparent, 0, Radius(2)};
    s.shadow = Shadow{};
    return s;
  };
}

}  // namespace kova::ui
