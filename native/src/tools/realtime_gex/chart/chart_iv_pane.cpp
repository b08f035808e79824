#include <algorithm>
#include <cmath>

#include "core/time/gex_dates.h"
#include "core/time/int_math.h"
#include "native/src/charts/chart_draw.h"
#include "native/src/tools/realtime_gex/chart/chart_parts.h"

namespace kova::tools::realtime_gex::chart_parts {

namespace iv_pane_detail {

using Points = std::vector<std::pair<size_t, double>>;

void keep_first_per_bar(Points& pts) {
  std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  pts.erase(std::unique(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            pts.end());
}

int64_t bar_day(const GexChartProgram& p, size_t i) {
  const int64_t t = p.candles[i].time;
  return time_math::floor_div(t + gex_ny_utc_offset(t), int64_t{86'400});
}

void to_percent(const GexChartProgram& p, Points& pts) {
  double base = 0;
  for (size_t j = 0; j < pts.size(); ++j) {
    const double v = pts[j].second;
    if (j == 0) {
      base = v;
      pts[j].second = std::isfinite(v) ? 0 : NAN;
      continue;
    }
    if (bar_day(p, pts[j].first) != bar_day(p, pts[j - 1].first)) base = v;
    pts[j].second = base != 0 ? (v / base - 1) * 100 : 0;
  }
}

void to_move_z(const GexChartProgram& p, Points& pts) {
  const Points raw = pts;
  // Each sample's day, worked out once (the window below looks back up to 24 moves).
  std::vector<int64_t> days(raw.size());
  for (size_t j = 0; j < raw.size(); ++j) days[j] = bar_day(p, raw[j].first);
  std::vector<double> sample;
  sample.reserve(24);
  for (size_t j = 0; j < raw.size(); ++j) {
    const int64_t day = days[j];
    const double move = j > 0 && days[j - 1] == day ? raw[j].second - raw[j - 1].second : 0;
    sample.clear();
    for (size_t k = j; k >= 2 && sample.size() < 24; --k) {
      const size_t a = k - 2, b = k - 1;
      if (days[a] == day && days[b] == day) sample.push_back(raw[b].second - raw[a].second);
    }
    double z = 0;
    if (sample.size() >= 8) {
      double mean = 0;
      for (const double m : sample) mean += m;
      mean /= static_cast<double>(sample.size());
      double var = 0;
      for (const double m : sample) var += (m - mean) * (m - mean);
      const double sd = std::sqrt(var / static_cast<double>(sample.size()));
      z = (move - mean) / std::max(sd, 0.25);
    }
    pts[j].second = z;
  }
}

}  // namespace iv_pane_detail

void draw_iv_pane(Scene& s) {
  namespace d = iv_pane_detail;
  if (!(s.L.iv_h > 0)) return;
  const GexChartProgram& p = s.p;
  const float T = s.bottom + 2, ivh = s.L.iv_h;
  const std::string& scale = p.iv_scale;
  d::Points iv, rv;
  const double lo_bar = std::floor(s.L.scale.first), hi_bar = std::ceil(s.L.scale.last);
  for (const GexIvSample& sample : p.iv_history) {
    const std::optional<size_t> i = gex_candle_at_or_before(p, sample.time);
    if (!i || static_cast<double>(*i) < lo_bar || static_cast<double>(*i) >= hi_bar) continue;
    if (!(sample.time < p.candles[*i].time + p.view.bar_secs)) continue;
    if (sample.iv) iv.emplace_back(*i, *sample.iv);
    if (sample.rv) rv.emplace_back(*i, *sample.rv);
  }
  d::keep_first_per_bar(iv);
  d::keep_first_per_bar(rv);
  if (scale == "iv" || scale == "pct" || scale == "z") rv.clear();
  if (scale == "rv") iv.clear();
  if (scale == "pct") d::to_percent(p, iv);
  if (scale == "z") d::to_move_z(p, iv);

  rect(s.f, 4, std::round(T), s.W - 4, 1, kGrid);
  const bool spike = p.iv_spike && (scale == "iv" || scale == "abs");
  double lo = INFINITY, hi = -INFINITY;
  for (const d::Points* list : {&iv, &rv})
    for (const auto& [bar, v] : *list)
      if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  if (spike) hi = std::max(hi, *p.iv_spike);
  if (lo <= hi) {
    const double pad = std::max((hi - lo) * 0.12, 0.05);
    lo -= pad;
    hi += pad;
    const auto y = [&](double v) { return static_cast<float>(T + 16 + (1 - (v - lo) / (hi - lo)) * (ivh - 22)); };
    const auto band = [&](const d::Points& pts, float width, ui::Color c) {
      std::vector<ui::Point> line;
      for (const auto& [bar, v] : pts) line.push_back({s.L.x(static_cast<double>(bar)), y(v)});
      charts::fill_polyline_band(s.f, line, c, width);
    };
    band(rv, 1.5f, kAmber);
    band(iv, 2, kBlue);
    if (spike) {
      const float r = std::round(y(*p.iv_spike));
      dashes(s.f, 4, s.L.plot_w + 4, r, 6, 10, 1, kOrange);
      text(s.f, "Spike " + fixed(*p.iv_spike, 1), s.L.plot_w, y(*p.iv_spike) - 2, kOrange, 11, ui::Horizontal::Right,
           ui::Vertical::Bottom);
    }
    text(s.f, fixed(hi, 1), s.L.plot_w + 10, T + 16, kMuted, 11, ui::Horizontal::Left, ui::Vertical::Top);
    text(s.f, fixed(lo, 1), s.L.plot_w + 10, T + ivh - 8, kMuted, 11, ui::Horizontal::Left, ui::Vertical::Bottom);
  }

  const std::string suffix = scale == "iv"    ? " · IV"
                             : scale == "rv"  ? " · RV"
                             : scale == "pct" ? " · IV % vs first reading of each day"
                             : scale == "z"   ? " · IV move z (vs same day)"
                                              : "";
  const std::string header = "KOVA IV · " + p.view.timeframe + suffix;
  text(s.f, header, 8, T + 3, kCaption, 11, ui::Horizontal::Left, ui::Vertical::Top);
  const auto value_at = [&](const d::Points& pts) -> std::optional<double> {
    std::optional<double> v;
    for (const auto& [bar, value] : pts)
      if (!s.hovered_bar || bar <= *s.hovered_bar) v = value;
    return v;
  };
  const std::optional<double> iv_now = value_at(iv), rv_now = value_at(rv);
  const std::string iv_text = "IV " + (iv_now ? fixed(*iv_now, 2) : std::string("–"));
  const std::string rv_text = "RV " + (rv_now ? fixed(*rv_now, 2) : std::string("–"));
  const float x1 = 8 + 6.4f * static_cast<float>(header.size()) + 10;
  const float x2 = x1 + 6.4f * static_cast<float>(iv_text.size()) + 10;
  text(s.f, iv_text, x1, T + 3, kBlue, 11, ui::Horizontal::Left, ui::Vertical::Top);
  text(s.f, rv_text, x2, T + 3, kAmber, 11, ui::Horizontal::Left, ui::Vertical::Top);
  if (p.iv_rv_ratio)
    text(s.f, "IV / RV " + fixed(*p.iv_rv_ratio, 2) + "×   (above 1: options rich vs realized)",
         x2 + 6.4f * static_cast<float>(rv_text.size()) + 10, T + 3, kMuted, 11, ui::Horizontal::Left,
         ui::Vertical::Top);
}

}  // namespace kova::tools::realtime_gex::chart_parts
