#include <algorithm>
#include <cmath>

#include "native/src/charts/chart_draw.h"
#include "native/src/tools/realtime_gex/chart/chart_parts.h"
#include "native/src/tools/realtime_gex/lanes/lane_text.h"

namespace kova::tools::realtime_gex::chart_parts {

namespace overlays_detail {

struct LabelRow {
  float x0, x1;
  int row;
};

std::string ny_stamp(int64_t utc_s) {
  const NyTime n = ny_time(utc_s);
  return two(n.month) + "-" + two(n.day) + " " + two(n.hour) + ":" + two(n.minute);
}

}  // namespace overlays_detail

void draw_event_marks(Scene& s) {
  namespace d = overlays_detail;
  std::vector<d::LabelRow> rows;
  std::optional<std::pair<size_t, float>> hovered;
  const float base = s.p.regime_text.empty() ? 12.0f : 30.0f;
  for (const GexEventMark& m : s.p.event_marks) {
    const std::optional<float> ex = gex_time_x(s.p, s.L, m.time);
    if (!ex) continue;
    const float x = *ex;
    const ui::Color c = m.colour.with_alpha(0.9f);
    const float seg = m.style == 0 ? s.L.price_h : m.style == 1 ? 2.0f : 6.0f;
    const float step = m.style == 0 ? s.L.price_h : m.style == 1 ? 5.0f : 10.0f;
    RectRun run;
    for (float y = 18;; y += step) {
      run.add(std::round(x), y, m.width, std::min(seg, s.bottom - y));
      if (!(y + step < s.bottom) || !(step > 0)) break;
    }
    run.fill(s.f, c);
    if (m.title) {
      const std::string title = charts::ellipsize_label(*m.title, 180, 10);
      const float w = chars(title) * 6 + 10;
      int row = 0;
      while (std::any_of(rows.begin(), rows.end(), [&](const d::LabelRow& r) {
        return r.row == row && x < r.x1 + 4 && x + w > r.x0 - 4;
      }))
        ++row;
      rows.push_back({x, x + w, row});
      charts::label_chip(s.f, title, std::max(6.0f, std::min(x + 3, s.R - w - 2)),
                         s.bottom - base - 18.0f * static_cast<float>(row), charts::LabelAlign::Left, m.colour, 10);
    }
    if (!hovered && s.cursor && std::fabs(s.cursor->x - x) <= 4 && s.cursor->y >= 18 && s.cursor->y <= s.bottom &&
        m.item >= 0)
      hovered = std::pair{static_cast<size_t>(m.item), x};
  }
  if (!hovered || hovered->first >= s.p.event_items.size()) return;
  const GexEventItem& item = s.p.event_items[hovered->first];
  const float ex = hovered->second;
  std::vector<std::string> lines;
  lines.push_back(charts::ellipsize_label(item.title, 300, 11));
  const int64_t secs = item.time >= 0 ? item.time / 1000 : -((-item.time + 999) / 1000);
  const NyTime n = ny_time(secs);
  lines.push_back(two(n.hour) + ":" + two(n.minute) + " ET");
  for (const std::string& l : item.lines) lines.push_back(charts::ellipsize_label(l, 300, 11));
  float w = 0;
  for (const std::string& l : lines) w = std::max(w, chars(l) * 6.6f);
  w += 16;
  const float h = static_cast<float>(lines.size()) * 15 + 10;
  const float x = ex + 8 + w < s.L.plot_w + 4 ? ex + 8 : std::max(ex - 8 - w, 4.0f);
  rect(s.f, x, 42, w, h, kPanel.with_alpha(0.95f));
  rect(s.f, x, 42, 2, h, item.colour);
  for (size_t k = 0; k < lines.size(); ++k)
    text(s.f, charts::canvas_safe_text(lines[k]), x + 8, 49 + 15.0f * static_cast<float>(k),
         k == 0 ? item.colour : kLight, 11, ui::Horizontal::Left, ui::Vertical::Top);
}

void draw_readout(Scene& s) {
  if (s.L.end_visible == 0 && !s.hovered_bar) return;
  const size_t i = s.hovered_bar ? *s.hovered_bar : (s.L.end_visible > 0 ? s.L.end_visible - 1 : 0);
  if (i >= s.p.candles.size()) return;
  const GexCandle& c = s.p.candles[i];
  std::string t = s.p.view.timeframe + "   O " + fixed(c.open, 2) + "  H " + fixed(c.high, 2) + "  L " +
                  fixed(c.low, 2) + "  C " + fixed(c.close, 2);
  ui::Color colour = c.close >= c.open ? kUp : kDown;
  if (s.hovered_bar) {
    t += "   " + overlays_detail::ny_stamp(c.time) + " ET";
  } else if (s.p.prev_close) {
    const double prev = *s.p.prev_close;
    if (prev != 0) {
      const double change = c.close - prev;
      t += "   " + lane_fixed_text(change, 2, LanePlus::show) + " (" +
           lane_fixed_text(change / prev * 100, 2, LanePlus::show) + "%)";
    }
    colour = c.close >= prev ? kUp : kDown;
  }
  text(s.f, std::move(t), 6, 2, colour, 11, ui::Horizontal::Left, ui::Vertical::Top);
}

void draw_crosshair(Scene& s) {
  if (!s.hovered_bar || !s.cursor) return;
  const size_t i = *s.hovered_bar;
  const float xi = s.L.x(static_cast<double>(i));
  rect(s.f, std::round(xi), 18, 1, s.H - 16 - 18, kMuted);
  const float cy = s.cursor->y;
  if (cy >= 18 && cy <= s.bottom) {
    rect(s.f, 4, std::round(cy), s.L.plot_w, 1, kMuted);
    rect(s.f, s.L.plot_w + 6, cy - 7, 58, 14, kGrid);
    const double price = s.L.scale.lo + (s.L.scale.hi - s.L.scale.lo) * (1 - (cy - 18) / s.L.price_h);
    text(s.f, fixed(price, 2), s.L.plot_w + 10, cy, kLight, 11, ui::Horizontal::Left, ui::Vertical::Center);
    for (const GexLevel& l : s.p.levels)
      if (std::fabs(s.L.y(l.price) - cy) <= 4) {
        charts::label_chip(s.f, l.name + " " + fixed(l.price, 2), s.L.plot_w - s.L.lanes_w, cy - 14,
                           charts::LabelAlign::Right, charts::level_style_for_label(l.name).colour, 11);
        break;
      }
  }
  const std::string stamp = overlays_detail::ny_stamp(s.p.candles[i].time);
  const float w = chars(stamp) * 6.6f + 10;
  const float c = std::clamp(xi, w / 2 + 4, std::max(s.L.plot_w + 4 - w / 2, w / 2 + 4));
  rect(s.f, c - w / 2, s.H - 16, w, 16, kGrid);
  text(s.f, stamp, c, s.H - 14, kLight, 11, ui::Horizontal::Center, ui::Vertical::Top);
}

void draw_box_zoom(Scene& s) {
  const auto& nav = s.state.nav;
  if (nav.mode != chartnav::DragMode::Box) return;
  const ui::Point a = nav.drag_start, b = nav.drag_current;
  const ui::Rectangle box{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
  rect(s.f, box.x, box.y, box.width, box.height, kBlue.with_alpha(0.12f));
  ui::Path p;
  p.rectangle(box);
  ui::CanvasStroke stroke;
  stroke.style = kBlue;
  stroke.width = 1;
  s.f.stroke(p, stroke);
}

void draw_notice(Scene& s) {
  if (!s.p.notice) return;
  charts::label_chip(s.f, s.p.notice->text, s.L.scale.left + (s.L.plot_w - s.L.lanes_w) / 2, 48,
                     charts::LabelAlign::Centre, s.p.notice->colour, 11);
}

void draw_lane_tooltip(Scene& s) {
  if (!s.hovered_lane || !s.cursor) return;
  const GexLaneColumn& col = s.L.columns[*s.hovered_lane];
  const LaneHeaderText header = lane_header_text(s.p.lane_cards[*s.hovered_lane], col.x1 - col.x0);
  if (!header.tooltip) return;
  const std::string t = charts::canvas_safe_text(*header.tooltip);
  const float w = chars(t) * 6 + 12;
  const float x = std::min(std::max(s.cursor->x - w, 2.0f), std::max(s.W - w - 2, 2.0f));
  const float y = s.cursor->y + 14;
  rect(s.f, x, y, w, 18, kPanel);
  ui::Path p;
  p.rectangle({x, y, w, 18});
  ui::CanvasStroke stroke;
  stroke.style = kGrid;
  stroke.width = 1;
  s.f.stroke(p, stroke);
  text(s.f, t, x + 6, s.cursor->y + 17, kLight, 11, ui::Horizontal::Left, ui::Vertical::Top);
}

}  // namespace kova::tools::realtime_gex::chart_parts
