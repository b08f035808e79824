#pragma once
// Navigation of charts with a time axis: pan and zoom in time, scale and pin
// the price axis, zoom into a box, reset with a double click. The view lives
// in the pane's text parameters zspan, zto and pscale (pfit carried along);
// every step answers the pairs to store. No value that is not finite ever
// reaches an index or a stored parameter.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/widget/event.h"

namespace kova::chartnav {

struct ChartNav {
  std::optional<int64_t> zto;                         // x of the last visible bar; none follows the newest
  std::optional<std::pair<double, double>> pscale;    // fixed price range
  std::optional<float> zspan;                         // bars visible; none is 150
  bool pfit = false;
  friend bool operator==(const ChartNav&, const ChartNav&) = default;
};

enum class DragMode : uint8_t { Pan = 0, PriceAxis = 1, TimeAxis = 2, Box = 3 };

// The chart program's retained state.
struct ChartNavDrag {
  std::optional<std::pair<ui::Instant, ui::Point>> last_press;
  ui::Modifiers modifiers;
  ui::Point drag_start, drag_current;
  std::optional<DragMode> mode;
};

// What the chart last drew, in canvas-local pixels.
struct PlotFrame {
  double lo = 0, hi = 1;
  float top = 0, height = 1;
  float left = 0;
  float first = 0, last = 0;  // fractional bar index at the left edge and one past the right edge
  float bar_px = 1;
  bool pin_price = false;
};

using ParamPairs = std::vector<std::pair<std::string, std::string>>;

struct NavOutcome {
  enum class Kind : uint8_t { Params, Captured, Click, Ignored };
  Kind kind = Kind::Ignored;
  ParamPairs params;  // Params
  ui::Point click;    // Click
};

struct NavInput {
  ui::Rectangle bounds;
  ui::Cursor cursor;
  PlotFrame plot;
  float plot_x_limit = 0;  // points right of it are the price axis
  float plot_y_limit = 0;  // points below it are the time axis
  std::span<const int64_t> xs;  // bar x values, ascending
  ChartNav nav;
  uint32_t history_level = 0;  // the current zolder, 0 when absent
};

NavOutcome chartnav_on_event(const ui::Event& event, ChartNavDrag& drag, const NavInput& in);

// zspan (one decimal), zto (decimal), pscale ("lo:hi", four decimals each);
// an absent or non-finite field gives the empty text.
ParamPairs chartnav_to_params(const ChartNav& nav);
// Reads the four parameters; malformed or non-finite values count as absent.
ChartNav chartnav_from_params(const std::map<std::string, std::string>& params);

ChartNav chartnav_pan(ChartNav nav, std::span<const int64_t> xs, double bars);
ChartNav chartnav_zoom(ChartNav nav, std::span<const int64_t> xs, double anchor, double factor);
NavOutcome chartnav_finish_drag(const PlotFrame& plot, ui::Point from, ui::Point to, DragMode mode,
                                std::span<const int64_t> xs, const ChartNav& nav, uint32_t history_level);

}  // namespace kova::chartnav
