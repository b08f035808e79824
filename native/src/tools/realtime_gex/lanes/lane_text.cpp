#include "native/src/tools/realtime_gex/lanes/lane_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kova::tools::realtime_gex {

namespace lane_text_detail {

std::string cut_zeros(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string fixed(double x, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

std::string iv_value(double v, uint8_t mode) {
  if (mode == 1) return lane_fixed_text(v, 2, LanePlus::omit) + "×";
  if (mode == 2) return lane_fixed_text(v, 1, LanePlus::show);
  return lane_fixed_text(v, 1, LanePlus::show) + "σ";
}

}  // namespace lane_text_detail

std::string lane_fixed_text(double x, int decimals, LanePlus plus) {
  if (!std::isfinite(x)) return lane_text_detail::fixed(x, decimals);
  const double scale = std::pow(10.0, decimals);
  double r = std::round(x * scale) / scale;
  if (r == 0) r = 0;  // no "-0.0"
  std::string s = lane_text_detail::fixed(r, decimals);
  if (plus == LanePlus::show && r > 0) s.insert(0, "+");
  return s;
}

std::string lane_value_compact(double x, LanePlus plus) {
  if (!std::isfinite(x)) return {};
  const double a = std::fabs(x);
  struct Unit {
    double size;
    const char* letter;
  };
  static constexpr Unit kUnits[] = {{1e12, "T"}, {1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
  std::string text;
  for (const Unit& u : kUnits) {
    const double q = a / u.size;
    if (q == 0) continue;
    const double p = std::pow(10.0, 2 - std::floor(std::log10(q)));
    const double r = std::round(q * p) / p;
    if (r >= 1) {
      text = lane_text_detail::cut_zeros(lane_text_detail::fixed(r, 2)) + u.letter;
      break;
    }
  }
  if (text.empty()) text = lane_text_detail::fixed(std::round(a), 0);
  if (x < 0) return "-" + text;
  if (plus == LanePlus::show && x > 0) return "+" + text;
  return text;
}

std::string lane_value_signed(double x, std::string_view prefix) {
  const std::string c = lane_value_compact(std::fabs(x));
  const std::string body = std::string(prefix) + c;
  if (x > 0) return "+" + body;
  if (x < 0) return "-" + body;
  return body;
}

std::string lane_summary_line(const StrikeLane& lane) {
  if (lane.iv_mode != 0) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const StrikeLaneRow& r : lane.rows) {
      const double v = r.calls + r.puts;
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (lo > hi) return "—";
    return lane_text_detail::iv_value(lo, lane.iv_mode) + " … " + lane_text_detail::iv_value(hi, lane.iv_mode);
  }
  if (lane.rows.empty()) return lane.gross ? "C — · P — · NET —" : "NET —";
  const std::string_view prefix = lane.money ? "$" : "";
  if (lane.gross) {
    double c = 0, p = 0;
    for (const StrikeLaneRow& r : lane.rows) {
      c += std::fabs(r.calls);
      p += std::fabs(r.puts);
    }
    return "C " + std::string(prefix) + lane_value_compact(c) + " · P " + std::string(prefix) +
           lane_value_compact(p) + " · NET " + lane_value_signed(c - p, prefix);
  }
  double n = 0;
  for (const StrikeLaneRow& r : lane.rows) n += r.calls + r.puts;
  return "NET " + lane_value_signed(n, prefix);
}

}  // namespace kova::tools::realtime_gex
