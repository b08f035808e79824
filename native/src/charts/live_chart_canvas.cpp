#include "native/src/charts/live_chart_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/family/price_basis.h"
#include "core/text/utf8.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_draw.h"

namespace kova::charts {

namespace live_canvas_detail {

ui::Color rgba(uint8_t r, uint8_t g, uint8_t b, float a = 1) {
  ui::Color c = ui::Color::rgb8(r, g, b);
  c.a = a;
  return c;
}
ui::Color with_alpha(ui::Color c, float a) {
  c.a = a;
  return c;
}

const ui::Font& mono() {
  static const ui::Font f = ui::Font::with_name("JetBrains Mono");
  return f;
}
const ui::Font& mono_semibold() {
  static const ui::Font f = ui::Font::with_name("JetBrains Mono", ui::Weight::Semibold);
  return f;
}
const ui::Font& inter() {
  static const ui::Font f = ui::Font::with_name("Inter");
  return f;
}

std::string two_dp(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

double nice_step(double s) {
  const double m = std::pow(10.0, std::floor(std::log10(s)));
  const double r = s / m;
  return (r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10) * m;
}

std::string time_label(int64_t t_ms, int64_t bar_ms) {
  const int64_t s = t_ms / 1000 - (t_ms % 1000 < 0 ? 1 : 0);
  const int64_t sod = (((s + ny_utc_offset(s)) % 86'400) + 86'400) % 86'400;
  char b[16];
  if (bar_ms >= 60'000)
    std::snprintf(b, sizeof b, "%02d:%02d", int(sod / 3600), int(sod / 60 % 60));
  else
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", int(sod / 3600), int(sod / 60 % 60), int(sod % 60));
  return b;
}

struct Mapper {
  const chartnav::PlotFrame& s;
  float y(double v) const { return s.top + float((1 - (v - s.lo) / (s.hi - s.lo)) * s.height); }
  float x(size_t i) const { return s.left + (float(i) - s.first + 0.5f) * s.bar_px; }
};

void text(ui::Frame& f, std::string t, float x, float y, ui::Color c, float size, ui::Horizontal h,
          ui::Vertical v, const ui::Font& font) {
  fill_chart_text(f, chart_text(std::move(t), {x, y}, c, size, h, v, font));
}

}  // namespace live_canvas_detail

LiveChartGeometry live_chart_geometry(float w, float h) {
  LiveChartGeometry g;
  g.plot_w = std::max(w - 64, 40.0f);
  g.band = std::min(90.0f, std::max(24.0f, 0.18f * h));
  g.price_bottom = std::max(h - 24 - g.band, 40.0f);
  return g;
}

size_t live_chart_bar_index(const std::vector<ChartCandle>& c, int64_t t) {
  const auto it = std::upper_bound(c.begin(), c.end(), t, [](int64_t v, const ChartCandle& k) { return v < k.t_ms; });
  return it == c.begin() ? 0 : size_t(it - c.begin() - 1);
}

std::optional<chartnav::PlotFrame> live_chart_price_scale(const LiveChartProgram& p, float w, float h,
                                                          const chartnav::ChartNavDrag& drag) {
  const LiveChartGeometry g = live_chart_geometry(w, h);
  const size_t n = p.candles.size();
  const double span = p.view.zspan ? double(*p.view.zspan) : 150.0;
  std::vector<double> extra;
  if (p.last_price) extra.push_back(*p.last_price);
  const std::optional<double> ref = p.last_price ? p.last_price
                                    : n > 0      ? std::optional<double>(p.candles.back().close)
                                                 : std::nullopt;
  if (h >= 420 && ref)
    for (const ChartLevelLine& l : p.levels)
      if (std::abs(l.price / *ref - 1) <= 0.005) extra.push_back(l.price);
  double r0 = double(n);
  if (p.view.zto) r0 = double(live_chart_bar_index(p.candles, *p.view.zto) + (n > 0 && p.candles.front().t_ms <= *p.view.zto ? 1 : 0));
  double m = 1, o = 0;
  const float dx = drag.drag_current.x - drag.drag_start.x, dy = drag.drag_current.y - drag.drag_start.y;
  if (drag.mode == chartnav::DragMode::TimeAxis) {
    m = std::exp(dx / -200.0);
  } else if (drag.mode == chartnav::DragMode::Pan) {
    const double k = p.view.zto ? 0 : 2;
    o = dx / ((g.plot_w - 12) / std::max(k + std::clamp(span, 8.0, 3000.0), 1.0));
  }
  chartnav::PlotFrame s;
  if (n > 0) {
    s.last = float(std::min(double(n), std::max(std::min(double(n), 8.0), r0 - o)));
    s.first = s.last - float(std::clamp(m * span, 8.0, 3000.0));
  } else {
    s.first = 0;
    s.last = 1;
  }
  const double e = !p.view.zto && o <= 0 && s.last >= double(n) - 0.01 ? 2 : 0;
  const double slots = std::max(double(s.last - s.first) + e, 1.0);
  s.bar_px = float((g.plot_w - 12) / slots);
  double lo_v = HUGE_VAL, hi_v = -HUGE_VAL;
  const size_t from = size_t(std::max(std::floor(double(s.first)), 0.0));
  const size_t to = std::min(size_t(std::max(std::ceil(double(s.last)), 0.0)), n);
  for (size_t i = from; i < to; ++i) {
    if (!std::isnan(p.candles[i].low)) lo_v = std::min(lo_v, p.candles[i].low);
    if (!std::isnan(p.candles[i].high)) hi_v = std::max(hi_v, p.candles[i].high);
  }
  for (const double v : extra) {
    if (!std::isfinite(v)) continue;
    lo_v = std::min(lo_v, v - std::abs(v) * 0.0006);
    hi_v = std::max(hi_v, v + std::abs(v) * 0.0006);
  }
  s.top = 4;
  s.height = g.price_bottom - 8;
  s.left = 6;
  if (p.view.pscale) {
    s.lo = p.view.pscale->first;
    s.hi = p.view.pscale->second;
    s.pin_price = true;
  } else {
    if (lo_v > hi_v || !std::isfinite(lo_v) || !std::isfinite(hi_v)) return std::nullopt;
    const double r = std::max({hi_v - lo_v, std::abs(hi_v) * 0.0001, 0.000001});
    s.lo = lo_v - 0.08 * r;
    s.hi = hi_v + 0.1 * r;
  }
  if (drag.mode == chartnav::DragMode::PriceAxis) {
    const double mid = (s.lo + s.hi) / 2;
    const double j = std::clamp(std::exp(dy / 200.0), 0.05, 20.0);
    s.lo = mid - (mid - s.lo) * j;
    s.hi = mid + (s.hi - mid) * j;
    s.pin_price = true;
  } else if (drag.mode == chartnav::DragMode::Pan && s.pin_price) {
    const double shift = dy / s.height * (s.hi - s.lo);
    s.lo += shift;
    s.hi += shift;
  }
  return s;
}

namespace live_canvas_detail {

// Runs the drawing steps in order; `frame_for(layer)` gives each layer's
// frame, or null for a layer kept as it is.
template <class FrameFor>
void draw_live_steps(FrameFor&& frame_for, ui::Size size, const LiveChartProgram& p,
                     const chartnav::ChartNavDrag& drag, std::optional<ui::Point> cursor) {
  namespace d = live_canvas_detail;
  const float W = size.width, H = size.height;
  if (!(W >= 1) || !(H >= 1)) return;
  const ui::Color muted = d::rgba(149, 152, 161);
  const auto on = [&](LiveChartLayer layer, auto&& step) {
    if (ui::Frame* f = frame_for(layer)) step(*f);
  };
  if (p.candles.empty()) {
    on(LiveChartLayer::grid, [&](ui::Frame& f) {
      d::text(f, "…", W / 2, H / 2, muted, 12, ui::Horizontal::Center, ui::Vertical::Center, d::inter());
    });
    return;
  }
  const std::optional<chartnav::PlotFrame> scale = live_chart_price_scale(p, W, H, drag);
  if (!scale || !(scale->hi > scale->lo)) return;
  const chartnav::PlotFrame& s = *scale;
  const LiveChartGeometry g = live_chart_geometry(W, H);
  const d::Mapper map{s};
  const size_t n = p.candles.size();
  const size_t from = size_t(std::max(std::floor(double(s.first)), 0.0));
  const size_t to = std::min(size_t(std::max(std::ceil(double(s.last)), 0.0)), n);
  const auto visible = [&](size_t i) { return i >= from && i < to; };
  const std::optional<float> last_y = p.last_price ? std::optional<float>(map.y(*p.last_price)) : std::nullopt;

  // Price grid: lines, then labels kept clear of the price tag.
  const double step = d::nice_step(std::max((s.hi - s.lo) / 5, 1e-9));
  const auto grid = [&](auto&& each) {
    int guard = 0;
    for (double v = std::ceil(s.lo / step) * step; v <= s.hi && guard < 64; v += step, ++guard) each(v, map.y(v));
  };
  on(LiveChartLayer::grid, [&](ui::Frame& f) {
    grid([&](double, float y) { snapped_line_path(f, 0, y, g.plot_w, y, d::rgba(30, 34, 45, 0.9f)); });
  });
  on(LiveChartLayer::grid_labels, [&](ui::Frame& f) {
    grid([&](double v, float y) {
      if (last_y && std::abs(*last_y - y) <= 14) return;
      d::text(f, d::two_dp(v), g.plot_w + 6, y, muted, 10, ui::Horizontal::Left, ui::Vertical::Center, d::mono());
    });
  });
  const float bw = std::min(14.0f, std::max(1.0f, 0.66f * s.bar_px));
  const auto candles = [&](ui::Frame& f, size_t a, size_t b) {
    for (size_t i = a; i < b; ++i) {
      const ChartCandle& c = p.candles[i];
      const ui::Color col = std::abs(c.close - c.open) < 1e-9 ? d::rgba(120, 123, 134)
                            : c.close >= c.open              ? d::rgba(38, 166, 154)
                                                             : d::rgba(239, 83, 80);
      const float x = map.x(i);
      const float yh = map.y(c.high), yl = map.y(c.low);
      f.fill_rectangle({x - 0.5f, yh}, {1, std::max(yl - yh, 1.0f)}, col);
      const float yo = map.y(c.open), yc = map.y(c.close);
      f.fill_rectangle({x - bw / 2, std::min(yo, yc)}, {bw, std::max(std::abs(yo - yc), 1.0f)}, col);
    }
  };
  on(LiveChartLayer::bars, [&](ui::Frame& f) {
    // Time labels.
    const size_t k = size_t(std::max(1.0, std::ceil(70.0 / s.bar_px)));
    for (size_t i = from; i < to; i += k) {
      const float x = std::clamp(map.x(i), 30.0f, std::max(30.0f, g.plot_w - 30));
      d::text(f, d::time_label(p.candles[i].t_ms, p.bar_ms), x, H - 9, muted, 10, ui::Horizontal::Center,
              ui::Vertical::Center, d::mono());
    }
    // Flow band.
    double J = 1;
    std::vector<std::pair<size_t, const ChartFlowBar*>> shown;
    for (const ChartFlowBar& b : p.flow_bars) {
      if (b.t_ms < p.candles.front().t_ms) continue;
      const size_t i = live_chart_bar_index(p.candles, b.t_ms);
      if (!visible(i)) continue;
      shown.emplace_back(i, &b);
      J = std::max({J, b.up, b.down});
    }
    const float y0 = g.price_bottom + 6 + g.band / 2;
    snapped_line_path(f, 0, y0, g.plot_w, y0, d::rgba(42, 46, 57));
    const float half = g.band / 2 - 1;
    const float fw = 0.7f * s.bar_px;
    for (const auto& [i, b] : shown) {
      const float x = map.x(i) - fw / 2;
      const float up = float(b->up / J) * half, down = float(b->down / J) * half;
      if (up > 0) f.fill_rectangle({x, y0 - up}, {fw, up}, d::rgba(38, 166, 154, 0.7f));
      if (down > 0) f.fill_rectangle({x, y0 + 1}, {fw, down}, d::rgba(239, 83, 80, 0.7f));
    }
    // Candles but the newest.
    candles(f, from, std::min(to, n - 1));
  });
  on(LiveChartLayer::last_candle, [&](ui::Frame& f) {
    if (visible(n - 1)) candles(f, n - 1, n);
  });
  on(LiveChartLayer::marks, [&](ui::Frame& f) {
    if (to > from) {
      const float x = map.x(to - 1);
      f.fill_rectangle({x - s.bar_px / 2, 4}, {s.bar_px, g.price_bottom - 8}, d::rgba(209, 212, 220, 0.022f));
    }
    // Overnight split.
    if (p.overnight && to > from) {
      size_t m = 0;
      for (size_t i = from; i < to && p.candles[i].t_ms < p.overnight->start_ms; ++i) ++m;
      if (m > 0 && m < to - from) {
        const float x = map.x(from + m) - s.bar_px / 2;
        const ui::Color c = d::rgba(178, 181, 190, 0.55f);
        for (float y = 4; y < g.price_bottom - 4; y += 8) f.fill_rectangle({x, y}, {1, 4}, c);
        d::text(f, "overnight · " + p.overnight->label, x + 4, 12, d::rgba(178, 181, 190), 9.5f,
                ui::Horizontal::Left, ui::Vertical::Center, d::inter());
      }
    }
  });
  // Bubbles sit on their bar's close, the newest bar's too.
  on(LiveChartLayer::bubbles, [&](ui::Frame& f) {
    double I = 1;
    for (const ChartBubble& b : p.marks) I = std::max(I, b.size);
    for (const ChartBubble& b : p.marks) {
      if (b.t_ms < p.candles.front().t_ms) continue;
      const size_t i = live_chart_bar_index(p.candles, b.t_ms);
      if (!visible(i)) continue;
      const ui::Color base =
          b.kind == 0 ? d::rgba(38, 166, 154) : b.kind == 1 ? d::rgba(239, 83, 80) : d::rgba(120, 123, 134);
      const float r = 2.5f + 5.5f * float(std::sqrt(std::max(b.size, 0.0) / I));
      ui::Path circle;
      circle.circle({map.x(i), map.y(p.candles[i].close)}, r);
      f.fill(circle, d::with_alpha(base, 0.45f));
      ui::CanvasStroke st;
      st.style = base;
      st.width = 1;
      f.stroke(circle, st);
    }
  });
  on(LiveChartLayer::levels, [&](ui::Frame& f) {
    float above_x = 4, below_x = 4;
    for (const ChartLevelLine& l : p.levels) {
      const std::string price = format_price_adaptive(l.price);
      if (l.price >= s.lo && l.price <= s.hi) {
        const float y = map.y(l.price);
        if (l.dashed) {
          for (float x = 0; x < g.plot_w; x += 10)
            f.fill_rectangle({x, y - 0.5f}, {6, 1}, d::with_alpha(l.color, 0.8f));
        } else {
          f.fill_rectangle({0, y - 0.5f}, {g.plot_w, 1}, d::with_alpha(l.color, 0.7f));
        }
        d::text(f, l.label + " " + price, 4, y - 7, l.color, 9.5f, ui::Horizontal::Left, ui::Vertical::Center,
                d::mono());
        continue;
      }
      const bool above = l.price > s.hi;
      const std::string tag = std::string(above ? "▲ " : "▼ ") + l.label + " " + price;
      const float width = 6.0f * float(utf8_count(tag)) + 10;
      float& cursor_x = above ? above_x : below_x;
      if (cursor_x + width > g.plot_w) continue;
      const float y = above ? 24 : g.price_bottom - 22;
      f.fill_rectangle({cursor_x, y}, {width, 15}, d::rgba(30, 34, 45));
      f.fill_rectangle({cursor_x, above ? y : y + 14}, {width, 1}, l.color);
      d::text(f, tag, cursor_x + 5, y + 7.5f, l.color, 9.5f, ui::Horizontal::Left, ui::Vertical::Center, d::mono());
      cursor_x += width + 6;
    }
  });
  on(LiveChartLayer::price, [&](ui::Frame& f) {
    // Last price.
    if (last_y) {
      const float y = *last_y;
      for (float x = 0; x < g.plot_w; x += 7) f.fill_rectangle({x, y - 0.5f}, {4, 1}, d::rgba(178, 181, 190));
      f.fill_rectangle({g.plot_w, y - 9}, {64, 18}, d::rgba(42, 46, 57));
      d::text(f, d::two_dp(*p.last_price), g.plot_w + 32, y, d::rgba(255, 255, 255), 10.5f, ui::Horizontal::Center,
              ui::Vertical::Center, d::mono_semibold());
    }
    // Crosshair, with the readout of the nearest bar.
    if (cursor && cursor->y < g.price_bottom && cursor->x < g.plot_w && cursor->x >= 0 && cursor->y >= 0) {
      const ui::Color c = d::rgba(178, 181, 190, 0.35f);
      f.fill_rectangle({cursor->x - 0.5f, 0}, {1, g.price_bottom}, c);
      f.fill_rectangle({0, cursor->y - 0.5f}, {g.plot_w, 1}, c);
      const double v = s.lo + (s.hi - s.lo) * (1 - (cursor->y - s.top) / s.height);
      f.fill_rectangle({g.plot_w, cursor->y - 9}, {64, 18}, d::rgba(30, 34, 45));
      d::text(f, d::two_dp(v), g.plot_w + 32, cursor->y, d::rgba(209, 212, 220), 10, ui::Horizontal::Center,
              ui::Vertical::Center, d::mono());
      if (to > from) {
        size_t best = from;
        float best_d = HUGE_VALF;
        for (size_t i = from; i < to; ++i) {
          const float dd = std::abs(map.x(i) - cursor->x);
          if (dd < best_d) {
            best_d = dd;
            best = i;
          }
        }
        const ChartCandle& k2 = p.candles[best];
        fill_chart_label(f,
                         fmt_hhmm_ny(k2.t_ms) + "  O " + d::two_dp(k2.open) + "  H " + d::two_dp(k2.high) + "  L " +
                             d::two_dp(k2.low) + "  C " + d::two_dp(k2.close),
                         8, d::rgba(178, 181, 190), ui::Horizontal::Left, d::mono());
      }
    }
  });
}

// The kept live charts of this thread, by their place on the window.
struct LiveCacheKey {
  int64_t x = 0, y = 0, w = 0, h = 0;
  auto operator<=>(const LiveCacheKey&) const = default;
};
using LiveChartCache = ChartLayerCache<kLiveChartLayerCount, LiveCacheKey>;
LiveChartCache& live_chart_cache() {
  thread_local LiveChartCache cache;
  return cache;
}
int64_t whole_px(float v) {
  if (!(v > -9e18f && v < 9e18f)) return 0;
  return static_cast<int64_t>(std::floor(v));
}

}  // namespace live_canvas_detail

void live_chart_canvas_draw(ui::Frame& f, const LiveChartProgram& p, const chartnav::ChartNavDrag& drag,
                            std::optional<ui::Point> cursor) {
  live_canvas_detail::draw_live_steps([&](LiveChartLayer) { return &f; }, f.size(), p, drag, cursor);
}

void live_chart_canvas_layers(const ui::Renderer& renderer, LiveChartLayers& layers, ui::Size size,
                              const LiveChartProgram& p, const chartnav::ChartNavDrag& drag,
                              std::optional<ui::Point> cursor, bool price_only) {
  std::array<bool, kLiveChartLayerCount> price{};
  for (size_t k = 0; k < kLiveChartLayerCount; ++k) price[k] = live_chart_price_layer(static_cast<LiveChartLayer>(k));
  LayerFrames<kLiveChartLayerCount> frames(renderer, size, price_only, price);
  live_canvas_detail::draw_live_steps([&](LiveChartLayer layer) { return frames[static_cast<size_t>(layer)]; }, size,
                                      p, drag, cursor);
  std::move(frames).into(layers);
}

ChartPrints live_chart_prints(const LiveChartProgram& p, const chartnav::ChartNavDrag& drag,
                              std::optional<ui::Point> cursor) {
  static_assert(sizeof(ChartCandle) == 40 && sizeof(ChartFlowBar) == 24, "no padding bytes in hashed records");
  ChartPrintFeed f;
  f.opt(p.view.zto), f.flag(p.view.pscale.has_value());
  if (p.view.pscale) f.num(p.view.pscale->first), f.num(p.view.pscale->second);
  f.opt(p.view.zspan), f.flag(p.view.pfit);
  const size_t n = p.candles.size();
  f.num(static_cast<uint64_t>(n));
  f.bytes(p.candles.data(), n == 0 ? 0 : n - 1);
  if (n > 0) f.num(p.candles.back().t_ms);
  f.num(static_cast<uint64_t>(p.levels.size()));
  for (const ChartLevelLine& l : p.levels) f.text(l.label), f.num(l.price), f.colour(l.color), f.flag(l.dashed);
  f.num(static_cast<uint64_t>(p.flow_bars.size()));
  f.bytes(p.flow_bars.data(), p.flow_bars.size());
  f.num(static_cast<uint64_t>(p.marks.size()));
  for (const ChartBubble& b : p.marks) f.num(b.t_ms), f.num(b.size), f.num(static_cast<uint64_t>(b.kind));
  f.num(p.bar_ms), f.flag(p.overnight.has_value());
  if (p.overnight) f.num(p.overnight->start_ms), f.text(p.overnight->label);
  f.num(static_cast<uint64_t>(p.zolder));
  f.drag(drag);
  f.flag(cursor.has_value());
  if (cursor) f.num(static_cast<int64_t>(std::floor(cursor->x))), f.num(static_cast<int64_t>(std::floor(cursor->y)));
  ChartPrintFeed price;
  price.opt(p.last_price);
  if (n > 0) {
    const ChartCandle& last = p.candles.back();
    price.num(last.open), price.num(last.high), price.num(last.low), price.num(last.close);
  }
  return {f.finish(), price.finish()};
}

std::vector<ui::Geometry> live_chart_canvas_cached(const ui::Renderer& renderer, const LiveChartProgram& p,
                                                   const chartnav::ChartNavDrag& drag, const ui::Rectangle& b,
                                                   std::optional<ui::Point> cursor) {
  namespace d = live_canvas_detail;
  if (!(b.width >= 1) || !(b.height >= 1)) return {};
  const ui::Size size = b.size();
  const d::LiveCacheKey key{d::whole_px(b.x), d::whole_px(b.y), d::whole_px(b.width), d::whole_px(b.height)};
  const auto scale_print = [&] {
    ChartPrintFeed f;
    if (const std::optional<chartnav::PlotFrame> s = live_chart_price_scale(p, size.width, size.height, drag))
      f.plot(*s);
    return f.finish();
  };
  return d::live_chart_cache().draw(
      key, size, live_chart_prints(p, drag, cursor), scale_print,
      [&](LiveChartLayers& layers, bool price_only) {
        live_chart_canvas_layers(renderer, layers, size, p, drag, cursor, price_only);
      },
      [] { return true; });
}

uint64_t live_chart_fresh_draws() { return live_canvas_detail::live_chart_cache().fresh_draws(); }
uint64_t live_chart_price_draws() { return live_canvas_detail::live_chart_cache().price_draws(); }

std::vector<ui::Geometry> LiveChartCanvas::draw(const chartnav::ChartNavDrag& drag, ui::Renderer& r, const ui::Theme&,
                                                const ui::Rectangle& b, const ui::Cursor& cursor) const {
  if (!program) return {};
  std::optional<ui::Point> at;
  if (cursor.is_over(b)) at = ui::Point{cursor.position.x - b.x, cursor.position.y - b.y};
  return live_chart_canvas_cached(r, *program, drag, b, at);
}

std::pair<ui::EventStatus, std::optional<PaneMsg>> LiveChartCanvas::update(chartnav::ChartNavDrag& drag,
                                                                           const ui::Event& e, const ui::Rectangle& b,
                                                                           const ui::Cursor& cursor) const {
  if (!program) return {ui::EventStatus::Ignored, std::nullopt};
  const std::optional<chartnav::PlotFrame> s = live_chart_price_scale(*program, b.width, b.height, drag);
  if (!s) return {ui::EventStatus::Ignored, std::nullopt};
  const LiveChartGeometry g = live_chart_geometry(b.width, b.height);
  std::vector<int64_t> xs;
  xs.reserve(program->candles.size());
  for (const ChartCandle& c : program->candles) xs.push_back(c.t_ms);
  chartnav::NavInput in{b, cursor, *s, g.plot_w, b.height - 18, xs, program->view, program->zolder};
  const chartnav::NavOutcome out = chartnav::chartnav_on_event(e, drag, in);
  switch (out.kind) {
    case chartnav::NavOutcome::Kind::Params:
      return {ui::EventStatus::Captured, PaneMsg{PaneMsg::SetParams{out.params}}};
    case chartnav::NavOutcome::Kind::Captured:
    case chartnav::NavOutcome::Kind::Click:
      return {ui::EventStatus::Captured, std::nullopt};
    case chartnav::NavOutcome::Kind::Ignored:
      break;
  }
  return {ui::EventStatus::Ignored, std::nullopt};
}

ui::Interaction LiveChartCanvas::mouse_interaction(const chartnav::ChartNavDrag& drag, const ui::Rectangle& b,
                                                   const ui::Cursor& cursor) const {
  if (drag.mode) {
    switch (*drag.mode) {
      case chartnav::DragMode::Pan:
        return ui::Interaction::Grabbing;
      case chartnav::DragMode::PriceAxis:
        return ui::Interaction::ResizingVertically;
      case chartnav::DragMode::TimeAxis:
        return ui::Interaction::ResizingHorizontally;
      case chartnav::DragMode::Box:
        return ui::Interaction::Crosshair;
    }
  }
  if (!cursor.is_over(b)) return ui::Interaction::None;
  const LiveChartGeometry g = live_chart_geometry(b.width, b.height);
  const float x = cursor.position.x - b.x, y = cursor.position.y - b.y;
  if (x > g.plot_w) return ui::Interaction::ResizingVertically;
  if (y > b.height - 18) return ui::Interaction::ResizingHorizontally;
  return ui::Interaction::Crosshair;
}

ToolElement live_chart_canvas(LiveChartProgram program) {
  LiveChartCanvas c;
  c.program = std::make_shared<const LiveChartProgram>(std::move(program));
  return ui::Canvas<PaneMsg, LiveChartCanvas>(std::move(c)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace kova::charts
