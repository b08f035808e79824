#pragma once
// The steps of the GEX chart drawing, shared by its source files.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/src/charts/chart_labels.h"
#include "native/src/tools/realtime_gex/chart/chart_draw.h"

namespace kova::tools::realtime_gex::chart_parts {

inline const ui::Color kMuted = ui::Color::rgb8(149, 152, 161);
inline const ui::Color kLight = ui::Color::rgb8(209, 212, 220);
inline const ui::Color kCaption = ui::Color::rgb8(178, 181, 190);
inline const ui::Color kGrid = ui::Color::rgb8(42, 46, 57);
inline const ui::Color kPanel = ui::Color::rgb8(30, 34, 45);
inline const ui::Color kTagText = ui::Color::rgb8(22, 26, 37);
inline const ui::Color kUp = ui::Color::rgb8(77, 208, 196);
inline const ui::Color kDown = ui::Color::rgb8(255, 138, 133);
inline const ui::Color kAmber = ui::Color::rgb8(255, 183, 77);
inline const ui::Color kBlue = ui::Color::rgb8(66, 165, 245);
inline const ui::Color kOrange = ui::Color::rgb8(255, 152, 0);

// Everything one draw shares.
struct Scene {
  ui::Frame& f;
  const GexChartProgram& p;
  const GexChartState& state;
  const GexChartLayout& L;
  float W = 0, H = 0;
  std::optional<ui::Point> cursor;
  float R = 0;       // right end of the candle area
  float bottom = 0;  // 18 + price_h
  std::vector<std::pair<float, float>> level_bands;
  std::optional<size_t> hovered_bar;
  std::optional<size_t> hovered_lane;
};
// The same scene drawing on another frame (one per layer).
inline Scene scene_on(ui::Frame& f, const Scene& s) {
  return Scene{f, s.p, s.state, s.L, s.W, s.H, s.cursor, s.R, s.bottom, s.level_bands, s.hovered_bar, s.hovered_lane};
}

void rect(ui::Frame& f, float x, float y, float w, float h, ui::Color c);
// Rectangles of one colour that never overlap (dashes, dotted marks), filled
// as one path: the same pixels as filling each, one primitive for the run.
class RectRun {
 public:
  void add(float x, float y, float w, float h);
  void fill(ui::Frame& f, ui::Color c);

 private:
  ui::Path path_;
  bool any_ = false;
};
// Dashes of `len` every `step` px along a row from x0 up to `end`.
void dashes(ui::Frame& f, float x0, float end, float y, float len, float step, float height, ui::Color c);
// A chart text (Inter, line height 1.2) when the guard allows it.
void text(ui::Frame& f, std::string s, float x, float y, ui::Color c, float size, ui::Horizontal h, ui::Vertical v);
float chars(std::string_view s);
std::string fixed(double v, int decimals);
// New York local (month, day, hour, minute) of a UTC second.
struct NyTime {
  int month = 1, day = 1, hour = 0, minute = 0;
};
NyTime ny_time(int64_t utc_s);
std::string two(int v);

void draw_price_axis(Scene& s);
void draw_time_axis(Scene& s);
void draw_regime_backdrop(Scene& s);
void draw_regime_strip(Scene& s);
void draw_levels_and_chips(Scene& s);
// Candles of bars [from, to) within the visible ones.
void draw_candles(Scene& s, size_t from, size_t to);
void draw_trade_lines(Scene& s);
void draw_ref_line(Scene& s);
void draw_last_close(Scene& s);
void draw_iv_pane(Scene& s);
void draw_event_marks(Scene& s);
void draw_readout(Scene& s);
void draw_crosshair(Scene& s);
void draw_box_zoom(Scene& s);
void draw_notice(Scene& s);
void draw_nav_hints(Scene& s);
void draw_lane_tooltip(Scene& s);

// The reference price's label slot, when placed: its y and text.
struct RefSlot {
  float y = 0;
  std::string text;
};
std::optional<RefSlot> ref_slot(const Scene& s);

}  // namespace kova::tools::realtime_gex::chart_parts
