#include "native/src/charts/candle_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <variant>

#include "core/text/grouped_number_text.h"
#include "core/text/utf8.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_draw.h"
#include "toolkit/canvas/canvas.h"

namespace kova::charts {

namespace candle_chart_detail {

constexpr ui::Color kUp = ui::Color::rgb8(77, 208, 196);
constexpr ui::Color kDown = ui::Color::rgb8(255, 138, 133);
constexpr ui::Color kAmber = ui::Color::rgb8(255, 183, 77);
constexpr ui::Color kGrid = ui::Color::rgb8(42, 46, 57, 0.6f);
constexpr ui::Color kSeparator = ui::Color::rgb8(42, 46, 57);
constexpr ui::Color kDate = ui::Color::rgb8(178, 181, 190);
constexpr ui::Color kOutline = ui::Color::rgb8(209, 212, 220);
constexpr ui::Color kBadge = ui::Color::rgb8(30, 34, 45);
constexpr ui::Color kDark = ui::Color::rgb8(22, 26, 37);

const ui::Font& candle_font() {
  static const ui::Font f = ui::Font::with_name("Inter");
  return f;
}

void rect(ui::Frame& f, float x, float y, float w, float h, ui::Color c) { f.fill_rectangle({x, y}, {w, h}, c); }

void text(ui::Frame& f, std::string s, float x, float y, ui::Color c, ui::Horizontal h, ui::Vertical v) {
  fill_chart_text(f, chart_text(std::move(s), {x, y}, c, 11, h, v, candle_font()));
}

float chars(std::string_view s) { return static_cast<float>(utf8_count(s)); }

std::string hh_mm(int64_t t) {
  const int64_t sod = ((t % 86'400) + 86'400) % 86'400;
  char b[8];
  std::snprintf(b, sizeof b, "%02d:%02d", int(sod / 3600), int(sod / 60 % 60));
  return b;
}

int64_t day_of(int64_t t) { return t / 86'400 - (t % 86'400 < 0 ? 1 : 0); }

std::string date_label(int64_t t) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const CivilDate d = civil_from_days(day_of(t));
  return std::to_string(d.day) + " " + kMonths[std::clamp(d.month, 1, 12) - 1];
}

// Bar thickness from the first two prices of a list.
template <class List, class Price>
float bar_thickness(const List& list, const Price& price, const std::function<float(double)>& y_of, float lo,
                    float hi) {
  if (list.size() < 2) return 9;
  return std::clamp(std::fabs(y_of(price(list[0])) - y_of(price(list[1]))) - 2, lo, hi);
}

void outline(ui::Frame& f, float x, float y, float w, float h) {
  rect(f, x, y, w, 1, kOutline);
  rect(f, x, y + h - 1, w, 1, kOutline);
  rect(f, x, y, 1, h, kOutline);
  rect(f, x + w - 1, y, 1, h, kOutline);
}

}  // namespace candle_chart_detail

std::optional<CandleLayout> candle_chart_layout(const CandleChart& c, float W, float H) {
  if (!(W >= 200) || c.candles.empty() || !(H >= (c.compact ? 56 : 90))) return std::nullopt;
  CandleLayout l;
  double max_high = 0;
  for (const CandleBar& b : c.candles)
    if (b.high > max_high) max_high = b.high;
  l.gutter = std::max(static_cast<float>(format_decimals_grouped(max_high, c.decimals).size()) * 6.6f + 14, 50.0f);
  l.plot_width = W - 2 - l.gutter;
  l.right = l.plot_width + 2;
  l.lower_pane = !c.compact && H > 250 ? std::clamp(0.2f * H, 54.0f, 110.0f) : 0;
  l.plot_height = H - 34 - l.lower_pane;
  const size_t count = c.candles.size();
  if (c.compact) {
    l.shown = std::min(std::max(static_cast<size_t>(std::max(std::floor(l.plot_width / 1.2f), 0.0f)), size_t{30}), count);
    l.spare = 1;
  } else {
    l.shown = std::min({std::max(static_cast<size_t>(std::max(std::floor(l.plot_width / 3.4f), 0.0f)), size_t{30}),
                        count, size_t{150}});
    l.spare = static_cast<size_t>(std::round(0.16 * static_cast<double>(l.shown)));
  }
  l.slot = l.plot_width / static_cast<float>(l.shown + l.spare);
  double hi = -INFINITY, lo = INFINITY;
  for (size_t i = count - l.shown; i < count; ++i) {
    const CandleBar& b = c.candles[i];
    if (!std::isnan(b.high)) hi = std::max(hi, b.high);
    if (!std::isnan(b.low)) lo = std::min(lo, b.low);
  }
  if (c.keep_in_view) {
    hi = std::max(hi, c.keep_in_view->second);
    lo = std::min(lo, c.keep_in_view->first);
  }
  if (!std::isfinite(hi) || !std::isfinite(lo)) return std::nullopt;
  double span = hi - lo > std::fabs(hi) * 0.00001 ? hi - lo : std::fabs(hi) * 0.00001;
  span = std::max(span, 1e-9);
  l.top = hi + span * 0.1 / 0.84;
  l.bottom = lo - span * 0.06 / 0.84;
  return l;
}

void draw_level_line(ui::Frame& f, const ChartLevel& level, float right, float y) {
  namespace d = candle_chart_detail;
  const float ry = std::round(y);
  if (level.style == 0) {
    d::rect(f, 2, ry, right - 2, std::max(level.width, 1.0f), level.color);
    return;
  }
  if (!(right > 2)) return;
  if (level.style == 1) {
    for (float x = 2; x < right; x += 9) {
      d::rect(f, x, ry, std::min(right - x, 5.0f), 1, level.color);
      if (level.width >= 2) d::rect(f, x, std::round(y + 1), std::min(right - x, 5.0f), 1, level.color);
    }
    return;
  }
  for (float x = 2; right > x + 5; x += 5) d::rect(f, x, ry, 2, 1, level.color);
}

void candle_chart_draw(ui::Frame& f, const CandleChart& c, std::optional<ui::Point> pointer) {
  namespace d = candle_chart_detail;
  using H = ui::Horizontal;
  using V = ui::Vertical;
  const float W = f.size().width, Ht = f.size().height;
  const std::optional<CandleLayout> lay = candle_chart_layout(c, W, Ht);
  if (!lay) return;
  const CandleLayout& l = *lay;
  const float P = l.plot_width, R = l.right, G = l.gutter, PH = l.plot_height, LP = l.lower_pane;
  const float PB = 18 + PH;
  const float S = l.slot;
  const double range = l.top - l.bottom;
  const std::function<float(double)> y_of = [&](double p) {
    return static_cast<float>((1 - (p - l.bottom) / range) * PH + 18);
  };
  const size_t n = l.shown;
  const CandleBar* shown = c.candles.data() + (c.candles.size() - n);
  const auto cx = [&](size_t i) { return (static_cast<float>(i) + 0.5f) * S + 2; };
  const auto price_text = [&](double p) { return format_decimals_grouped(p, c.decimals); };

  // Grid and price labels.
  const double raw = std::max(range / 7, 1e-12);
  const double m = std::pow(10.0, std::floor(std::log10(raw)));
  double step = raw;
  for (double k : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (k * m >= raw) {
      step = k * m;
      break;
    }
  int guard = 0;
  for (double tick = std::ceil(l.bottom / step) * step; tick <= l.top && guard < 64; tick += step, ++guard) {
    const float y = std::round(y_of(tick));
    d::rect(f, 2, y, R - 2, 1, d::kGrid);
    d::text(f, price_text(tick), R + 6, y_of(tick), kChartMuted, H::Left, V::Center);
  }

  // Time axis: day separators, then date labels before time labels.
  int64_t label_step = 0;
  if (c.bar_seconds <= 60) label_step = 900;
  else if (c.bar_seconds <= 300) label_step = 3600;
  else if (c.bar_seconds <= 900) label_step = 10'800;
  else if (c.bar_seconds <= 3600) label_step = 43'200;
  std::vector<std::pair<float, std::string>> dates, times;
  for (size_t i = 0; i < n; ++i) {
    const int64_t t = shown[i].time;
    if (i == 0 || d::day_of(t) == d::day_of(shown[i - 1].time)) {
      if (label_step > 0 && ((t % label_step) + label_step) % label_step == 0) times.emplace_back(cx(i), d::hh_mm(t));
      continue;
    }
    d::rect(f, std::round(cx(i) - S / 2), 18, 1, PB + LP - 18, d::kGrid);
    dates.emplace_back(cx(i), d::date_label(t));
  }
  std::vector<float> placed;
  const auto place = [&](const std::vector<std::pair<float, std::string>>& labels, ui::Color colour) {
    for (const auto& [x, s] : labels) {
      if (!(x > 20 && x < R - 10)) continue;
      if (std::any_of(placed.begin(), placed.end(), [x = x](float p) { return std::fabs(p - x) <= 58; })) continue;
      placed.push_back(x);
      d::text(f, s, x, Ht - 13, colour, H::Center, V::Top);
    }
  };
  place(dates, d::kDate);
  place(times, kChartMuted);

  // Profiles, right-aligned at the plot's right edge.
  const float lmax = std::min(0.17f * P, 150.0f);
  float right_x = R;
  const auto profile = [&](const std::vector<std::pair<double, double>>& list, bool flow) {
    if (list.empty()) return;
    const float th = d::bar_thickness(list, [](const auto& e) { return e.first; }, y_of, 2, 11);
    double scale = 1;
    size_t largest = 0;
    double best = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      const double a = std::fabs(list[i].second);
      if (a > best) {
        best = a;
        largest = i;
      }
      scale = std::max(scale, a);
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const float y = y_of(list[i].first);
      if (!(y >= 22 && y <= PB - 4)) continue;
      const float len = static_cast<float>(std::fabs(list[i].second) / scale) * lmax;
      const bool pos = list[i].second >= 0;
      const ui::Color colour = flow ? (pos ? d::kUp : d::kDown).with_alpha(0.8f) : (pos ? d::kUp : d::kAmber).with_alpha(0.6f);
      d::rect(f, right_x - len, y - th / 2, len, th, colour);
      if (flow && i == largest && len > 2) d::outline(f, right_x - len, y - th / 2, len, th);
    }
    right_x -= 18 + lmax;
  };
  profile(c.flow_profile, true);
  profile(c.gex_profile, false);

  // Book bars from the left edge.
  if (!c.book.empty()) {
    const float th = std::clamp(d::bar_thickness(c.book, [](const BookBar& b) { return b.price; }, y_of, 2, 11), 1.0f, 10.0f);
    double scale = 1;
    size_t largest = 0;
    double best = -1;
    for (size_t i = 0; i < c.book.size(); ++i) {
      if (c.book[i].size > best) {
        best = c.book[i].size;
        largest = i;
      }
      scale = std::max(scale, c.book[i].size);
    }
    const float full = std::min(0.14f * P, 120.0f);
    for (size_t i = 0; i < c.book.size(); ++i) {
      const BookBar& b = c.book[i];
      const float y = y_of(b.price);
      if (!(y >= 20 && y <= PB - 2)) continue;
      const float len = static_cast<float>(b.size / scale) * full;
      d::rect(f, 8, y - th / 2, len, th, (b.side ? d::kDown : d::kUp).with_alpha(0.55f));
      const BookBar& top = c.book[largest];
      if (b.price == top.price && b.size == top.size && b.side == top.side && len > 2) d::outline(f, 8, y - th / 2, len, th);
    }
  }

  const auto in_plot = [&](float y) { return y >= 18 && y <= PB; };
  for (const ChartLevel& lv : c.levels)
    if (const float y = y_of(lv.price); in_plot(y)) draw_level_line(f, lv, R, y);
  for (const ChartLevel& lv : c.tagged_levels) {
    const float y = y_of(lv.price);
    if (!in_plot(y)) continue;
    draw_level_line(f, lv, R, y);
    const float tw = d::chars(lv.name) * 6.3f + 10;
    d::rect(f, R - tw - 2, y - 8, tw, 15, lv.color);
    d::text(f, lv.name, R - tw + 3, y, d::kDark, H::Left, V::Center);
  }

  // Candles.
  const float body = std::clamp(0.7f * S, 1.0f, 12.0f);
  for (size_t i = 0; i < n; ++i) {
    const CandleBar& b = shown[i];
    const ui::Color colour = b.open <= b.close ? d::kUp : d::kDown;
    const float yh = y_of(b.high), yl = y_of(b.low);
    d::rect(f, std::round(cx(i)), yh, 1, std::max(yl - yh, 1.0f), colour);
    const float yt = y_of(std::max(b.open, b.close)), yb = y_of(std::min(b.open, b.close));
    d::rect(f, cx(i) - body / 2, yt, body, std::max(yb - yt, 1.0f), colour);
  }

  for (const CandleMarker& mk : c.markers) {
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
      if (shown[i].time == mk.time) {
        at = i;
        break;
      }
    if (at == n) continue;
    const float y = mk.up ? y_of(shown[at].low) + 4 : y_of(shown[at].high) - 4;
    if (!(y >= 28 && y <= PB - 10)) continue;
    d::text(f, std::string(mk.up ? "▲ " : "▼ ") + mk.label, cx(at), y, mk.color, H::Center, mk.up ? V::Top : V::Bottom);
  }

  // Label boxes of the levels, pushed down to stay 20 px apart.
  {
    std::vector<std::pair<float, const ChartLevel*>> boxes;
    for (const ChartLevel& lv : c.levels)
      if (const float y = y_of(lv.price); y >= 26 && y <= PB - 8) boxes.emplace_back(y, &lv);
    std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool narrow = P < 560;
    const float ax = (narrow ? 0.8f : c.label_anchor) * P + 2;
    float ylast = -1e9f;
    for (const auto& [y, lv] : boxes) {
      const float yl = std::max(y, ylast + 20);
      if (yl > PB - 8) continue;
      const std::string& s = narrow ? lv->short_name : lv->name;
      const float tw = d::chars(s) * 6.2f;
      const float bx = std::min(R - tw - 14, std::max(ax - tw / 2 - 6, 4.0f));
      d::rect(f, bx, yl - 9.5f, tw + 12, 19, d::kDark);
      d::outline(f, bx, yl - 9.5f, tw + 12, 19);
      d::text(f, s, bx + tw / 2 + 6, yl, lv->color, H::Center, V::Center);
      ylast = yl;
    }
  }
  for (const ChartLevel& lv : c.levels) {
    const float y = y_of(lv.price);
    if (!in_plot(y)) continue;
    d::rect(f, R + 2, y - 7, G - 4, 14, d::kBadge);
    d::text(f, price_text(lv.price), R + 6, y, lv.color, H::Left, V::Center);
  }

  // Last price.
  {
    const CandleBar& last = shown[n - 1];
    const float y = y_of(last.close);
    for (float x = 2; x + 5 < R; x += 5) d::rect(f, x, std::round(y), 2, 1, d::kDate);
    d::rect(f, R + 2, y - 7, G - 4, 14, last.close >= last.open ? d::kUp : d::kDown);
    d::text(f, price_text(last.close), R + 6, y, d::kDark, H::Left, V::Center);
  }

  // Hovered candle.
  std::optional<size_t> hover;
  float ey = 0;
  if (pointer && pointer->x >= 0 && pointer->y >= 0 && pointer->x <= W && pointer->y <= Ht && pointer->x >= 2 &&
      pointer->x <= R) {
    hover = std::min(static_cast<size_t>(std::floor((pointer->x - 2) / S)), n - 1);
    ey = pointer->y;
  }

  // Lower pane.
  if (LP > 0) {
    d::rect(f, 2, std::round(PB), W - 2, 1, d::kSeparator);
    std::vector<std::pair<double, double>> amounts(n, {0.0, 0.0});
    double a_max = 0, b_max = 0;
    if (c.pane_amounts)
      for (size_t i = 0; i < n; ++i)
        if (const auto it = c.pane_amounts->find(shown[i].time); it != c.pane_amounts->end()) {
          amounts[i] = it->second;
          if (!std::isnan(it->second.first)) a_max = std::max(a_max, it->second.first);
          if (!std::isnan(it->second.second)) b_max = std::max(b_max, it->second.second);
        }
    if (a_max + b_max > 0) {
      const float q = LP - 20;
      const float sum = static_cast<float>(a_max + b_max);
      const float yb = PB + 18 + static_cast<float>(a_max) / sum * q;
      d::rect(f, 2, yb, R - 2, 1, d::kGrid);
      for (size_t i = 0; i < n; ++i) {
        const auto [a, b] = amounts[i];
        if (a > 0) {
          const float h = std::max(static_cast<float>(a) * q / sum, 1.0f);
          d::rect(f, cx(i) - body / 2, yb - h, body, h, d::kUp);
        }
        if (b > 0) d::rect(f, cx(i) - body / 2, yb, body, std::max(static_cast<float>(b) * q / sum, 1.0f), d::kDown);
      }
      if (a_max > 0) d::text(f, format_usd_compact(a_max), R + 6, PB + 18, kChartMuted, H::Left, V::Top);
      if (b_max > 0) d::text(f, format_usd_compact(-b_max), R + 6, PB + LP - 2, kChartMuted, H::Left, V::Bottom);
    }
    d::text(f, c.pane_caption, 6, PB + 4, d::kDate, H::Left, V::Top);
    if (hover) {
      const auto [a, b] = amounts[*hover];
      d::text(f, "L " + format_usd_compact(a) + "  S " + format_usd_compact(b), R - 4, PB + 4, d::kOutline, H::Right,
              V::Top);
    }
  }

  // Header.
  {
    const CandleBar& b = hover ? shown[*hover] : shown[n - 1];
    std::string h = c.title + "   O " + price_text(b.open) + "  H " + price_text(b.high) + "  L " +
                    price_text(b.low) + "  C " + price_text(b.close);
    ui::Color colour = b.open <= b.close ? d::kUp : d::kDown;
    if (hover) {
      h += "   " + d::date_label(b.time) + " " + d::hh_mm(b.time) + " UTC";
    } else if (c.reference && *c.reference != 0) {
      const double dv = b.close - *c.reference;
      char pct[32];
      std::snprintf(pct, sizeof pct, "%+.2f", 100 * dv / *c.reference);
      h += std::string("   ") + (dv >= 0 ? "+" : "-") + format_decimals_grouped(std::fabs(dv), c.decimals) + " (" +
           pct + "%)";
      colour = dv >= 0 ? d::kUp : d::kDown;
    }
    if (W < d::chars(h) * 6.2f) {
      const std::string cut = c.title + "   ";
      if (const size_t at = h.find(cut); at != std::string::npos) h.erase(at, cut.size());
    }
    d::text(f, std::move(h), 4, 2, colour, H::Left, V::Top);
  }

  // Crosshair.
  if (hover) {
    d::rect(f, std::round(cx(*hover)), 18, 1, Ht - 16 - 18, kChartMuted);
    if (ey >= 18 && ey <= PB) {
      d::rect(f, 2, std::round(ey), R - 2, 1, kChartMuted);
      d::rect(f, R + 2, ey - 7, G - 4, 14, d::kSeparator);
      d::text(f, price_text(range * (1 - (ey - 18) / PH) + l.bottom), R + 6, ey, d::kOutline, H::Left, V::Center);
    }
  }
}

namespace candle_chart_detail {

struct CandleCanvas : ui::CanvasProgram<PaneMsg> {
  std::shared_ptr<const CandleChart> chart;
  std::vector<ui::Geometry> draw(const std::monostate&, ui::Renderer& r, const ui::Theme&, const ui::Rectangle& b,
                                 const ui::Cursor& cursor) const {
    std::vector<ui::Geometry> out;
    if (!(b.width >= 1) || !(b.height >= 1) || !chart) return out;
    ui::Frame f(r, b.size());
    std::optional<ui::Point> at;
    if (cursor.is_over(b)) at = ui::Point{cursor.position.x - b.x, cursor.position.y - b.y};
    candle_chart_draw(f, *chart, at);
    out.push_back(std::move(f).into_geometry());
    return out;
  }
};

}  // namespace candle_chart_detail

ToolElement candle_chart_canvas(CandleChart chart) {
  candle_chart_detail::CandleCanvas c;
  c.chart = std::make_shared<const CandleChart>(std::move(chart));
  return ui::Canvas<PaneMsg, candle_chart_detail::CandleCanvas>(std::move(c))
      .width(ui::Length::fill())
      .height(ui::Length::fill());
}

}  // namespace kova::charts
