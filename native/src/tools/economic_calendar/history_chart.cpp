#include "native/src/tools/economic_calendar/history_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/news/news_dates.h"
#include "core/text/number_text.h"
#include "core/time/market_calendar.h"
#include "toolkit/text/text_functions.h"

namespace kova::tools::economic_calendar {

namespace history_chart_detail {

constexpr ui::Color kNeutral = ui::Color::rgb8(149, 152, 161);
constexpr ui::Color kBetter = ui::Color::rgb8(77, 208, 196);
constexpr ui::Color kWorse = ui::Color::rgb8(255, 138, 133);
constexpr ui::Color kAmber = ui::Color::rgb8(255, 183, 77);
constexpr ui::Color kGrid = ui::Color::rgb8(42, 46, 57);
constexpr ui::Color kLight = ui::Color::rgb8(209, 212, 220);

std::string month_label(int64_t s) {
  const int64_t day = s / 86'400 - (s % 86'400 < 0 ? 1 : 0);
  const CivilDate c = civil_from_days(day);
  char out[24];
  std::snprintf(out, sizeof out, "%04lld-%02u", static_cast<long long>(c.year), unsigned(c.month));
  return out;
}

std::string two_decimals(std::optional<double> v) {
  if (!v) return "\u2014";
  char out[48];
  std::snprintf(out, sizeof out, "%.2f", *v);
  return out;
}

void label(ui::Frame& f, std::string text, float x, float y, ui::Color color, ui::Horizontal h) {
  ui::CanvasText t;
  t.content = std::move(text);
  t.position = {x, y};
  t.color = color;
  t.size = 10;
  t.line_height = ui::LineHeight::relative(1.2f);
  t.font = ui::Font::with_name("Inter");
  t.horizontal = h;
  f.fill_text(t);
}

}  // namespace history_chart_detail

std::vector<HistoryBar> build_history_bars(std::span<const news::HistoryPoint> points,
                                           std::optional<int64_t> start, std::string_view title) {
  namespace d = history_chart_detail;
  const bool higher_better = news::higher_is_better(title);
  std::vector<HistoryBar> out;
  out.reserve(points.size());
  for (const news::HistoryPoint& p : points) {
    if (start && p.date < *start) continue;
    const std::optional<int> v =
        news::result_verdict(p.actual_value, p.forecast_value, p.previous_value, higher_better);
    const ui::Color colour = !v || *v == 0 ? d::kNeutral : *v > 0 ? d::kBetter : d::kWorse;
    out.push_back(HistoryBar{p.actual_value, p.forecast_value, p.date, colour, d::month_label(p.date)});
  }
  return out;
}

std::string scale_label(double v) {
  if (std::abs(v) >= 1000) return fmt_compact_kmb(v);
  return history_chart_detail::two_decimals(v);
}

void draw_release_history(ui::Frame& f, std::span<const HistoryBar> bars, std::optional<float> cursor_x) {
  namespace d = history_chart_detail;
  const float w = f.size().width, h = f.size().height;
  const size_t n = bars.size();
  if (!(w >= 140) || !(h >= 80) || n == 0) return;
  double lo = 0, hi = 0;
  for (const HistoryBar& b : bars)
    for (const std::optional<double>& v : {b.actual_value, b.forecast_value})
      if (v && std::isfinite(*v)) lo = std::min(lo, *v), hi = std::max(hi, *v);
  if (hi - lo < 1e-12) hi = lo + 1;
  const double span = hi - lo;
  const float pw = w - 56, ph = h - 36;
  const auto y_of = [&](double v) { return float(18 + (1 - (v - lo) / span) * ph); };

  for (const double v : {hi, 0.0, lo}) {
    const float y = y_of(v);
    f.fill_rectangle({6, std::round(y)}, {pw, 1}, d::kGrid);
    d::label(f, scale_label(v), w - 46, y - 6, d::kNeutral, ui::Horizontal::Left);
  }

  const float slot = pw / float(n);
  const float bw = std::clamp(slot * 0.7f, 1.0f, 14.0f);
  const auto centre = [&](size_t i) { return (float(i) + 0.5f) * slot + 6; };
  const float y0 = y_of(0);
  for (size_t i = 0; i < n; ++i) {
    const std::optional<double>& a = bars[i].actual_value;
    if (!a || !std::isfinite(*a)) continue;
    const float ya = y_of(*a);
    f.fill_rectangle({centre(i) - bw / 2, std::min(y0, ya)}, {bw, std::max(std::abs(ya - y0), 1.0f)},
                     bars[i].colour);
  }

  std::vector<ui::Point> line;
  for (size_t i = 0; i < n; ++i)
    if (const std::optional<double>& fv = bars[i].forecast_value; fv && std::isfinite(*fv))
      line.push_back({centre(i), y_of(*fv)});
  if (line.size() >= 2) {
    ui::Path band;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const ui::Point p = line[i], q = line[i + 1];
      const float dx = q.x - p.x, dy = q.y - p.y;
      const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
      const float ox = -dy / len * 0.9f, oy = dx / len * 0.9f;
      band.move_to({p.x + ox, p.y + oy});
      band.line_to({q.x + ox, q.y + oy});
      band.line_to({q.x - ox, q.y - oy});
      band.line_to({p.x - ox, p.y - oy});
      band.close();
    }
    f.fill(band, d::kAmber);
  }

  if (n >= 2) d::label(f, bars[0].label, 6, h - 14, d::kNeutral, ui::Horizontal::Left);
  if (n >= 3) {
    d::label(f, bars[n / 2].label, centre(n / 2), h - 14, d::kNeutral, ui::Horizontal::Center);
    d::label(f, bars[n - 1].label, w - 50, h - 14, d::kNeutral, ui::Horizontal::Right);
  }

  if (cursor_x && std::isfinite(*cursor_x)) {
    const double raw = std::floor((*cursor_x - 6) / slot);
    const size_t i = raw <= 0 ? 0 : raw >= double(n - 1) ? n - 1 : size_t(raw);
    f.fill_rectangle({std::round(centre(i)), 18}, {1, ph}, d::kNeutral);
    d::label(f, bars[i].label + "   actual " + d::two_decimals(bars[i].actual_value) + "   forecast " +
                    d::two_decimals(bars[i].forecast_value),
             6, 2, d::kLight, ui::Horizontal::Left);
  }
}

}  // namespace kova::tools::economic_calendar
