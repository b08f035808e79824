#pragma once
// Small label helpers shared by the GEX canvases and other charts: keeping a
// label to the characters the canvases draw, fitting it into a width, a boxed
// label, level line styles by name, and three list readers beside them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "toolkit/canvas/frame.h"

namespace kova::charts {

// The label when every character is drawable (U+0020-U+007E, U+00A0-U+024F
// and a fixed set of 30 symbols such as "·", "—", "▲", "σ"); otherwise the
// other characters dropped (never replaced) and the rest's words joined by
// single spaces.
std::string clean_label_text(std::string_view text);
inline std::string canvas_safe_text(std::string_view text) { return clean_label_text(text); }

// The label when n characters fit (w ≥ n × size × 0.6), else its first
// k − 1 characters (at least one) and "…", with k = floor(w / (size × 0.6)).
std::string ellipsize_label(std::string_view text, float max_width, float font_size);

enum class LabelAlign : uint8_t { Left = 0, Centre = 1, Right = 2 };

// The cleaned label in a 16 px box (n × size × 0.6 + 10 wide) on the chip
// ground, outlined 1 px in the colour, text in the colour at (box x + 5,
// box y + 8.5); `align` places the box left of, centred on or right of x.
// Nothing when the box's corner is no place for a text.
void draw_boxed_label(ui::Frame& frame, std::string_view text, float x, float y, LabelAlign align, ui::Color colour,
                      float font_size);
inline void label_chip(ui::Frame& frame, std::string_view text, float x, float y, LabelAlign align,
                       ui::Color colour, float font_size) {
  draw_boxed_label(frame, text, x, y, align, colour, font_size);
}

struct LevelStyle {
  ui::Color colour;
  float width = 1;
  bool dashed = false;
  friend bool operator==(const LevelStyle&, const LevelStyle&) = default;
};
// By exact name: GF, ZG, CW, PW, VGF, VMAX, VMIN and the secondary markers;
// grey 1 px solid for any other text.
LevelStyle level_style(std::string_view name);
// The style of a label such as "GF · 5,000" or "0D·CW": the part before the
// first " · ", after its last "·", trimmed.
LevelStyle level_style_for_label(std::string_view label);

// Changes between consecutive readings (bar index, value) whose two bars
// both fall on New York day `day`, newest first, at most `limit`. Bar
// indexes must lie inside `bar_times` (seconds).
std::vector<double> same_day_changes(std::span<const std::pair<size_t, double>> readings,
                                     std::span<const int64_t> bar_times, int64_t day, size_t limit);

// The (symbol, contrib_bp) items of an array whose contribution has the
// wanted sign (strictly), in order; other elements passed over.
std::vector<std::pair<std::string, double>> signed_contrib_items(const boost::json::value& array, bool positive);

// The symbols of a comma list, each cleaned by `clean_symbol_text`, empty
// pieces passed over, at most 12.
std::vector<std::string> flow_tape_symbol_arg(std::string_view text);

}  // namespace kova::charts
