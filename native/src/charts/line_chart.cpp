#include "native/src/charts/line_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/text/number_text.h"
#include "native/src/charts/chart_draw.h"

namespace kova::charts {

namespace line_chart_detail {

const ui::Font& line_font() {
  static const ui::Font font = ui::Font::with_name("Inter");
  return font;
}

void line_text(ui::Frame& f, std::string s, float x, float y, ui::Color c, ui::Horizontal h) {
  fill_chart_text(f, chart_text(std::move(s), {x, y}, c, 11, h, ui::Vertical::Top, line_font()));
}

// y with 2 decimals below 1000 in magnitude, else compact.
std::string legend_value(double y) {
  if (std::fabs(y) >= 1000) return fmt_compact_kmb(y);
  return fmt::format("{:.2f}", y);
}

}  // namespace line_chart_detail

std::string line_chart_x_label(double v, bool x_is_number) {
  if (x_is_number) return std::fabs(v) >= 100 ? fmt::format("{:.0f}", v) : fmt::format("{:.2f}", v);
  int64_t s = 0;
  const double secs = std::trunc(v / 1000);
  if (std::isnan(secs)) s = 0;
  else if (secs >= 9.2e18) s = std::numeric_limits<int64_t>::max();
  else if (secs <= -9.2e18) s = std::numeric_limits<int64_t>::min();
  else s = static_cast<int64_t>(secs);
  const auto euclid = [](int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
  };
  return fmt::format("{:02}:{:02}", euclid(s, 86400) / 3600, euclid(s, 3600) / 60);
}

void line_chart_draw(ui::Frame& f, const LineChart& c, std::optional<ui::Point> pointer) {
  namespace d = line_chart_detail;
  const float w = f.size().width, h = f.size().height;
  if (w < 120 || h < 80) return;
  size_t count = 0;
  for (const ChartSeries& s : c.series) count += s.points.size();
  if (count < 2) {
    fill_empty_chart_note(f, w, h, c.note);
    return;
  }
  double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
  for (const ChartSeries& s : c.series)
    for (const auto& [x, y] : s.points) {
      if (!std::isnan(x)) xmin = std::min(xmin, x), xmax = std::max(xmax, x);
      if (!std::isnan(y)) ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  if (c.include_zero) ymin = std::min(ymin, 0.0), ymax = std::max(ymax, 0.0);
  const double yr = std::max(ymax - ymin, 1e-12);
  const double xspan = xmax - xmin;
  const double xr = std::max(xspan, 1e-9);
  const double pw = w - 16.0, ph = h - 38.0;
  const auto sx = [&](double x) { return static_cast<float>((x - xmin) / xr * pw + 8); };
  const auto sy = [&](double y) { return static_cast<float>((1 - (y - ymin) / yr) * ph + 18); };

  if (ymin <= 0 && 0 <= ymax) {
    const float y0 = sy(0);
    snapped_line_path(f, 8, y0, w - 8, y0, kChartZeroLine);
  }
  for (const ChartMark& m : c.marks) {
    if (!(xmin <= m.x && m.x <= xmax)) continue;
    const float X = sx(m.x);
    snapped_line_path(f, X, 18, X, h - 20, m.color);
    d::line_text(f, m.label, X + 4, h - 34, m.color, ui::Horizontal::Left);
  }
  std::vector<ui::Point> mapped;
  for (const ChartSeries& s : c.series) {
    if (s.points.empty()) continue;
    mapped.clear();
    mapped.reserve(s.points.size());
    for (const auto& [x, y] : s.points) mapped.push_back({sx(x), sy(y)});
    fill_polyline_band(f, mapped, s.color, 2);
  }
  std::vector<ui::Point>().swap(mapped);
  for (int k = 0; k <= 4; ++k) {
    const double v = xmin + xspan * k * 0.25;
    const ui::Horizontal align = k == 0 ? ui::Horizontal::Left : k == 4 ? ui::Horizontal::Right : ui::Horizontal::Center;
    d::line_text(f, line_chart_x_label(v, c.x_is_number), sx(v), h - 16, kChartMuted, align);
  }
  d::line_text(f, fmt_compact_kmb(ymax), w - 8, 18, kChartMuted, ui::Horizontal::Right);
  d::line_text(f, fmt_compact_kmb(ymin), w - 8, h - 32, kChartMuted, ui::Horizontal::Right);

  std::optional<double> xh;
  if (pointer && pointer->x >= 0 && pointer->y >= 0 && pointer->x < w && pointer->y < h) {
    const double t = std::clamp((pointer->x - 8.0) / pw, 0.0, 1.0);
    xh = xmin + xspan * t;
    const float X = sx(*xh);
    snapped_line_path(f, X, 18, X, h - 20, kChartMuted);
  }
  double run = 8;
  for (const ChartSeries& s : c.series) {
    if (s.points.empty()) continue;
    size_t pick = s.points.size() - 1;
    if (xh) {
      double best = std::numeric_limits<double>::infinity();
      for (size_t i = 0; i < s.points.size(); ++i) {
        const double dist = std::fabs(s.points[i].first - *xh);
        if (dist < best) best = dist, pick = i;
      }
    }
    const std::string entry = s.name + " " + d::legend_value(s.points[pick].second);
    d::line_text(f, entry, static_cast<float>(run), 2, s.color, ui::Horizontal::Left);
    run += static_cast<double>(entry.size()) * 6.4 + 14;
  }
}

std::vector<ui::Geometry> LineChartCanvas::draw(const std::monostate&, ui::Renderer& r, const ui::Theme&,
                                                const ui::Rectangle& b, const ui::Cursor& cursor) const {
  ui::Frame f(r, b.size());
  std::optional<ui::Point> at;
  if (cursor.is_over(b)) at = ui::Point{cursor.position.x - b.x, cursor.position.y - b.y};
  if (chart) line_chart_draw(f, *chart, at);
  std::vector<ui::Geometry> out;
  out.push_back(std::move(f).into_geometry());
  return out;
}

ToolElement line_chart_canvas(LineChart chart) {
  LineChartCanvas c;
  c.chart = std::make_shared<const LineChart>(std::move(chart));
  return ui::Canvas<PaneMsg, LineChartCanvas>(std::move(c)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace kova::charts
