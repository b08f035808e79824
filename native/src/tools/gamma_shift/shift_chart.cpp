#include "native/src/tools/gamma_shift/shift_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "native/src/charts/chart_draw.h"
#include "native/src/tools/gamma_shift/gamma_shift.h"
#include "native/src/tools/gamma_shift/shift_tables.h"

namespace kova::tools::gamma_shift {

namespace shift_chart_detail {

constexpr ui::Color kGridLine = ui::Color::rgb8(42, 46, 57);
constexpr ui::Color kHeader = ui::Color::rgb8(178, 181, 190);
constexpr ui::Color kHoverFill = ui::Color::rgb8(30, 34, 45);
constexpr float kLeft = 8, kTop = 16;

constexpr std::string_view kShortLabels[kShiftPointLevels] = {"Spot", "GF", "VMAX", "MaxG", "VMIN",
                                                                "VGF",  "CW", "PW",   "MinG"};

bool level_on(const GammaShiftChart& c, size_t n) { return n == 0 || c.shown[n]; }

bool strike_label(size_t n) { return n >= 2 && n < kShiftPointLevels; }

const ui::Font& shift_font() {
  static const ui::Font font = ui::Font::with_name("Inter");
  return font;
}

void shift_text(ui::Frame& f, std::string s, float x, float y, ui::Color c, ui::Horizontal h,
                ui::Vertical v = ui::Vertical::Top) {
  charts::fill_chart_text(f, charts::chart_text(std::move(s), {x, y}, c, 11, h, v, shift_font()));
}

// "03-10" of "2025-03-10".
std::string_view month_day(std::string_view session) {
  return session.size() > 5 ? session.substr(5) : session;
}

struct Plot {
  float w = 0, h = 0, pw = 0, ph = 0;
  double lo = 0, hi = 1;
  size_t n = 1;
  float y(double v) const { return static_cast<float>(kTop + (1 - (v - lo) / (hi - lo)) * ph); }
  float x(double f, size_t i) const { return static_cast<float>(kLeft + (f + static_cast<double>(i)) / n * pw); }
};

std::string grid_label(double v, double step) {
  if (step < 1) return fmt::format("{:.2f}", v);
  const double r = std::round(v * 1e6) / 1e6;
  return fmt::format("{}", r == 0 ? 0.0 : r);
}

void draw_grid(ui::Frame& f, const Plot& p) {
  const double rough = (p.hi - p.lo) / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(std::max(rough, 1e-9))));
  double step = rough;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * mag >= rough) {
      step = m * mag;
      break;
    }
  step = std::max(step, 1e-9);
  const double first = std::ceil(p.lo / step);
  for (double k = first; k * step <= p.hi && k - first < 1000; k += 1) {
    const double v = k * step;
    const float y = p.y(v);
    f.fill_rectangle({kLeft, std::round(y)}, {p.pw, 1}, kGridLine);
    shift_text(f, grid_label(v, step), 10, y - 12, charts::kChartMuted, ui::Horizontal::Left);
  }
}

void draw_time_axis(ui::Frame& f, const Plot& p, const GammaShiftChart& c) {
  if (p.n == 1) {
    constexpr int kMinutes[] = {0, 30, 90, 150, 210, 270, 330, 390};
    for (int m : kMinutes) {
      const int t = 570 + m;
      shift_text(f, fmt::format("{:02}:{:02}", t / 60, t % 60), kLeft + m / 400.0f * p.pw, p.h - 16,
                 charts::kChartMuted, m == 0 ? ui::Horizontal::Left : ui::Horizontal::Center);
    }
    return;
  }
  for (size_t i = 1; i < p.n; ++i)
    f.fill_rectangle({std::round(p.x(0, i)), kTop}, {1, p.ph}, kGridLine);
  const size_t stride = std::max<size_t>(1, static_cast<size_t>(std::ceil(44.0 * p.n / p.pw)));
  for (size_t i = 0; i < p.n; i += stride)
    shift_text(f, std::string(month_day(c.sessions[i].session)), p.x(0.5, i), p.h - 16, charts::kChartMuted,
               ui::Horizontal::Center);
}

// Dashes 5 px long every 8 px from x0, the last cut at x1.
void dashed_bar(ui::Frame& f, float x0, float x1, float top, ui::Color colour) {
  for (float x = x0; x < x1; x += 8) f.fill_rectangle({x, top}, {std::min(5.0f, x1 - x), 2}, colour);
}

void draw_level(ui::Frame& f, const Plot& p, const GammaShiftChart& c, size_t n, std::vector<ui::Point>& run) {
  const ui::Color colour = shift_level_look(n).colour;
  const bool line = n <= 1;
  const bool dashed = shift_level_look(n).dashed;
  const auto flush = [&] {
    if (line) {
      if (run.size() >= 2) charts::fill_polyline_band(f, run, colour, 2);
    } else if (run.size() == 1) {
      f.fill_rectangle({run[0].x - 1.5f, run[0].y - 1.5f}, {3, 3}, colour);
    } else {
      for (size_t k = 1; k < run.size(); ++k) {
        const ui::Point a = run[k - 1], b = run[k];
        if (dashed) dashed_bar(f, a.x, b.x, a.y - 1, colour);
        else f.fill_rectangle({a.x, a.y - 1}, {std::max(b.x - a.x, 1.0f), 2}, colour);
        if (std::fabs(b.y - a.y) > 0.5f) f.fill_rectangle({b.x - 1, std::min(a.y, b.y)}, {2, std::fabs(b.y - a.y)}, colour);
      }
    }
    run.clear();
  };
  for (size_t i = 0; i < c.sessions.size(); ++i) {
    for (const GammaShiftPoint& pt : c.sessions[i].points) {
      if (pt.levels[n]) run.push_back({p.x(pt.x, i), p.y(*pt.levels[n])});
      else flush();
    }
    flush();
  }
}

void draw_readout(ui::Frame& f, const Plot& p, const GammaShiftChart& c, float cx) {
  const double t = (cx - kLeft) / p.pw * static_cast<double>(p.n);
  const GammaShiftPoint* best = nullptr;
  size_t best_session = 0;
  double best_d = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < c.sessions.size(); ++i)
    for (const GammaShiftPoint& pt : c.sessions[i].points) {
      const double d = std::fabs(pt.x + static_cast<double>(i) - t);
      if (d < best_d) best_d = d, best = &pt, best_session = i;
    }
  if (!best) return;
  f.fill_rectangle({p.x(best->x, best_session), kTop}, {1, p.ph}, charts::kChartMuted);
  const std::string header = fmt::format("{} {} ET", month_day(c.sessions[best_session].session), best->time);
  shift_text(f, header, kLeft, 1, kHeader, ui::Horizontal::Left);
  double x = kLeft + static_cast<double>(header.size()) * 6.4 + 10;
  for (size_t n = 0; n < kShiftPointLevels; ++n) {
    if (!level_on(c, n)) continue;
    std::string text = fmt::format("{} {}", kShortLabels[n], level_value_text(best->levels[n], n));
    const double width = static_cast<double>(text.size()) * 6.4;
    if (x + width > p.w) break;
    shift_text(f, std::move(text), static_cast<float>(x), 1, shift_level_look(n).colour, ui::Horizontal::Left);
    x += width + 10;
  }
}

}  // namespace shift_chart_detail

std::string_view shift_chart_label(size_t level) {
  return level < kShiftPointLevels ? shift_chart_detail::kShortLabels[level] : std::string_view();
}

std::optional<ShiftValueRange> shift_value_range(const GammaShiftChart& c) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const GammaShiftSession& s : c.sessions)
    for (const GammaShiftPoint& p : s.points)
      for (size_t n = 0; n < kShiftPointLevels; ++n)
        if (p.levels[n] && shift_chart_detail::level_on(c, n)) {
          lo = std::min(lo, *p.levels[n]);
          hi = std::max(hi, *p.levels[n]);
        }
  if (!(lo <= hi)) return std::nullopt;
  const double pad = std::max({0.06 * (hi - lo), 0.0008 * hi, 0.01});
  return ShiftValueRange{lo - pad, hi + pad};
}

std::vector<ShiftLabel> shift_label_layout(const GammaShiftChart& c, double lo, double hi, float height) {
  std::vector<ShiftLabel> out;
  if (c.sessions.empty() || !(hi > lo)) return out;
  const std::vector<GammaShiftPoint>& pts = c.sessions.back().points;
  const double ph = height - 36.0;
  for (size_t n = 0; n < kShiftPointLevels; ++n) {
    if (!shift_chart_detail::level_on(c, n)) continue;
    for (auto it = pts.rbegin(); it != pts.rend(); ++it)
      if (it->levels[n]) {
        const double v = *it->levels[n];
        out.push_back({n, v, static_cast<float>(16 + (1 - (v - lo) / (hi - lo)) * ph)});
        break;
      }
  }
  std::stable_sort(out.begin(), out.end(), [](const ShiftLabel& a, const ShiftLabel& b) { return a.y < b.y; });
  for (size_t i = 1; i < out.size(); ++i) out[i].y = std::max(out[i].y, out[i - 1].y + 13);
  if (!out.empty() && out.back().y > height - 20) {
    const float excess = out.back().y - (height - 20);
    for (ShiftLabel& l : out) l.y -= excess;
  }
  return out;
}

std::optional<std::pair<size_t, double>> shift_label_at(const GammaShiftChart& c, float x, float y, float width,
                                                        float height) {
  if (width < 200 || height < 90 || x < width - 94 || x > width) return std::nullopt;
  const std::optional<ShiftValueRange> r = shift_value_range(c);
  if (!r) return std::nullopt;
  for (const ShiftLabel& l : shift_label_layout(c, r->lo, r->hi, height))
    if (std::fabs(y - l.y) <= 6.5f && shift_chart_detail::strike_label(l.level)) return std::pair{l.level, l.value};
  return std::nullopt;
}

std::optional<OpenPaneRequest> shift_label_link(const GammaShiftChart& c, float x, float y, float width,
                                                float height) {
  const auto hit = shift_label_at(c, x, y, width, height);
  if (!hit || !std::isfinite(hit->second) || hit->second <= 0) return std::nullopt;
  const std::string_view right = hit->first == 6 ? "C" : hit->first == 7 ? "P" : "";
  return contract_link_ref(c.symbol, hit->second, "", right);
}

void draw_gamma_shift_chart(ui::Frame& f, const GammaShiftChart& c, std::optional<ui::Point> pointer) {
  namespace d = shift_chart_detail;
  const float w = f.size().width, h = f.size().height;
  if (w < 200 || h < 90) return;
  const std::optional<ShiftValueRange> range = c.sessions.empty() ? std::nullopt : shift_value_range(c);
  if (!range) {
    charts::fill_empty_chart_note(f, w, h, c.empty_text);
    return;
  }
  d::Plot p;
  p.w = w, p.h = h, p.pw = w - 104, p.ph = h - 36, p.lo = range->lo, p.hi = range->hi, p.n = c.sessions.size();
  d::draw_grid(f, p);
  d::draw_time_axis(f, p, c);
  std::vector<ui::Point> run;
  for (size_t n = 1; n < kShiftPointLevels; ++n)
    if (c.shown[n]) d::draw_level(f, p, c, n, run);
  d::draw_level(f, p, c, 0, run);

  const bool inside = pointer && pointer->x >= 0 && pointer->y >= 0 && pointer->x < w && pointer->y < h;
  const std::optional<std::pair<size_t, double>> hit =
      inside ? shift_label_at(c, pointer->x, pointer->y, w, h) : std::nullopt;
  for (const ShiftLabel& l : shift_label_layout(c, p.lo, p.hi, h)) {
    if (hit && hit->first == l.level) f.fill_rectangle({p.pw + 11, l.y - 7}, {91, 14}, d::kHoverFill);
    d::shift_text(f, fmt::format("{} {}", d::kShortLabels[l.level], level_value_text(l.value, l.level)), p.pw + 14,
                  l.y, shift_level_look(l.level).colour, ui::Horizontal::Left, ui::Vertical::Center);
  }
  if (inside && pointer->x >= d::kLeft && pointer->x <= d::kLeft + p.pw) d::draw_readout(f, p, c, pointer->x);
}

std::vector<ui::Geometry> GammaShiftChartCanvas::draw(const std::monostate&, ui::Renderer& r, const ui::Theme&,
                                                      const ui::Rectangle& b, const ui::Cursor& cursor) const {
  ui::Frame f(r, b.size());
  std::optional<ui::Point> at;
  if (cursor.is_over(b)) at = ui::Point{cursor.position.x - b.x, cursor.position.y - b.y};
  if (chart) draw_gamma_shift_chart(f, *chart, at);
  std::vector<ui::Geometry> out;
  out.push_back(std::move(f).into_geometry());
  return out;
}

std::pair<ui::EventStatus, std::optional<PaneMsg>> GammaShiftChartCanvas::update(std::monostate&, const ui::Event& e,
                                                                                const ui::Rectangle& b,
                                                                                const ui::Cursor& cursor) const {
  if (!chart || !ui::is_left_press(e) || !cursor.is_over(b)) return {ui::EventStatus::Ignored, std::nullopt};
  std::optional<OpenPaneRequest> link =
      shift_label_link(*chart, cursor.position.x - b.x, cursor.position.y - b.y, b.width, b.height);
  if (!link) return {ui::EventStatus::Ignored, std::nullopt};
  return {ui::EventStatus::Captured, PaneMsg{PaneMsg::Open{std::move(*link)}}};
}

ui::Interaction GammaShiftChartCanvas::mouse_interaction(const std::monostate&, const ui::Rectangle& b,
                                                         const ui::Cursor& cursor) const {
  if (chart && cursor.is_over(b) &&
      shift_label_at(*chart, cursor.position.x - b.x, cursor.position.y - b.y, b.width, b.height))
    return ui::Interaction::Pointer;
  return ui::Interaction::None;
}

ToolElement gamma_shift_chart_canvas(GammaShiftChart chart) {
  GammaShiftChartCanvas c;
  c.chart = std::make_shared<const GammaShiftChart>(std::move(chart));
  return ui::Canvas<PaneMsg, GammaShiftChartCanvas>(std::move(c)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace kova::tools::gamma_shift
