#include "native/src/tools/realtime_gex/chart/chart_draw.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/text/utf8.h"
#include "core/time/gex_dates.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_draw.h"
#include "native/src/charts/chart_layers.h"
#include "native/src/tools/realtime_gex/chart/chart_parts.h"
#include "native/src/tools/realtime_gex/lanes/lane_text.h"

namespace kova::tools::realtime_gex {

namespace chart_parts {

void rect(ui::Frame& f, float x, float y, float w, float h, ui::Color c) {
  if (w > 0 && h > 0) f.fill_rectangle({x, y}, {w, h}, c);
}

void text(ui::Frame& f, std::string s, float x, float y, ui::Color c, float size, ui::Horizontal h,
          ui::Vertical v) {
  charts::fill_chart_text(f, charts::chart_text(std::move(s), {x, y}, c, size, h, v, ui::Font::with_name("Inter")));
}

void RectRun::add(float x, float y, float w, float h) {
  if (!(w > 0 && h > 0)) return;
  path_.rectangle({x, y, w, h});
  any_ = true;
}

void RectRun::fill(ui::Frame& f, ui::Color c) {
  if (any_) f.fill(std::move(path_), c);
  path_ = {};
  any_ = false;
}

void dashes(ui::Frame& f, float x0, float end, float y, float len, float step, float height, ui::Color c) {
  RectRun run;
  for (float x = x0; x < end; x += step) run.add(x, y, std::min(len, end - x), height);
  run.fill(f, c);
}

float chars(std::string_view s) { return static_cast<float>(utf8_count(s)); }

std::string fixed(double v, int decimals) { return lane_fixed_text(v, decimals, LanePlus::omit); }

NyTime ny_time(int64_t utc_s) {
  const int64_t local = utc_s + gex_ny_utc_offset(utc_s);
  const int64_t day = time_math::floor_div(local, int64_t{86'400});
  const int64_t secs = local - day * 86'400;
  const CivilDate d = civil_from_days(day);
  return {d.month, d.day, static_cast<int>(secs / 3600), static_cast<int>(secs % 3600 / 60)};
}

std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

void draw_price_axis(Scene& s) {
  const double lo = s.L.scale.lo, hi = s.L.scale.hi;
  const double raw = std::max((hi - lo) / 7, 1e-9);
  const double m = std::pow(10.0, std::floor(std::log10(raw)));
  double step = raw;
  if (m >= raw) {
    step = m;
  } else {
    for (const double k : {2.0, 2.5, 5.0, 10.0})
      if (k * m >= raw) {
        step = k * m;
        break;
      }
  }
  if (!std::isfinite(step) || !(step > 0)) return;
  int guard = 0;
  for (double v = std::ceil(lo / step) * step; v <= hi && guard < 1000; v += step, ++guard) {
    const float y = s.L.y(v);
    rect(s.f, 4, std::round(y), s.L.plot_w, 1, kGrid.with_alpha(0.5f));
    text(s.f, fixed(v, step >= 1 ? 0 : 2), s.L.plot_w + 10, y, kMuted, 11, ui::Horizontal::Left,
         ui::Vertical::Center);
  }
}

void draw_time_axis(Scene& s) {
  // The New York offset changes only with the UTC date: the last date's is kept.
  int64_t memo_day = INT64_MIN, memo_offset = 0;
  const auto offset_of = [&](int64_t t) {
    const int64_t utc_day = time_math::floor_div(t, int64_t{86'400});
    if (utc_day != memo_day) memo_day = utc_day, memo_offset = gex_ny_utc_offset(t);
    return memo_offset;
  };
  const auto day_of = [&](size_t i) {
    const int64_t t = s.p.candles[i].time;
    return time_math::floor_div(t + offset_of(t), int64_t{86'400});
  };
  float x_last = -100;
  for (size_t i = s.L.first_visible; i < s.L.end_visible; ++i) {
    const bool new_day = i > 0 && day_of(i) != day_of(i - 1);
    const float x = s.L.x(static_cast<double>(i));
    if (new_day) rect(s.f, std::round(x - s.L.scale.bar_px / 2), 18, 1, s.H - 16 - 18, kGrid);
    const int64_t t = s.p.candles[i].time;
    const int64_t local = t + offset_of(t);
    const bool hour = time_math::floor_div(local, int64_t{3600}) * 3600 == local;
    if (!new_day && !hour) continue;
    if (!(x >= s.L.scale.left && x - x_last > 58)) continue;
    const NyTime n = ny_time(t);
    if (new_day)
      text(s.f, two(n.month) + "-" + two(n.day), x, s.H - 13, kCaption, 11, ui::Horizontal::Center,
           ui::Vertical::Top);
    else
      text(s.f, two(n.hour) + ":" + two(n.minute), x, s.H - 13, kMuted, 11, ui::Horizontal::Center,
           ui::Vertical::Top);
    x_last = x;
  }
}

void draw_nav_hints(Scene& s) {
  std::string hint;
  if (s.p.view.nav.zto) hint = "◀ history · End / double-click the time axis: live";
  if (s.L.scale.pin_price) {
    if (!hint.empty()) hint += "   ";
    hint += "manual price scale · double-click the axis: auto";
  }
  if (!hint.empty())
    text(s.f, std::move(hint), s.L.scale.left + (s.L.plot_w - s.L.lanes_w) / 2, 22, kAmber, 11,
         ui::Horizontal::Center, ui::Vertical::Top);
}

}  // namespace chart_parts

namespace chart_draw_detail {

struct PerfStats {
  std::mutex lock;
  uint32_t count = 0;
  double total = 0, worst = 0;
  std::optional<int64_t> window_start;
};
PerfStats& perf_stats() {
  static PerfStats stats;
  return stats;
}
std::optional<bool>& perf_override() {
  static std::optional<bool> on;
  return on;
}
bool perf_on() {
  static const bool from_env = std::getenv("KOVA_TERMINAL_PERF") != nullptr;
  const auto& o = perf_override();
  return o ? *o : from_env;
}
int64_t steady_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace chart_draw_detail

void set_gex_perf_switch(std::optional<bool> on) { chart_draw_detail::perf_override() = on; }

std::optional<std::string> gex_perf_record(double ms, size_t candles, size_t lanes, int64_t now_ms) {
  namespace d = chart_draw_detail;
  if (!d::perf_on()) return std::nullopt;
  d::PerfStats& st = d::perf_stats();
  std::lock_guard guard(st.lock);
  if (!st.window_start) st.window_start = now_ms;
  ++st.count;
  st.total += ms;
  st.worst = std::max(st.worst, ms);
  if (now_ms - *st.window_start < 5000) return std::nullopt;
  char buf[200];
  std::snprintf(buf, sizeof buf, "perf: gexws draw %u frames, %s ms each, worst %s ms (%zu candles, %zu lanes)",
                st.count, chart_parts::fixed(st.total / st.count, 2).c_str(), chart_parts::fixed(st.worst, 2).c_str(),
                candles, lanes);
  std::fprintf(stderr, "%s\n", buf);
  st.window_start = now_ms;
  st.count = 0;
  st.total = st.worst = 0;
  return std::string(buf);
}

namespace chart_draw_detail {

// Runs the drawing steps in order; `frame_for` gives each layer's frame, or
// null for a layer left undrawn.
template <class FrameFor>
void draw_gex_steps(FrameFor&& frame_for, const GexChartProgram& p, const GexChartState& state, ui::Size size,
                    std::optional<ui::Point> cursor, int64_t now_ms, ui::AnimationDeadline* animation) {
  namespace c = chart_parts;
  const std::optional<GexChartLayout> layout = gex_chart_layout(p, size.width, size.height, state);
  if (!layout) return;
  const GexChartLayout& L = *layout;
  ui::Frame* below = frame_for(GexLayer::below);
  // The scene's frame is the first layer's, or any frame while that layer is kept.
  ui::Frame* any = below;
  for (size_t k = 0; !any && k < kGexLayerCount; ++k) any = frame_for(static_cast<GexLayer>(k));
  if (!any) return;
  c::Scene s{*any, p, state, L, size.width, size.height, cursor, L.scale.left + L.plot_w - L.lanes_w, L.bottom(), {},
             {}, {}};
  if (cursor && !(cursor->x >= 0 && cursor->y >= 0 && cursor->x < s.W && cursor->y < s.H)) s.cursor.reset();
  for (const GexLevel& l : p.levels)
    if (const float y = L.y(l.price); std::isfinite(y)) s.level_bands.emplace_back(y - 9, y + 9);
  for (size_t i = 0; i < L.columns.size() && i < p.lane_cards.size(); ++i) {
    const GexLaneColumn& col = L.columns[i];
    if (col.visible && s.cursor && s.cursor->y >= 42 && s.cursor->y <= 60 && s.cursor->x >= col.x0 + 4 &&
        s.cursor->x <= col.x1 + 4)
      s.hovered_lane = i;
  }
  const bool candles = !p.candles.empty();
  if (candles && s.cursor && L.scale.bar_px > 0) {
    const double idx = std::round((s.cursor->x - L.scale.left) / L.scale.bar_px + L.scale.first - 0.5);
    if (idx >= 0 && idx < static_cast<double>(p.candles.size()) && idx >= static_cast<double>(L.first_visible) &&
        idx < static_cast<double>(L.end_visible))
      s.hovered_bar = static_cast<size_t>(idx);
  }
  const size_t last = candles ? p.candles.size() - 1 : 0;
  // A step on a layer's frame; the scene's running state (label bands) carries on.
  const auto on = [&](GexLayer layer, auto&& step) {
    if (ui::Frame* f = frame_for(layer)) {
      c::Scene t = c::scene_on(*f, s);
      step(t);
      s.level_bands = std::move(t.level_bands);
    }
  };
  on(GexLayer::below, [&](c::Scene& t) {
    c::draw_regime_backdrop(t);
    c::draw_price_axis(t);
    c::draw_time_axis(t);
    for (size_t i = 0; i < L.columns.size() && i < p.lane_cards.size(); ++i) {
      const GexLaneColumn& col = L.columns[i];
      if (!col.visible) continue;
      LaneDrawInput in;
      in.x0 = col.x0 + 4;
      in.x1 = col.x1 + 4;
      in.axis = L.axis();
      in.bottom = t.bottom;
      in.values = p.lane_settings.values;
      in.style = p.lane_settings.style;
      in.exclusion = t.level_bands;
      in.symbol = p.symbol;
      in.now_ms = now_ms;
      in.animation = animation;
      draw_gex_lanes(t.f, p.lane_cards[i], in);
    }
    c::draw_levels_and_chips(t);
    if (candles) c::draw_candles(t, 0, last);
  });
  if (candles) on(GexLayer::last_candle, [&](c::Scene& t) { c::draw_candles(t, last, last + 1); });
  on(GexLayer::marks, [&](c::Scene& t) {
    c::draw_trade_lines(t);
    if (candles) c::draw_event_marks(t);
    c::draw_ref_line(t);
  });
  if (candles) on(GexLayer::last_close, [&](c::Scene& t) { c::draw_last_close(t); });
  on(GexLayer::panes, [&](c::Scene& t) {
    c::draw_regime_strip(t);
    if (candles) c::draw_iv_pane(t);
  });
  if (candles) on(GexLayer::readout, [&](c::Scene& t) { c::draw_readout(t); });
  on(GexLayer::overlays, [&](c::Scene& t) {
    if (candles) {
      c::draw_crosshair(t);
      c::draw_box_zoom(t);
      c::draw_notice(t);
      c::draw_nav_hints(t);
      c::draw_lane_tooltip(t);
    } else {
      c::text(t.f, "—  no price bars  —", L.plot_w / 2 + 4, L.price_h / 2 + 18, c::kMuted, 11,
              ui::Horizontal::Center, ui::Vertical::Center);
    }
  });
}

}  // namespace chart_draw_detail

void draw_gex_chart(ui::Frame& f, const GexChartProgram& p, const GexChartState& state, ui::Size size,
                    std::optional<ui::Point> cursor, int64_t now_ms, ui::AnimationDeadline* animation) {
  const int64_t started = chart_draw_detail::steady_now_ms();
  const auto started_precise = std::chrono::steady_clock::now();
  chart_draw_detail::draw_gex_steps([&](GexLayer) { return &f; }, p, state, size, cursor, now_ms, animation);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_precise).count();
  (void)gex_perf_record(ms, p.candles.size(), p.lane_cards.size(), started);
}

void draw_gex_chart_layers(const ui::Renderer& renderer, GexLayerGeometry& layers, const GexChartProgram& p,
                           const GexChartState& state, ui::Size size, std::optional<ui::Point> cursor, int64_t now_ms,
                           bool price_only, ui::AnimationDeadline* animation) {
  const int64_t started = chart_draw_detail::steady_now_ms();
  const auto started_precise = std::chrono::steady_clock::now();
  std::array<bool, kGexLayerCount> price{};
  for (size_t k = 0; k < kGexLayerCount; ++k) price[k] = gex_price_layer(static_cast<GexLayer>(k));
  charts::LayerFrames<kGexLayerCount> frames(renderer, size, price_only, price);
  chart_draw_detail::draw_gex_steps([&](GexLayer layer) { return frames[static_cast<size_t>(layer)]; }, p, state,
                                    size, cursor, now_ms, animation);
  std::move(frames).into(layers);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_precise).count();
  (void)gex_perf_record(ms, p.candles.size(), p.lane_cards.size(), started);
}

}  // namespace kova::tools::realtime_gex
