#pragma once
// The toolkit's extended palette: for each role a weak, a base and a strong
// shade, each with the text colour that reads on it, derived from the theme.
// The default styles of the controls take their colours from here.

#include <functional>

#include "toolkit/theme/theme.h"
#include "toolkit/widget/event.h"

namespace kova::ui {

struct ColorPair {
  Color color;
  Color text;
};
struct PaletteRole {
  ColorPair weak, base, strong;
};
struct ExtendedPalette {
  PaletteRole background, primary, secondary, success, danger;
};

ExtendedPalette extended_palette(const Theme& theme);

// The monotonic clock the controls read (double clicks, blinking, scroll
// transactions). Tests install their own; main thread.
Instant ui_now();
void set_ui_clock(std::function<Instant()> clock);  // empty: the steady clock

// The alpha of a colour multiplied.
inline Color scale_alpha(Color c, float f) { return {c.r, c.g, c.b, c.a * f}; }

}  // namespace kova::ui
