#include "native/src/tools/realtime_gex/chart/chart_canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

#include "core/base/hash.h"
#include "core/json/pane_links.h"
#include "core/text/setting_text.h"
#include "core/text/utf8.h"
#include "native/src/charts/chart_draw.h"
#include "native/src/charts/chart_layers.h"
#include "native/src/charts/chart_labels.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/realtime_gex/chart/chart_draw.h"
#include "native/src/tools/realtime_gex/lanes/lane_text.h"

namespace kova::tools::realtime_gex {

namespace chart_canvas_detail {

using Feed = charts::ChartPrintFeed;
static_assert(sizeof(GexCandle) == 40 && sizeof(StrikeLaneRow) == 24, "no padding bytes in hashed records");

struct CacheKey {
  std::string symbol;
  int64_t x = 0, y = 0, w = 0, h = 0;
  auto operator<=>(const CacheKey&) const = default;
};
using ThreadCache = charts::ChartLayerCache<kGexLayerCount, CacheKey>;
ThreadCache& thread_cache() {
  thread_local ThreadCache cache;
  return cache;
}

int64_t whole(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18f) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

struct ChartPoints {
  std::optional<GexChartLayout> layout;
  float x = 0, y = 0;
  bool inside = false;
};
ChartPoints chart_points(const GexChartProgram& p, const GexChartState& state, const ui::Rectangle& b,
                         const ui::Cursor& cursor) {
  ChartPoints out;
  out.layout = gex_chart_layout(p, b.width, b.height, state);
  out.inside = cursor.is_over(b);
  out.x = cursor.position.x - b.x;
  out.y = cursor.position.y - b.y;
  return out;
}

float divider_x(const GexChartProgram& p, const GexChartLayout& L) {
  return p.lane_settings.bars_right ? L.plot_w + 4 - L.lanes_w : L.lanes_w + 4;
}

// The clock of canvases drawn without a deadline: steady, from first use.
int64_t steady_ms() {
  using namespace std::chrono;
  static const auto origin = steady_clock::now();
  return duration_cast<milliseconds>(steady_clock::now() - origin).count();
}

int64_t animation_now_ms(const ui::AnimationDeadline* animation) {
  return animation ? animation->now_ms() : steady_ms();
}

bool over_divider(const GexChartProgram& p, const ChartPoints& c) {
  const GexChartLayout& L = *c.layout;
  return c.inside && !p.lane_cards.empty() && L.lanes_w > 1 && c.y > 18 && c.y < 18 + L.price_h &&
         std::fabs(c.x - divider_x(p, L)) <= 4;
}

}  // namespace chart_canvas_detail

GexChartPrints gex_chart_prints(const GexChartProgram& p, const GexChartState& state,
                                std::optional<ui::Point> cursor) {
  chart_canvas_detail::Feed f;
  f.opt(p.prev_close), f.opt(p.iv_spike), f.opt(p.iv_rv_ratio);
  f.opt(p.view.nav.zto), f.flag(p.view.nav.pscale.has_value());
  if (p.view.nav.pscale) f.num(p.view.nav.pscale->first), f.num(p.view.nav.pscale->second);
  f.opt(p.view.nav.zspan), f.flag(p.view.nav.pfit), f.text(p.view.timeframe), f.num(p.view.bar_secs),
      f.num(static_cast<uint64_t>(p.view.zolder));
  // Candles and lane rows go in as their bytes (the fields' bit patterns); the
  // last candle's prices go to the price print only.
  f.num(static_cast<uint64_t>(p.candles.size()));
  f.bytes(p.candles.data(), p.candles.empty() ? 0 : p.candles.size() - 1);
  if (!p.candles.empty()) f.num(p.candles.back().time);
  f.num(static_cast<uint64_t>(p.levels.size()));
  for (const GexLevel& l : p.levels) f.text(l.name), f.num(l.price);
  f.num(static_cast<uint64_t>(p.edge_chips.size()));
  for (const GexEdgeChip& c : p.edge_chips) f.text(c.name), f.num(c.price), f.colour(c.colour);
  f.num(static_cast<uint64_t>(p.lane_cards.size()));
  for (const StrikeLane& l : p.lane_cards) {
    f.opt(l.floor), f.text(l.title), f.text(l.subtitle), f.opt_text(l.note);
    f.flag(l.colours.has_value());
    if (l.colours) f.colour(l.colours->first), f.colour(l.colours->second);
    f.flag(l.gross), f.flag(l.money), f.num(static_cast<uint64_t>(l.iv_mode)), f.num(static_cast<uint64_t>(l.kind));
    f.num(static_cast<uint64_t>(l.rows.size()));
    f.bytes(l.rows.data(), l.rows.size());
  }
  const LaneSettings& s = p.lane_settings;
  f.num(static_cast<uint64_t>(s.style)), f.flag(s.values), f.num(s.size), f.flag(s.bars_right),
      f.num(static_cast<uint64_t>(s.labels));
  f.num(static_cast<uint64_t>(p.event_marks.size()));
  for (const GexEventMark& m : p.event_marks) {
    f.opt_text(m.title), f.num(m.time), f.colour(m.colour), f.num(m.item), f.num(m.width),
        f.num(static_cast<uint64_t>(m.style));
  }
  f.num(static_cast<uint64_t>(p.event_items.size()));
  for (const GexEventItem& e : p.event_items) {
    f.text(e.title), f.num(e.time), f.colour(e.colour), f.num(static_cast<uint64_t>(e.lines.size()));
    for (const std::string& line : e.lines) f.text(line);
  }
  f.num(static_cast<uint64_t>(p.trade_lines.size()));
  for (const TradeLine& t : p.trade_lines)
    f.opt(t.start), f.text(t.label), f.num(t.price), f.colour(t.colour), f.flag(t.up), f.flag(t.dashed);
  f.text(p.iv_scale), f.num(static_cast<uint64_t>(p.iv_history.size()));
  for (const GexIvSample& v : p.iv_history) f.num(v.time), f.opt(v.iv), f.opt(v.rv);
  f.text(p.regime_text), f.text(p.symbol), f.text(p.expiry_text), f.opt_text(p.label_prefix);
  f.flag(p.notice.has_value());
  if (p.notice) f.text(p.notice->text), f.colour(p.notice->colour);
  f.flag(p.dual_price.has_value());
  if (p.dual_price) f.text(p.dual_price->name), f.num(p.dual_price->divisor);
  f.flag(p.ref_price.has_value());
  if (p.ref_price) f.text(p.ref_price->label), f.num(p.ref_price->price);
  f.colour(p.regime_color), f.flag(p.rows_clickable);
  const auto& nav = state.nav;
  f.flag(nav.mode.has_value()), f.num(static_cast<uint64_t>(nav.mode ? static_cast<uint8_t>(*nav.mode) : 255));
  f.num(nav.drag_start.x), f.num(nav.drag_start.y), f.num(nav.drag_current.x), f.num(nav.drag_current.y);
  f.flag(state.lanes.active), f.num(state.lanes.press_x), f.num(state.lanes.current_x);
  f.flag(cursor.has_value());
  if (cursor) f.num(static_cast<int64_t>(std::floor(cursor->x))), f.num(static_cast<int64_t>(std::floor(cursor->y)));
  GexChartPrints out{f.h.finish(), 0};
  if (!p.candles.empty()) {
    chart_canvas_detail::Feed price;
    const GexCandle& last = p.candles.back();
    price.num(last.open), price.num(last.high), price.num(last.low), price.num(last.close);
    out.price = price.h.finish();
  }
  return out;
}

uint64_t gex_chart_fingerprint(const GexChartProgram& p, const GexChartState& state, std::optional<ui::Point> cursor) {
  const GexChartPrints prints = gex_chart_prints(p, state, cursor);
  SipHasher13 h;
  h.write_u64(prints.fixed);
  h.write_u64(prints.price);
  return h.finish();
}

std::vector<ui::Geometry> draw_gex_workspace_canvas(ui::Renderer& renderer, const GexChartProgram& p,
                                                    const GexChartState& state, const ui::Rectangle& b,
                                                    const ui::Cursor& cursor, ui::AnimationDeadline* animation) {
  namespace d = chart_canvas_detail;
  if (b.width < 1 || b.height < 1) return {};
  std::optional<ui::Point> at;
  if (cursor.is_over(b)) at = ui::Point{cursor.position.x - b.x, cursor.position.y - b.y};
  const GexChartPrints prints = gex_chart_prints(p, state, at);
  const ui::Size size = b.size();
  const int64_t now = d::animation_now_ms(animation);
  const d::CacheKey key{p.symbol, d::whole(b.x), d::whole(b.y), d::whole(b.width), d::whole(b.height)};
  // The bars keep their places while the price scale and the visible bars hold.
  const auto scale_print = [&] {
    charts::ChartPrintFeed f;
    if (const std::optional<GexChartLayout> layout = gex_chart_layout(p, size.width, size.height, state)) {
      f.plot(layout->scale);
      f.num(static_cast<uint64_t>(layout->first_visible)), f.num(static_cast<uint64_t>(layout->end_visible));
    }
    return f.finish();
  };
  const auto draw = [&](GexLayerGeometry& layers, bool price_only) {
    draw_gex_chart_layers(renderer, layers, p, state, size, at, now, price_only, animation);
  };
  // While the lanes ease, the next frame draws afresh.
  const auto settled = [animation] { return !animation || !animation->animating(); };
  return d::thread_cache().draw(key, size, prints, scale_print, draw, settled);
}

size_t gex_chart_cache_entries() { return chart_canvas_detail::thread_cache().entries(); }
uint64_t gex_chart_fresh_draws() { return chart_canvas_detail::thread_cache().fresh_draws(); }
uint64_t gex_chart_price_draws() { return chart_canvas_detail::thread_cache().price_draws(); }

std::pair<ui::EventStatus, std::optional<PaneMsg>> gex_chart_on_event(const GexChartProgram& p, GexChartState& state,
                                                                     const ui::Event& e, const ui::Rectangle& b,
                                                                     const ui::Cursor& cursor) {
  namespace d = chart_canvas_detail;
  const bool mouse_or_key = ui::is_canvas_event(e);
  if (!mouse_or_key) return {ui::EventStatus::Ignored, std::nullopt};
  const d::ChartPoints c = d::chart_points(p, state, b, cursor);
  if (!c.layout) return {ui::EventStatus::Ignored, std::nullopt};
  const GexChartLayout& L = *c.layout;
  if (ui::is_left_press(e) && d::over_divider(p, c)) {
    state.lanes = {true, c.x, c.x};
    return {ui::EventStatus::Captured, std::nullopt};
  }
  if (state.lanes.active) {
    if (std::holds_alternative<ui::event::CursorMoved>(e)) {
      if (cursor.available) state.lanes.current_x = c.x;
      return {ui::EventStatus::Captured, std::nullopt};
    }
    if (const auto* up = std::get_if<ui::event::ButtonReleased>(&e); up && up->button == ui::MouseButton::Left) {
      const LaneResizeDrag drag = state.lanes;
      state.lanes = {};
      const float W = gex_lanes_layout(p, L.plot_w, p.lane_settings.size).lanes_w;
      float size = p.lane_settings.size;
      if (W > 1) {
        const float dx = p.lane_settings.bars_right ? drag.press_x - drag.current_x : drag.current_x - drag.press_x;
        size = std::clamp(size * (W + dx) / W, 0.4f, 2.5f);
      }
      return {ui::EventStatus::Captured, PaneMsg{PaneMsg::SetParam{"psize", lane_fixed_text(size, 2, LanePlus::omit)}}};
    }
  }
  std::vector<int64_t> xs;
  xs.reserve(p.candles.size());
  for (const GexCandle& candle : p.candles) xs.push_back(candle.time);
  const chartnav::NavInput in{b, cursor, L.scale, L.plot_w + 4, b.height - 16, xs, p.view.nav, p.view.zolder};
  const chartnav::NavOutcome out = chartnav::chartnav_on_event(e, state.nav, in);
  switch (out.kind) {
    case chartnav::NavOutcome::Kind::Params:
      return {ui::EventStatus::Captured, PaneMsg{PaneMsg::SetParams{out.params}}};
    case chartnav::NavOutcome::Kind::Click: {
      const float x = out.click.x - b.x, y = out.click.y - b.y;
      if (const std::optional<double> strike = gex_chart_hit_strike(p, x, y, b.width, b.height))
        return {ui::EventStatus::Captured, PaneMsg{PaneMsg::Open{contract_link_ref(p.symbol, *strike, p.expiry_text, "")}}};
      return {ui::EventStatus::Captured, std::nullopt};
    }
    case chartnav::NavOutcome::Kind::Captured: return {ui::EventStatus::Captured, std::nullopt};
    case chartnav::NavOutcome::Kind::Ignored: break;
  }
  return {ui::EventStatus::Ignored, std::nullopt};
}

ui::Interaction gex_chart_interaction(const GexChartProgram& p, const GexChartState& state, const ui::Rectangle& b,
                                      const ui::Cursor& cursor) {
  namespace d = chart_canvas_detail;
  const d::ChartPoints c = d::chart_points(p, state, b, cursor);
  const bool dragging = state.nav.mode.has_value() || state.lanes.active;
  if (!dragging && c.inside && gex_chart_hit_strike(p, c.x, c.y, b.width, b.height)) return ui::Interaction::Pointer;
  if (!c.layout) return ui::Interaction::None;
  if (state.lanes.active || d::over_divider(p, c)) return ui::Interaction::ResizingHorizontally;
  if (state.nav.mode) switch (*state.nav.mode) {
      case chartnav::DragMode::Pan: return ui::Interaction::Grabbing;
      case chartnav::DragMode::PriceAxis: return ui::Interaction::ResizingVertically;
      case chartnav::DragMode::TimeAxis: return ui::Interaction::ResizingHorizontally;
      case chartnav::DragMode::Box: return ui::Interaction::Crosshair;
    }
  if (!c.inside) return ui::Interaction::None;
  if (c.x > c.layout->plot_w + 4) return ui::Interaction::ResizingVertically;
  if (c.y > b.height - 16) return ui::Interaction::ResizingHorizontally;
  return ui::Interaction::Crosshair;
}

std::vector<ui::Geometry> GexChartCanvas::draw(const GexChartState& state, ui::Renderer& r, const ui::Theme&,
                                               const ui::Rectangle& b, const ui::Cursor& cursor) const {
  if (!program) return {};
  return draw_gex_workspace_canvas(r, *program, state, b, cursor, animation);
}
std::pair<ui::EventStatus, std::optional<PaneMsg>> GexChartCanvas::update(GexChartState& state, const ui::Event& e,
                                                                          const ui::Rectangle& b,
                                                                          const ui::Cursor& cursor) const {
  if (!program) return {ui::EventStatus::Ignored, std::nullopt};
  return gex_chart_on_event(*program, state, e, b, cursor);
}
ui::Interaction GexChartCanvas::mouse_interaction(const GexChartState& state, const ui::Rectangle& b,
                                                  const ui::Cursor& cursor) const {
  return program ? gex_chart_interaction(*program, state, b, cursor) : ui::Interaction::None;
}
ToolElement gex_chart_canvas(GexChartProgram program, ui::AnimationDeadline* animation) {
  GexChartCanvas c;
  c.program = std::make_shared<const GexChartProgram>(std::move(program));
  c.animation = animation;
  return ui::Canvas<PaneMsg, GexChartCanvas>(std::move(c)).width(ui::Length::fill()).height(ui::Length::fill());
}

SideDividerCanvas side_divider_for(const PaneParams& params) {
  SideDividerCanvas d;
  const std::optional<double> v =
      setting_number(pane_view::param_text(params, "sidew"), -HUGE_VAL, HUGE_VAL, LeadingPlus::Allowed);
  d.value = v && std::isfinite(*v) ? std::clamp(static_cast<float>(*v), 200.0f, 520.0f) : 270.0f;
  return d;
}

void draw_side_divider(ui::Frame& f, bool lit) {
  const float w = f.size().width, h = f.size().height;
  const ui::Color c = lit ? ui::Color::rgb8(66, 165, 245) : ui::Color::rgb8(42, 46, 57);
  f.fill_rectangle({w / 2 - 1, 0}, {2, h}, c);
  for (const float y : {h / 2 - 8, h / 2 - 2, h / 2 + 4}) f.fill_rectangle({w / 2 - 1.5f, y}, {3, 3}, c);
}

std::vector<ui::Geometry> SideDividerCanvas::draw(const DividerDrag& state, ui::Renderer& r, const ui::Theme&,
                                                  const ui::Rectangle& b, const ui::Cursor& cursor) const {
  if (b.width < 1 || b.height < 1) return {};
  ui::Frame f(r, b.size());
  draw_side_divider(f, state.dragging || cursor.is_over(b));
  std::vector<ui::Geometry> out;
  out.push_back(std::move(f).into_geometry());
  return out;
}

std::pair<ui::EventStatus, std::optional<PaneMsg>> SideDividerCanvas::update(DividerDrag& state, const ui::Event& e,
                                                                             const ui::Rectangle& b,
                                                                             const ui::Cursor& cursor) const {
  if (ui::is_left_press(e) && cursor.is_over(b)) {
    state = {true, cursor.position.x, cursor.position.x};
    return {ui::EventStatus::Captured, std::nullopt};
  }
  if (!state.dragging) return {ui::EventStatus::Ignored, std::nullopt};
  if (const auto* moved = std::get_if<ui::event::CursorMoved>(&e)) {
    state.current_x = moved->position.x;
    return {ui::EventStatus::Captured, std::nullopt};
  }
  if (const auto* up = std::get_if<ui::event::ButtonReleased>(&e); up && up->button == ui::MouseButton::Left) {
    const float dx = (state.current_x - state.start_x) * (reversed ? -1.0f : 1.0f);
    state = {};
    const float v = std::clamp(value + dx, minimum, maximum);
    return {ui::EventStatus::Captured, PaneMsg{PaneMsg::SetParam{key, lane_fixed_text(v, 0, LanePlus::omit)}}};
  }
  return {ui::EventStatus::Ignored, std::nullopt};
}

ui::Interaction SideDividerCanvas::mouse_interaction(const DividerDrag& state, const ui::Rectangle& b,
                                                     const ui::Cursor& cursor) const {
  return state.dragging || cursor.is_over(b) ? ui::Interaction::ResizingHorizontally : ui::Interaction::None;
}

float news_heat_speed(std::string_view tapespeed) {
  return tapespeed == "static" ? 0.0f : tapespeed == "slow" ? 3.0f : tapespeed == "fast" ? 12.0f : 6.0f;
}

void draw_news_heat_strip(ui::Frame& f, const std::vector<NewsHeatItem>& items, float speed, int64_t now_ms,
                          ui::AnimationDeadline* animation) {
  const float w = f.size().width, h = f.size().height;
  if (w < 1 || h < 1) return;
  std::vector<std::string> texts;
  std::vector<float> pills;
  float total = 0;
  for (const NewsHeatItem& item : items) {
    texts.push_back(charts::clean_label_text(item.text));
    pills.push_back(static_cast<float>(utf8_count(texts.back())) * 10 * 0.6f + 14);
    total += pills.back() + 6;
  }
  total = std::max(total, 1.0f);
  float offset = 0;
  if (speed > 0) {
    offset = static_cast<float>(std::fmod(std::floor(static_cast<double>(now_ms) / 1000 * speed), double{total}));
    if (animation) animation->raise_until(now_ms + 120);
  }
  const int rounds = speed > 0 ? static_cast<int>(std::floor(w / total)) + 2 : 1;
  float u = 83.4f - offset;
  const ui::Color ink = ui::Color::rgb8(209, 212, 220);
  for (int round = 0; round < rounds; ++round)
    for (size_t i = 0; i < items.size(); ++i) {
      const NewsHeatItem& item = items[i];
      const float right = std::min(u + pills[i], w), left = std::max(u, 77.4f);
      if (right - left >= 4) {
        f.fill_rectangle({left, 2}, {right - left, h - 4},
                         item.dim ? item.colour.with_alpha(item.colour.a * 0.6f) : item.colour);
        if (item.accent) f.fill_rectangle({left, h - 4}, {right - left, 2}, ui::Color::rgb8(255, 183, 77));
        const float room = std::max(0.0f, right - (u + 7) - 3);
        if (u >= 77.4f && room >= 24)
          charts::fill_chart_text(f, charts::chart_text(charts::ellipsize_label(texts[i], room, 11), {u + 7, h / 2},
                                                        ink.with_alpha(item.dim ? 0.6f : 1.0f), 11,
                                                        ui::Horizontal::Left, ui::Vertical::Center,
                                                        ui::Font::with_name("Inter")));
      }
      u += pills[i] + 6;
    }
  f.fill_rectangle({0, 0}, {77.4f, h}, ui::Color::rgb8(255, 183, 77));
  charts::fill_chart_text(f, charts::chart_text("NEWS HEAT", {7, h / 2}, ui::Color::rgb8(26, 20, 6), 11,
                                                ui::Horizontal::Left, ui::Vertical::Center,
                                                ui::Font::with_name("Inter")));
}

std::vector<ui::Geometry> NewsHeatStrip::draw(const std::monostate&, ui::Renderer& r, const ui::Theme&,
                                              const ui::Rectangle& b, const ui::Cursor&) const {
  if (b.width < 1 || b.height < 1) return {};
  ui::Frame f(r, b.size());
  draw_news_heat_strip(f, items, speed, chart_canvas_detail::animation_now_ms(animation), animation);
  std::vector<ui::Geometry> out;
  out.push_back(std::move(f).into_geometry());
  return out;
}

}  // namespace kova::tools::realtime_gex
