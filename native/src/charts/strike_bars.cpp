#include "native/src/charts/strike_bars.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/json/pane_links.h"
#include "core/text/number_text.h"
#include "native/src/charts/chart_draw.h"
#include "toolkit/text/value_flash.h"
#include "toolkit/theme/theme.h"

namespace kova::charts {

namespace strike_bars_detail {

constexpr ui::Color kBarsTitle = ui::Color::rgb8(209, 212, 220);
constexpr ui::Color kBarsZero = ui::Color::rgb8(42, 46, 57);
constexpr ui::Color kBarsSpot = ui::Color::rgb8(178, 181, 190);
constexpr ui::Color kBarsReadout = ui::Color::rgb8(255, 183, 77);

// One panel's plot rectangle.
struct PanelBox {
  float x0 = 0, top = 0, w = 0, h = 0;
  float bottom() const { return top + h; }
  bool drawable() const { return h >= 20 && w >= 30; }
};

PanelBox panel_box(const StrikeBarsChart& c, size_t i, float width, float height) {
  const float n = static_cast<float>(c.panels.size());
  const float gaps = (n - 1) * 10;
  const float fi = static_cast<float>(i);
  if (!c.vertical) {
    const float ph = (height - 18 - gaps) / n;
    return {4, fi * (ph + 10) + 18, width - 8, ph - 18};
  }
  const float pw = (width - 50 - gaps) / n;
  return {50 + fi * (pw + 10), 18, pw - 4, height - 32};
}

struct ValueRange {
  double lo = 0, hi = 0;
  bool empty() const { return hi - lo < 1e-12; }
};

ValueRange panel_range(const StrikeBarPanel& p) {
  ValueRange r;
  for (const PanelSeries& s : p.series)
    for (double v : s.values)
      if (std::isfinite(v)) r.lo = std::min(r.lo, v), r.hi = std::max(r.hi, v);
  return r;
}

std::string series_side(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (lower.find("call") != std::string::npos) return "C";
  if (lower.find("put") != std::string::npos) return "P";
  return {};
}

double value_at(const PanelSeries& s, size_t k) { return k < s.values.size() ? s.values[k] : 0.0; }

const ui::Font& bars_font() {
  static const ui::Font font = ui::Font::with_name("Inter");
  return font;
}

void bars_text(ui::Frame& f, std::string s, float x, float y, ui::Color c, ui::Horizontal h,
               ui::Vertical v = ui::Vertical::Top) {
  fill_chart_text(f, chart_text(std::move(s), {x, y}, c, 11, h, v, bars_font()));
}

// Three significant figures, for the flash memory.
double flash_value(double v) {
  double e = std::floor(std::log10(std::fabs(v))) - 2;
  if (std::isnan(e) || std::isinf(e)) e = -2;
  const double step = std::pow(10.0, e);
  return step * std::round(v / step);
}

}  // namespace strike_bars_detail

StrikeBarPanel calls_puts_panel(std::string_view side_filter, bool as_lines, std::string title,
                                std::vector<double> calls, std::vector<double> puts, std::string empty_note) {
  StrikeBarPanel p;
  p.title = std::move(title);
  p.as_lines = as_lines;
  p.empty_text = std::move(empty_note);
  if (side_filter != "P") p.series.push_back({"Calls", kBarsCalls, std::move(calls)});
  if (side_filter != "C") p.series.push_back({"Puts", kBarsPuts, std::move(puts)});
  return p;
}

StrikeBarPanel single_series_panel(std::string title, std::string name, std::vector<double> values) {
  StrikeBarPanel p;
  p.title = std::move(title);
  p.series.push_back({std::move(name), kBarsSingle, std::move(values)});
  p.signed_colours = true;
  p.empty_text = "Missing data";
  return p;
}

std::optional<StrikeBarHit> strike_bars_hit(const StrikeBarsChart& c, ui::Point at, float width, float height) {
  namespace d = strike_bars_detail;
  if (width < 160 || height < 90 || c.strikes.empty() || c.panels.empty()) return std::nullopt;
  const size_t n = c.strikes.size();
  const auto clamp_index = [n](double k) {
    return static_cast<size_t>(std::clamp(std::floor(k), 0.0, static_cast<double>(n - 1)));
  };
  size_t index = 0;
  if (!c.vertical) {
    if (at.x < 4 || at.x > width - 4) return std::nullopt;
    index = clamp_index((at.x - 4) / ((width - 8) / static_cast<double>(n)));
  } else {
    if (at.y < 18 || at.y > height - 14) return std::nullopt;
    index = clamp_index(((height - 14) - at.y) / ((height - 32) / static_cast<double>(n)));
  }
  StrikeBarHit hit{index, {}};
  // The panel under the point: its span is a little wider than its plot.
  std::optional<size_t> panel;
  for (size_t i = 0; i < c.panels.size() && !panel; ++i) {
    const d::PanelBox b = d::panel_box(c, i, width, height);
    if (!c.vertical ? (at.y >= b.top - 16 && at.y <= b.bottom()) : (at.x >= b.x0 && at.x <= b.x0 + b.w)) panel = i;
  }
  if (!panel) return hit;
  const d::PanelBox box = d::panel_box(c, *panel, width, height);
  if (!box.drawable()) return hit;
  const StrikeBarPanel& p = c.panels[*panel];
  std::vector<std::string> sides;
  bool any_side = false;
  for (const PanelSeries& s : p.series) {
    sides.push_back(d::series_side(s.name));
    any_side = any_side || !sides.back().empty();
  }
  if (!any_side) return hit;
  if (p.series.size() == 1) return StrikeBarHit{index, sides[0]};
  if (p.as_lines) return hit;
  const d::ValueRange r = d::panel_range(p);
  if (r.lo < 0 && 0 < r.hi) {
    const double frac = !c.vertical ? (box.bottom() - at.y) / box.h : (at.x - box.x0) / box.w;
    const bool above = frac > -r.lo / (r.hi - r.lo);
    std::vector<size_t> same;
    for (size_t j = 0; j < p.series.size(); ++j) {
      const double v = d::value_at(p.series[j], index);
      if (std::isfinite(v) && v != 0 && (v > 0) == above) same.push_back(j);
    }
    if (same.size() == 1) return StrikeBarHit{index, sides[same[0]]};
  }
  const double count = static_cast<double>(p.series.size());
  const double g = (!c.vertical ? box.w : box.h) / static_cast<double>(n);
  const double b = std::clamp(g * 0.76 / count, 1.0, 16.0);
  const double centre = !c.vertical ? box.x0 + g * (static_cast<double>(index) + 0.5)
                                    : box.top + box.h - g * (static_cast<double>(index) + 0.5);
  const double offset = !c.vertical ? at.x - centre : centre - at.y;
  const double slot = std::clamp(std::round((count - 1) * 0.5 + offset / b), 0.0, count - 1);
  return StrikeBarHit{index, sides[static_cast<size_t>(slot)]};
}

std::optional<OpenPaneRequest> strike_bars_link(const StrikeBarsChart& c, ui::Point at, float width, float height) {
  if (!c.click) return std::nullopt;
  const std::optional<StrikeBarHit> hit = strike_bars_hit(c, at, width, height);
  if (!hit) return std::nullopt;
  const std::string& side = !hit->side.empty() ? hit->side : c.click->side;
  return contract_link_ref(c.click->symbol, c.strikes[hit->index], c.click->expiry, side);
}

std::string strike_bars_value_text(double v) {
  const double a = std::fabs(v);
  if (a >= 1000) return fmt_compact_kmb(v);
  if (v == 0 || a >= 100) return fmt::format("{:.0f}", v);
  if (a >= 10) return fmt::format("{:.1f}", v);
  return fmt::format("{:.2f}", v);
}

std::string strike_bars_strike_text(double s) {
  if (s != 0 && std::fabs(s) < 5) return fmt::format("{:.5f}", s);
  if (std::fabs(s - std::round(s)) <= 1e-6) return fmt::format("{:.0f}", s);
  return fmt::format("{:.1f}", s);
}

void draw_vol_oi_chart(ui::Frame& f, const StrikeBarsChart& c, std::optional<ui::Point> pointer) {
  namespace d = strike_bars_detail;
  const float W = f.size().width, H = f.size().height;
  if (H < 90 || W < 160 || c.panels.empty()) {
    if (!c.message.empty()) fill_empty_chart_note(f, W, H, c.message);
    return;
  }
  const size_t m = c.strikes.size();
  const bool inside = pointer && pointer->x >= 0 && pointer->y >= 0 && pointer->x < W && pointer->y < H;
  const ui::Theme& theme = ui::current_theme();
  const float gain = std::min(theme.flash_gain, 1.7f);
  const auto now = std::chrono::steady_clock::now();
  std::vector<ui::Point> line;
  float slot_last = 0;
  for (size_t i = 0; i < c.panels.size(); ++i) {
    const StrikeBarPanel& p = c.panels[i];
    const d::PanelBox b = d::panel_box(c, i, W, H);
    if (!b.drawable()) continue;
    const float slot = (!c.vertical ? b.w : b.h) / static_cast<float>(std::max<size_t>(m, 1));
    slot_last = slot;
    const auto centre = [&](size_t k) {
      return !c.vertical ? b.x0 + (static_cast<float>(k) + 0.5f) * slot : b.bottom() - (static_cast<float>(k) + 0.5f) * slot;
    };
    const d::ValueRange r = d::panel_range(p);
    const double span = std::max(r.hi - r.lo, 1e-12);
    const auto place = [&](double v) {
      return !c.vertical ? static_cast<float>(b.bottom() - (v - r.lo) / span * b.h)
                         : static_cast<float>(b.x0 + (v - r.lo) / span * b.w);
    };
    // Title and legend.
    d::bars_text(f, p.title, b.x0, b.top - 17, d::kBarsTitle, ui::Horizontal::Left);
    double legend_x = b.x0 + 6.3 * static_cast<double>(p.title.size()) + 12;
    if (!p.signed_colours && b.x0 + b.w > legend_x + 90)
      for (const PanelSeries& s : p.series) {
        d::bars_text(f, s.name, static_cast<float>(legend_x), b.top - 17, s.colour, ui::Horizontal::Left);
        legend_x += 6.3 * static_cast<double>(s.name.size()) + 10;
      }
    if (r.empty()) {
      d::bars_text(f, p.empty_text, b.x0 + b.w / 2, b.top + b.h / 2, kChartMuted, ui::Horizontal::Center,
                   ui::Vertical::Center);
      continue;
    }
    const float zero = place(0);
    if (!c.vertical) f.fill_rectangle({b.x0, std::round(zero)}, {b.w, 1}, d::kBarsZero);
    else f.fill_rectangle({std::round(zero), b.top}, {1, b.h}, d::kBarsZero);
    if (!c.vertical) {
      d::bars_text(f, strike_bars_value_text(r.hi), b.x0 + b.w, b.top, kChartMuted, ui::Horizontal::Right);
      if (r.lo < 0)
        d::bars_text(f, strike_bars_value_text(r.lo), b.x0 + b.w, b.bottom() - 12, kChartMuted, ui::Horizontal::Right);
    } else {
      d::bars_text(f, strike_bars_value_text(r.lo), b.x0, b.bottom() + 2, kChartMuted, ui::Horizontal::Left);
      d::bars_text(f, strike_bars_value_text(r.hi), b.x0 + b.w, b.bottom() + 2, kChartMuted, ui::Horizontal::Right);
    }
    // Series.
    const size_t count = std::max<size_t>(p.series.size(), 1);
    const float t = std::clamp(0.76f * slot / static_cast<float>(count), 1.0f, 16.0f);
    for (size_t j = 0; j < p.series.size(); ++j) {
      const PanelSeries& s = p.series[j];
      if (p.as_lines) {
        line.clear();
        for (size_t k = 0; k < std::min(s.values.size(), m); ++k) {
          const float pos = place(s.values[k]);
          line.push_back(!c.vertical ? ui::Point{centre(k), pos} : ui::Point{pos, centre(k)});
        }
        fill_polyline_band(f, line, s.colour, 2);
        continue;
      }
      const float shift = (static_cast<float>(j) - (static_cast<float>(count) - 1) / 2) * t;
      for (size_t k = 0; k < std::min(s.values.size(), m); ++k) {
        const double v = s.values[k];
        if (v == 0 || !std::isfinite(v)) continue;
        const float mid = !c.vertical ? centre(k) + shift : centre(k) - shift;
        const float pos = place(v);
        const float across = std::max(t, 1.0f);
        float a = std::min(zero, pos), len = std::max(std::fabs(pos - zero), 0.6f);
        ui::Rectangle bar = !c.vertical ? ui::Rectangle{mid - across / 2, a, across, len}
                                        : ui::Rectangle{a, mid - across / 2, len, across};
        const ui::Color colour = p.signed_colours ? (v >= 0 ? kBarsCalls : kBarsPuts) : s.colour;
        if (c.flash_key) {
          const std::string cell = fmt::format("{}|{}|{}|{}", *c.flash_key, i, j, c.strikes[k]);
          const ui::Flash fl = ui::value_change_flash(cell, d::flash_value(v), now);
          if (fl.direction != 0) {
            const float strength = fl.strength * gain;
            if (strength > 0) {
              ui::Color glow = fl.direction > 0 ? theme.up : theme.down;
              glow.a = std::min(strength * 0.6f, 0.85f);
              f.fill_rectangle({bar.x - 1, bar.y - 1}, {bar.width + 2, bar.height + 2}, glow);
            }
          }
        }
        f.fill_rectangle({bar.x, bar.y}, {bar.width, bar.height}, colour);
      }
    }
    // Spot line.
    if (c.spot && m >= 2 && *c.spot >= c.strikes.front() && *c.spot <= c.strikes.back()) {
      size_t at = static_cast<size_t>(std::upper_bound(c.strikes.begin(), c.strikes.end(), *c.spot) - c.strikes.begin());
      at = std::clamp<size_t>(at, 1, m - 1);
      const double pos = static_cast<double>(at - 1) +
                         (*c.spot - c.strikes[at - 1]) / std::max(c.strikes[at] - c.strikes[at - 1], 1e-9) + 0.5;
      const std::string label = fmt::format("{:.2f}", *c.spot);
      if (!c.vertical) {
        const float x = std::round(b.x0 + static_cast<float>(pos) * slot);
        f.fill_rectangle({x, b.top}, {1, b.h}, d::kBarsSpot);
        if (i == 0) {
          if (x < b.x0 + b.w - 90) d::bars_text(f, "Spot " + label, x + 4, b.top + 12, d::kBarsSpot, ui::Horizontal::Left);
          else d::bars_text(f, "Spot " + label, x - 4, b.top + 12, d::kBarsSpot, ui::Horizontal::Right);
        }
      } else {
        const float y = std::round(b.bottom() - static_cast<float>(pos) * slot);
        for (float x = b.x0; x < b.x0 + b.w; x += 9) f.fill_rectangle({x, y}, {std::min(5.0f, b.x0 + b.w - x), 1}, d::kBarsSpot);
        if (i + 1 == c.panels.size()) d::bars_text(f, label, b.x0 + b.w, y - 13, d::kBarsSpot, ui::Horizontal::Right);
      }
    }
    // Crosshair and readout.
    if (inside && m > 0) {
      std::optional<size_t> k;
      if (!c.vertical && pointer->x >= b.x0 && pointer->x <= b.x0 + b.w)
        k = std::min(static_cast<size_t>(std::floor((pointer->x - b.x0) / slot)), m - 1);
      if (c.vertical && pointer->y >= b.top && pointer->y <= b.bottom())
        k = std::min(static_cast<size_t>(std::floor((b.bottom() - pointer->y) / slot)), m - 1);
      if (k) {
        if (!c.vertical) f.fill_rectangle({std::round(centre(*k)), b.top}, {1, b.h}, kChartMuted);
        else f.fill_rectangle({b.x0, std::round(centre(*k))}, {b.w, 1}, kChartMuted);
        std::string readout = strike_bars_strike_text(c.strikes[*k]);
        for (const PanelSeries& s : p.series) {
          readout += p.series.size() == 1 ? "  " : "  " + s.name + " ";
          readout += strike_bars_value_text(d::value_at(s, *k));
        }
        const double room = b.x0 + b.w - legend_x;
        if (room > 5.6 * static_cast<double>(readout.size()))
          d::bars_text(f, readout, !c.vertical ? b.x0 + b.w - 46 : b.x0 + b.w, b.top - 17, d::kBarsReadout,
                       ui::Horizontal::Right);
      }
    }
  }
  // Strike labels.
  if (m == 0 || slot_last <= 0) return;
  if (!c.vertical) {
    const size_t s = std::max<size_t>(static_cast<size_t>(std::ceil(46 / slot_last)), 1);
    for (size_t k = 0; k < m; k += s)
      d::bars_text(f, strike_bars_strike_text(c.strikes[k]), 4 + (static_cast<float>(k) + 0.5f) * slot_last, H - 14,
                   kChartMuted, ui::Horizontal::Center);
  } else {
    const size_t s = std::max<size_t>(static_cast<size_t>(std::ceil(14 / slot_last)), 1);
    for (size_t k = 0; k < m; k += s)
      d::bars_text(f, strike_bars_strike_text(c.strikes[k]), 44, 18 + (H - 32) - (static_cast<float>(k) + 0.5f) * slot_last,
                   kChartMuted, ui::Horizontal::Right, ui::Vertical::Center);
  }
}

std::vector<ui::Geometry> StrikeBarsCanvas::draw(const std::monostate&, ui::Renderer& r, const ui::Theme&,
                                                 const ui::Rectangle& b, const ui::Cursor& cursor) const {
  ui::Frame f(r, b.size());
  std::optional<ui::Point> at;
  if (cursor.is_over(b)) at = ui::Point{cursor.position.x - b.x, cursor.position.y - b.y};
  if (chart) draw_vol_oi_chart(f, *chart, at);
  std::vector<ui::Geometry> out;
  out.push_back(std::move(f).into_geometry());
  return out;
}

std::pair<ui::EventStatus, std::optional<PaneMsg>> StrikeBarsCanvas::update(std::monostate&, const ui::Event& e,
                                                                           const ui::Rectangle& b,
                                                                           const ui::Cursor& cursor) const {
  if (!chart || !ui::is_left_press(e) || !cursor.is_over(b)) return {ui::EventStatus::Ignored, std::nullopt};
  std::optional<OpenPaneRequest> link =
      strike_bars_link(*chart, {cursor.position.x - b.x, cursor.position.y - b.y}, b.width, b.height);
  if (!link) return {ui::EventStatus::Ignored, std::nullopt};
  return {ui::EventStatus::Captured, PaneMsg{PaneMsg::Open{std::move(*link)}}};
}

ui::Interaction StrikeBarsCanvas::mouse_interaction(const std::monostate&, const ui::Rectangle& b,
                                                    const ui::Cursor& cursor) const {
  if (chart && chart->click && cursor.is_over(b) &&
      strike_bars_hit(*chart, {cursor.position.x - b.x, cursor.position.y - b.y}, b.width, b.height))
    return ui::Interaction::Pointer;
  return ui::Interaction::None;
}

ToolElement strike_bars_canvas(StrikeBarsChart chart) {
  StrikeBarsCanvas c;
  c.chart = std::make_shared<const StrikeBarsChart>(std::move(chart));
  return ui::Canvas<PaneMsg, StrikeBarsCanvas>(std::move(c)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace kova::charts
