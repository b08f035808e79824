#pragma once
// The small handlers the ticket, data-links and live-scanner panes hand to
// their widgets: text inputs whose every edit becomes a pane parameter (cut
// to a number of characters) or, for the data-links secret, a pane action;
// and the looks of a scanner row and of its "+ Alert" button by state. Each
// is made by the view per frame (per row for the scanner) and keeps nothing.

#include <functional>
#include <string>
#include <string_view>

#include "native/src/tool/pane_msg.h"
#include "toolkit/controls/button.h"

namespace kova::ui {

using PaneTextHandler = std::function<PaneMsg(std::string)>;
using PaneStyleHandler = std::function<ButtonStyle(const Theme&, ButtonStatus)>;

// "amt", "qty" and "px" of the stock ticket: the first 12 characters.
PaneTextHandler stock_amt_input();
PaneTextHandler stock_qty_input();
PaneTextHandler stock_px_input();
// "d_strike" of the strategy ticket: the first 10 characters.
PaneTextHandler strategy_strike_input();

// The data-links form's secret: the whole text as the pane action "secret",
// never a parameter (parameters are saved with the desk).
inline constexpr std::string_view kLinksSecretAction = "secret";
PaneTextHandler links_secret_input();

// A pane message as a diagnostic line may show it; the argument of a secret
// action is always "[hidden]".
std::string pane_message_diag_text(const PaneMsg& message);

// The "+ Alert" button beside a scanner row: (30, 34, 45), (42, 46, 57)
// while hovered; 1 px border, radius 3.
ButtonStyle scanner_alert_button_style(const Theme& theme, ButtonStatus status);
// A scanner row by its heat (1 at the row's time, 0 four seconds later): a
// blue wash of alpha 0.22 x heat, the plain hover fill while hovered.
PaneStyleHandler scanner_row_style(float heat);
// The heat of a row `age_ms` old.
float scanner_row_heat(double age_ms);

}  // namespace kova::ui
