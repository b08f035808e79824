#include "native/src/tools/realtime_gex/chart/chart_layout.h"

#include <algorithm>
#include <cmath>

namespace kova::tools::realtime_gex {

float GexChartLayout::y(double price) const {
  return static_cast<float>(18 + (1 - (price - scale.lo) / (scale.hi - scale.lo)) * price_h);
}

float GexChartLayout::x(double bar) const {
  return scale.left + static_cast<float>(bar - scale.first + 0.5) * scale.bar_px;
}

GexLaneColumns gex_lane_columns(const GexChartProgram& program, float A, float factor) {
  GexLaneColumns out;
  const bool right = program.lane_settings.bars_right;
  float a = 0;
  for (const StrikeLane& card : program.lane_cards) {
    const float base = card.kind == LaneKind::Zqf ? 150.0f : card.kind == LaneKind::Iv ? 110.0f : 120.0f;
    const float cap = 0.42f * A;
    const float w = std::isnan(cap) ? base * factor : std::min(base * factor, cap);
    GexLaneColumn c;
    if (right) {
      c.x1 = A - 4 - a;
      c.x0 = c.x1 - w;
    } else {
      c.x0 = a + 4;
      c.x1 = c.x0 + w;
    }
    c.visible = !(c.x0 < 0 || c.x1 > A);
    if (c.visible) {
      a += w + 18;
      out.lanes_w = std::max(out.lanes_w, right ? A - c.x0 : c.x1);
    }
    out.columns.push_back(c);
  }
  out.lanes_w = std::min(out.lanes_w, 0.45f * A);
  return out;
}

std::optional<GexChartLayout> gex_chart_layout(const GexChartProgram& p, float W, float H,
                                               const GexChartState& state) {
  if (W < 160 || H < 90) return std::nullopt;
  const auto& nav = p.view.nav;
  const auto& drag = state.nav;
  const size_t n = p.candles.size();
  const double span = nav.zspan ? *nav.zspan : 150.0;
  GexChartLayout L;
  const bool any_iv = std::any_of(p.iv_history.begin(), p.iv_history.end(), [](const GexIvSample& s) { return s.iv; });
  L.iv_h = H >= 360 && n > 0 && any_iv ? std::min(150.0f, std::max(60.0f, 0.24f * H)) : 0;
  L.plot_w = W - 66;
  const bool right = p.lane_settings.bars_right;
  GexLaneColumns cols = gex_lane_columns(p, L.plot_w, p.lane_settings.size);
  if (cols.lanes_w > 1 && state.lanes.active) {
    const float e = cols.lanes_w;
    const float d = right ? state.lanes.press_x - state.lanes.current_x : state.lanes.current_x - state.lanes.press_x;
    const float factor = std::clamp(p.lane_settings.size * (d + e) / e, 0.4f, 2.5f);
    cols = gex_lane_columns(p, L.plot_w, factor);
  }
  L.columns = std::move(cols.columns);
  L.lanes_w = cols.lanes_w;
  L.scale.left = right ? 4 : 4 + L.lanes_w;
  const float candle_w = L.plot_w - L.lanes_w;

  std::vector<double> extra;
  if (p.ref_price) extra.push_back(p.ref_price->price);
  if (n == 0 || nav.pfit)
    for (const GexLevel& l : p.levels) extra.push_back(l.price);

  double r0 = static_cast<double>(n);
  if (nav.zto) {
    const auto it = std::upper_bound(p.candles.begin(), p.candles.end(), *nav.zto,
                                     [](int64_t t, const GexCandle& c) { return t < c.time; });
    r0 = static_cast<double>(it - p.candles.begin());
  }
  const bool time_drag = drag.mode == chartnav::DragMode::TimeAxis;
  const bool pan = drag.mode == chartnav::DragMode::Pan;
  const double dx = drag.drag_current.x - drag.drag_start.x;
  const double m = time_drag ? std::exp(dx / -200) : 1;
  const double k = nav.zto ? 0 : 6;
  const double o = pan ? dx / (candle_w / std::max(k + std::clamp(span, 8.0, 3000.0), 1.0)) : 0;
  double first = 0, last = 1;
  if (n > 0) {
    const double nd = static_cast<double>(n);
    last = std::min(nd, std::max(std::min(nd, 8.0), r0 - o));
    first = last - std::clamp(m * span, 8.0, 3000.0);
  }
  const double empty = !nav.zto && o <= 0 && last >= static_cast<double>(n) - 0.01 ? 6 : 0;
  L.scale.first = static_cast<float>(first);
  L.scale.last = static_cast<float>(last);
  L.scale.bar_px = static_cast<float>(candle_w / std::max(last - first + empty, 1.0));
  L.price_h = H - 34 - L.iv_h;
  L.scale.top = 18;
  L.scale.height = L.price_h;

  L.first_visible = std::min(static_cast<size_t>(std::max(std::floor(first), 0.0)), n);
  L.end_visible = std::min(static_cast<size_t>(std::max(std::ceil(last), 0.0)), n);
  double F = INFINITY, E = -INFINITY;
  for (size_t i = L.first_visible; i < L.end_visible; ++i) {
    if (!std::isnan(p.candles[i].low)) F = std::min(F, p.candles[i].low);
    if (!std::isnan(p.candles[i].high)) E = std::max(E, p.candles[i].high);
  }
  for (const double v : extra)
    if (std::isfinite(v)) {
      F = std::min(F, v - std::fabs(v) * 0.0006);
      E = std::max(E, v + std::fabs(v) * 0.0006);
    }
  if (nav.pscale) {
    L.scale.lo = nav.pscale->first;
    L.scale.hi = nav.pscale->second;
    L.scale.pin_price = true;
  } else if (F <= E) {
    double r = std::max({E - F, std::fabs(E) * 0.0001, 0.000001});
    if (std::isnan(std::fabs(E) * 0.0001)) r = E - F;
    L.scale.lo = F - 0.08 * r;
    L.scale.hi = E + 0.1 * r;
  } else {
    return std::nullopt;
  }
  const double dy = drag.drag_current.y - drag.drag_start.y;
  if (drag.mode == chartnav::DragMode::PriceAxis) {
    const double mid = (L.scale.lo + L.scale.hi) / 2, j = std::clamp(std::exp(dy / 200), 0.05, 20.0);
    L.scale.lo = mid - (mid - L.scale.lo) * j;
    L.scale.hi = mid + (L.scale.hi - mid) * j;
    L.scale.pin_price = true;
  } else if (pan && L.scale.pin_price) {
    const double move = dy / L.price_h * (L.scale.hi - L.scale.lo);
    L.scale.lo += move;
    L.scale.hi += move;
  }
  return L;
}

std::optional<size_t> gex_candle_at_or_before(const GexChartProgram& p, int64_t s) {
  const auto it = std::upper_bound(p.candles.begin(), p.candles.end(), s,
                                   [](int64_t t, const GexCandle& c) { return t < c.time; });
  if (it == p.candles.begin()) return std::nullopt;
  return static_cast<size_t>(it - p.candles.begin()) - 1;
}

std::optional<float> gex_time_x(const GexChartProgram& p, const GexChartLayout& L, int64_t t_ms) {
  const int64_t s = t_ms >= 0 ? t_ms / 1000 : -((-t_ms + 999) / 1000);
  const std::optional<size_t> i = gex_candle_at_or_before(p, s);
  if (!i) return std::nullopt;
  const int64_t T = p.candles[*i].time, B = std::max<int64_t>(p.view.bar_secs, 1);
  const double fi = static_cast<double>(*i);
  float x = 0;
  if (*i + 1 == p.candles.size() || s < T + B)
    x = L.scale.left + static_cast<float>(fi - L.scale.first) * L.scale.bar_px +
        L.scale.bar_px * static_cast<float>(s - T) / static_cast<float>(B);
  else
    x = L.scale.left + static_cast<float>(fi + 1 - L.scale.first) * L.scale.bar_px;
  if (x >= L.scale.left && x <= L.scale.left + L.plot_w - L.lanes_w) return x;
  return std::nullopt;
}

std::optional<double> gex_lane_row_at(const GexChartProgram& p, float x, float y, float W, float H) {
  const std::optional<GexChartLayout> L = gex_chart_layout(p, W, H, GexChartState{});
  if (!L || !p.rows_clickable || p.lane_cards.empty() || y < 18 || y > L->bottom()) return std::nullopt;
  for (size_t c = 0; c < L->columns.size() && c < p.lane_cards.size(); ++c) {
    const GexLaneColumn& col = L->columns[c];
    if (!col.visible || x < col.x0 + 4 || x > col.x1 + 4) continue;
    const PlacedLaneRows rows = place_lane_rows(p.lane_cards[c].rows, L->axis(), L->bottom());
    const float reach = std::max(rows.thickness / 2, 5.0f);
    std::optional<double> best;
    float best_d = 0;
    for (const PlacedLaneRow& r : rows.rows) {
      const float d = std::fabs(r.y - y);
      if (d <= reach && (!best || d < best_d)) {
        best = r.strike;
        best_d = d;
      }
    }
    return best;
  }
  return std::nullopt;
}

}  // namespace kova::tools::realtime_gex
