#pragma once
// The strike bars chart: per-strike values of an option chain as panels of
// bars or lines over one shared strike axis, strikes along the bottom with
// the panels stacked, or strikes up the side with the panels side by side.
// It marks the price, shows a crosshair with the values at the hovered
// strike, flashes bars whose value changed and turns a click on a bar into
// the pane's contract link. A plain value rebuilt every frame.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/tool/tool.h"
#include "toolkit/canvas/canvas.h"

namespace kova::charts {

struct PanelSeries {
  std::string name;
  ui::Color colour;
  std::vector<double> values;  // index k belongs to strike k; a short list leaves the last strikes empty
};

struct StrikeBarPanel {
  std::string title;
  std::vector<PanelSeries> series;
  std::string empty_text;       // drawn when the panel has no value range
  bool signed_colours = false;  // teal at or above zero, salmon below; no legend
  bool as_lines = false;        // 2 px lines through the slot centres
};

// What a click turns into: the pane's symbol, expiry choice (empty for all)
// and side letter when the pane shows one side only.
struct StrikeClickTarget {
  std::string symbol;
  std::string expiry;
  std::string side;
};

struct StrikeBarsChart {
  std::optional<double> spot;
  std::vector<double> strikes;  // ascending, one slot each
  std::vector<StrikeBarPanel> panels;
  std::string message;                 // drawn alone when no panel can be drawn
  std::optional<std::string> flash_key;  // prefix of the value-change flash cells
  bool vertical = false;               // strikes up the side, values across
  bool variant2 = false;               // the vertical spot-gamma / open-interest pane's flag
  std::optional<StrikeClickTarget> click;  // none: clicks pass through
};

inline constexpr ui::Color kBarsCalls = ui::Color::rgb8(77, 208, 196);
inline constexpr ui::Color kBarsPuts = ui::Color::rgb8(255, 138, 133);
inline constexpr ui::Color kBarsSingle = ui::Color::rgb8(66, 165, 245);

// "Calls" (teal) unless the side filter is exactly "P", "Puts" (salmon)
// unless it is exactly "C".
StrikeBarPanel calls_puts_panel(std::string_view side_filter, bool as_lines, std::string title,
                                std::vector<double> calls, std::vector<double> puts, std::string empty_note);
// One blue series coloured by sign, the note "Missing data".
StrikeBarPanel single_series_panel(std::string title, std::string name, std::vector<double> values);

template <class T, class Pick>
std::vector<double> map_to_numbers(const std::vector<T>& records, Pick pick) {
  std::vector<double> out;
  out.reserve(records.size());
  for (const T& r : records) out.push_back(static_cast<double>(pick(r)));
  return out;
}

// The strike slot under a point of the canvas and, when it can tell, the side
// ("C" or "P", else empty) of the bar there.
struct StrikeBarHit {
  size_t index = 0;
  std::string side;
  friend bool operator==(const StrikeBarHit&, const StrikeBarHit&) = default;
};
std::optional<StrikeBarHit> strike_bars_hit(const StrikeBarsChart& chart, ui::Point at, float width, float height);

// The contract a click at the point opens: the hit's strike, the target's
// expiry, and the hit's side, else the pane's side letter, else none.
std::optional<OpenPaneRequest> strike_bars_link(const StrikeBarsChart& chart, ui::Point at, float width,
                                                float height);

// Values: compact from 1000, whole from 100 (and 0), 1 decimal from 10, else 2.
std::string strike_bars_value_text(double v);
// Strikes: 5 decimals for a non-zero strike below 5, none when whole, else 1.
std::string strike_bars_strike_text(double s);

void draw_vol_oi_chart(ui::Frame& frame, const StrikeBarsChart& chart, std::optional<ui::Point> pointer);

struct StrikeBarsCanvas : ui::CanvasProgram<PaneMsg> {
  std::shared_ptr<const StrikeBarsChart> chart;
  std::vector<ui::Geometry> draw(const std::monostate&, ui::Renderer& r, const ui::Theme&, const ui::Rectangle& b,
                                 const ui::Cursor& cursor) const;
  std::pair<ui::EventStatus, std::optional<PaneMsg>> update(std::monostate&, const ui::Event& e,
                                                            const ui::Rectangle& b, const ui::Cursor& cursor) const;
  ui::Interaction mouse_interaction(const std::monostate&, const ui::Rectangle& b, const ui::Cursor& cursor) const;
};

ToolElement strike_bars_canvas(StrikeBarsChart chart);

}  // namespace kova::charts
