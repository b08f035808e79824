#include "toolkit/controls/palette.h"

namespace kova::ui {
namespace palette_detail {

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
float luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
// Dark text on light colours, light text on dark ones.
Color readable_on(Color c, const Theme& t) { return luminance(c) > 0.55f ? t.bg : t.text; }
ColorPair pair(Color c, const Theme& t) { return {c, readable_on(c, t)}; }

PaletteRole role(Color base, const Theme& t) {
  return {pair(mix(base, t.bg, 0.6f), t), pair(base, t), pair(mix(base, kWhite, 0.15f), t)};
}

std::function<Instant()>& clock_slot() {
  static std::function<Instant()> clock;
  return clock;
}

}  // namespace palette_detail

ExtendedPalette extended_palette(const Theme& t) {
  using namespace palette_detail;  // NOLINT: local helpers
  ExtendedPalette p;
  p.background = {ColorPair{t.panel, t.text}, ColorPair{t.bg, t.text}, ColorPair{t.line_strong, t.text}};
  p.primary = {pair(mix(t.accent, t.bg, 0.55f), t), pair(mix(t.accent, kWhite, 0.12f), t), ColorPair{t.accent, t.on_accent}};
  p.secondary = role(t.surface_alt, t);
  p.success = role(t.success, t);
  p.danger = role(t.danger, t);
  return p;
}

Instant ui_now() {
  auto& c = palette_detail::clock_slot();
  return c ? c() : std::chrono::steady_clock::now();
}
void set_ui_clock(std::function<Instant()> clock) { palette_detail::clock_slot() = std::move(clock); }

}  // namespace kova::ui
