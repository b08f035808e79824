#pragma once
// Fixed looks of three standard controls: the sign-in text fields, the
// selectable option cards (one per skin) and the pill choice buttons. The
// colours are constants: none of them reads the theme, so these controls
// look the same under every skin and accent. Each style is made once with
// its corner radius (and selected flag) and called on every draw.

#include "toolkit/controls/button.h"
#include "toolkit/input/text_input_core.h"

namespace kova::ui {

// Fill #131722, border #2A2E39 (#42A5F5 while focused) 1 px, icon and
// placeholder #9598A1, value #D1D4DC, selection #42A5F5 at 0.35.
TextInputClass text_field_style(float radius);

// No fill; border #42A5F5 2 px when selected, else 1 px #363A45 while
// hovered and #2A2E39 otherwise; label #D1D4DC; no shadow.
ButtonClass option_card_style(float radius, bool selected);

// Selected: fill #2A2E39 without border; else a 1 px #2A2E39 outline on a
// transparent fill. The status is not consulted.
ButtonClass pill_button_style(float radius, bool selected);

}  // namespace kova::ui
