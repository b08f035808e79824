#include "native/src/chartnav/chartnav.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "toolkit/controls/palette.h"

namespace kova::chartnav {
namespace chartnav_detail {

bool finite(double v) { return std::isfinite(v); }

// The right edge index: bars up to zto, or all of them.
double right_edge(const ChartNav& nav, std::span<const int64_t> xs) {
  if (!nav.zto) return double(xs.size());
  return double(std::upper_bound(xs.begin(), xs.end(), *nav.zto) - xs.begin());
}
double min_edge(std::span<const int64_t> xs) { return double(std::min<size_t>(xs.size(), 8)); }

// Sets the right edge; a value that is not finite changes nothing.
void set_right_edge(ChartNav& nav, std::span<const int64_t> xs, double e) {
  if (!finite(e)) return;
  double r = std::round(e);
  if (r < 0) r = 0;
  const size_t n = xs.size();
  if (r < double(n)) {
    const size_t i = size_t(std::max(r - 1, 0.0));
    nav.zto = xs[std::min(i, n - 1)];
  } else {
    nav.zto.reset();
  }
}

float span_of(const ChartNav& nav) {
  return nav.zspan && std::isfinite(*nav.zspan) ? *nav.zspan : 150.0f;
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

NavOutcome params(const ChartNav& nav) { return {NavOutcome::Kind::Params, chartnav_to_params(nav), {}}; }
NavOutcome simple(NavOutcome::Kind k) { return {k, {}, {}}; }

std::optional<double> parse_number(const std::string& s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace chartnav_detail

ParamPairs chartnav_to_params(const ChartNav& nav) {
  using chartnav_detail::fixed;
  ParamPairs out;
  out.emplace_back("zspan", nav.zspan && std::isfinite(*nav.zspan) ? fixed(*nav.zspan, 1) : "");
  out.emplace_back("zto", nav.zto ? std::to_string(*nav.zto) : "");
  std::string ps;
  if (nav.pscale && std::isfinite(nav.pscale->first) && std::isfinite(nav.pscale->second))
    ps = fixed(nav.pscale->first, 4) + ":" + fixed(nav.pscale->second, 4);
  out.emplace_back("pscale", ps);
  return out;
}

ChartNav chartnav_from_params(const std::map<std::string, std::string>& p) {
  using chartnav_detail::parse_number;
  ChartNav nav;
  auto get = [&](const char* k) -> std::string {
    auto it = p.find(k);
    return it == p.end() ? std::string() : it->second;
  };
  if (auto v = parse_number(get("zspan")); v && *v > 0 && *v < 1e9) nav.zspan = float(*v);
  const std::string zto = get("zto");
  int64_t t = 0;
  if (auto [ptr, ec] = std::from_chars(zto.data(), zto.data() + zto.size(), t);
      !zto.empty() && ec == std::errc() && ptr == zto.data() + zto.size())
    nav.zto = t;
  const std::string ps = get("pscale");
  if (auto colon = ps.find(':'); colon != std::string::npos) {
    auto lo = parse_number(ps.substr(0, colon)), hi = parse_number(ps.substr(colon + 1));
    if (lo && hi) nav.pscale = std::pair{*lo, *hi};
  }
  const std::string pf = get("pfit");
  nav.pfit = !pf.empty() && pf != "0" && pf != "false";
  return nav;
}

ChartNav chartnav_pan(ChartNav nav, std::span<const int64_t> xs, double bars) {
  using namespace chartnav_detail;  // NOLINT: local helpers
  if (!finite(bars)) return nav;
  const double e = std::clamp(right_edge(nav, xs) - bars, min_edge(xs), double(xs.size()));
  set_right_edge(nav, xs, e);
  return nav;
}

ChartNav chartnav_zoom(ChartNav nav, std::span<const int64_t> xs, double a, double k) {
  using namespace chartnav_detail;  // NOLINT: local helpers
  if (!finite(a) || !finite(k)) return nav;
  const size_t n = xs.size();
  double start = 0, end = 1;
  if (n > 0) {
    end = std::clamp(right_edge(nav, xs), min_edge(xs), double(n));
    const double span = std::clamp(double(span_of(nav)), 8.0, 3000.0);
    start = end - span;
  }
  const double new_span = std::clamp(k * (end - start), 8.0, 3000.0);
  nav.zspan = float(new_span);
  if (n > 0) {
    a = std::clamp(a, 0.0, 1.0);
    const double p = start + (end - start) * a;
    const double new_end = p + (1 - a) * new_span;
    if (new_end < double(n) - 0.5)
      set_right_edge(nav, xs, new_end);
    else
      nav.zto.reset();
  }
  return nav;
}

NavOutcome chartnav_finish_drag(const PlotFrame& f, ui::Point from, ui::Point to, DragMode mode,
                                std::span<const int64_t> xs, const ChartNav& in, uint32_t level) {
  using namespace chartnav_detail;  // NOLINT: local helpers
  ChartNav nav = in;
  const size_t n = xs.size();
  switch (mode) {
    case DragMode::PriceAxis:
      if (finite(f.lo) && finite(f.hi)) nav.pscale = std::pair{f.lo, f.hi};
      return params(nav);
    case DragMode::TimeAxis:
      return params(chartnav_zoom(nav, xs, 1, std::exp(-(double(to.x) - double(from.x)) / 200.0)));
    case DragMode::Box: {
      if (std::fabs(to.x - from.x) < 6 || std::fabs(to.y - from.y) < 6) return params(nav);
      if (!(f.bar_px > 0) || !finite(f.bar_px) || !(f.height > 0) || !finite(f.lo) || !finite(f.hi)) return params(nav);
      const double xa = std::min(from.x, to.x), xb = std::max(from.x, to.x);
      const double end = std::min(double(f.first) + (xb - f.left) / f.bar_px, double(n));
      const double start = std::max(double(f.first) + (xa - f.left) / f.bar_px, 0.0);
      if (!finite(end) || !finite(start)) return params(nav);
      nav.zspan = float(std::max(end - start, 8.0));
      if (n > 0 && end < double(n) - 0.5)
        set_right_edge(nav, xs, end);
      else
        nav.zto.reset();
      auto price = [&](float y) {
        const double g = (double(y) - f.top) / f.height;
        return f.lo + (1 - g) * (f.hi - f.lo);
      };
      const double p0 = price(from.y), p1 = price(to.y);
      if (finite(p0) && finite(p1)) nav.pscale = std::pair{std::min(p0, p1), std::max(p0, p1)};
      return params(nav);
    }
    case DragMode::Pan: {
      if (!(f.bar_px > 0) || !finite(f.bar_px)) return params(nav);
      const double bars = (double(to.x) - double(from.x)) / f.bar_px;
      nav = chartnav_pan(nav, xs, bars);
      if (f.pin_price && finite(f.lo) && finite(f.hi)) nav.pscale = std::pair{f.lo, f.hi};
      NavOutcome out = params(nav);
      if (level <= 15 && bars > 0 && f.first <= 0.5f)
        out.params.emplace_back("zolder", std::to_string(2 * std::max<uint32_t>(level, 1)));
      return out;
    }
  }
  return params(nav);
}

NavOutcome chartnav_on_event(const ui::Event& e, ChartNavDrag& d, const NavInput& in) {
  using namespace chartnav_detail;  // NOLINT: local helpers
  namespace ev = ui::event;
  const ui::Rectangle& b = in.bounds;
  const bool inside = in.cursor.available && in.cursor.position.x >= b.x && in.cursor.position.x < b.x + b.width &&
                      in.cursor.position.y >= b.y && in.cursor.position.y < b.y + b.height;
  const ui::Point r{in.cursor.position.x - b.x, in.cursor.position.y - b.y};

  if (std::holds_alternative<ev::CursorMoved>(e)) {
    if (in.cursor.available && d.mode) {
      d.drag_current = r;
      return simple(NavOutcome::Kind::Captured);
    }
    return simple(NavOutcome::Kind::Ignored);
  }
  if (auto* p = std::get_if<ev::ButtonPressed>(&e)) {
    if (p->button != ui::MouseButton::Left || !inside) return simple(NavOutcome::Kind::Ignored);
    const ui::Instant now = ui::ui_now();
    if (d.last_press && now - d.last_press->first < std::chrono::milliseconds(400) &&
        std::fabs(r.x - d.last_press->second.x) <= 6 && std::fabs(r.y - d.last_press->second.y) <= 6) {
      d.last_press.reset();
      d.mode.reset();
      ChartNav nav = in.nav;
      if (r.x > in.plot_x_limit) {
        nav.pscale.reset();
      } else if (r.y > in.plot_y_limit) {
        nav.zspan.reset();
        nav.zto.reset();
      } else {
        nav.zspan.reset();
        nav.zto.reset();
        nav.pscale.reset();
      }
      return params(nav);
    }
    d.last_press = std::pair{now, r};
    d.drag_start = d.drag_current = r;
    d.mode = r.x > in.plot_x_limit   ? DragMode::PriceAxis
             : r.y > in.plot_y_limit ? DragMode::TimeAxis
             : d.modifiers.alt()     ? DragMode::Box
                                     : DragMode::Pan;
    return simple(NavOutcome::Kind::Captured);
  }
  if (auto* rel = std::get_if<ev::ButtonReleased>(&e)) {
    if (rel->button != ui::MouseButton::Left || !d.mode) return simple(NavOutcome::Kind::Ignored);
    const DragMode mode = *d.mode;
    d.mode.reset();
    const ui::Point from = d.drag_start, to = d.drag_current;
    if (std::fabs(to.x - from.x) < 2 && std::fabs(to.y - from.y) < 2) {
      if (mode == DragMode::Pan) return {NavOutcome::Kind::Click, {}, from};
      return simple(NavOutcome::Kind::Captured);
    }
    return chartnav_finish_drag(in.plot, from, to, mode, in.xs, in.nav, in.history_level);
  }
  if (auto* w = std::get_if<ev::WheelScrolled>(&e)) {
    if (!inside) return simple(NavOutcome::Kind::Ignored);
    const double lines = w->delta.unit == ui::ScrollDelta::Unit::Lines ? double(w->delta.y) : double(w->delta.y) / 40.0;
    if (!finite(lines)) return simple(NavOutcome::Kind::Captured);
    const double k = std::pow(0.88, lines);
    ChartNav nav = in.nav;
    const PlotFrame& f = in.plot;
    if (d.modifiers.shift() || d.modifiers.control() || r.x > in.plot_x_limit) {
      if (!(f.height > 0) || !finite(f.lo) || !finite(f.hi)) return simple(NavOutcome::Kind::Captured);
      const double fy = (std::clamp(double(r.y), double(f.top), double(f.top) + f.height) - f.top) / f.height;
      const double c = f.lo + (f.hi - f.lo) * (1 - fy);
      const double s = std::clamp(k, 0.05, 20.0);
      const double lo = c - (c - f.lo) * s, hi = c + (f.hi - c) * s;
      if (finite(lo) && finite(hi)) nav.pscale = std::pair{lo, hi};
      return params(nav);
    }
    const double width = std::max(double(f.last - f.first) * f.bar_px, 1.0);
    double anchor = (double(r.x) - f.left) / width;
    anchor = finite(anchor) ? std::clamp(anchor, 0.0, 1.0) : 1.0;
    return params(chartnav_zoom(nav, in.xs, anchor, k));
  }
  if (auto* m = std::get_if<ev::ModifiersChanged>(&e)) {
    d.modifiers = m->modifiers;
    return simple(NavOutcome::Kind::Ignored);
  }
  if (auto* kr = std::get_if<ev::KeyReleased>(&e)) {
    d.modifiers = kr->modifiers;
    return simple(NavOutcome::Kind::Ignored);
  }
  if (auto* kp = std::get_if<ev::KeyPressed>(&e)) {
    d.modifiers = kp->modifiers;
    if (!inside) return simple(NavOutcome::Kind::Ignored);
    const double s = span_of(in.nav);
    ChartNav nav = in.nav;
    const std::string& text = kp->text.empty() ? kp->key.character : kp->text;
    switch (kp->key.named) {
      case ui::NamedKey::ArrowLeft: return params(chartnav_pan(nav, in.xs, 0.1 * s));
      case ui::NamedKey::ArrowRight: return params(chartnav_pan(nav, in.xs, -0.1 * s));
      case ui::NamedKey::End:
        nav.zto.reset();
        return params(nav);
      case ui::NamedKey::Home: {
        const size_t n = in.xs.size();
        if (n == 0) {
          nav.zto.reset();
        } else {
          const double rs = std::round(s);
          const size_t count = rs >= 1 ? std::min(size_t(rs), n) : 1;
          nav.zto = in.xs[count - 1];
        }
        return params(nav);
      }
      default: break;
    }
    if (text == "+" || text == "=") return params(chartnav_zoom(nav, in.xs, 1, 0.8));
    if (text == "-") return params(chartnav_zoom(nav, in.xs, 1, 1.25));
    return simple(NavOutcome::Kind::Ignored);
  }
  return simple(NavOutcome::Kind::Ignored);
}

}  // namespace kova::chartnav
