#include "native/src/charts/gex_marks.h"

#include <cmath>
#include <limits>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/json/fields.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::charts {

namespace {

std::optional<int64_t> mark_whole(std::string_view text) {
  return parse_field_int(text, 0, text.size());
}

std::optional<double> mark_json_number(const boost::json::value& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  return std::nullopt;
}

int64_t mark_scaled(double x) { return saturating_int64(x < 1e12 ? x * 1000.0 : x); }

}  // namespace

int64_t saturating_int64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.223372036854775807e18) return std::numeric_limits<int64_t>::max();
  if (x <= -9.223372036854775808e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

std::optional<int64_t> mark_time_text_ms(std::string_view raw) {
  const std::string_view text = trim_white_space(raw);
  if (const std::optional<double> x = parse_float_text(text)) return mark_scaled(*x);
  size_t split = text.find('T');
  if (split == std::string_view::npos) split = text.find(' ');
  if (split == std::string_view::npos) return std::nullopt;
  const std::optional<int64_t> day = parse_date_epoch_day(text.substr(0, split));
  if (!day || *day < 0) return std::nullopt;
  std::string_view time = text.substr(split + 1);
  int64_t offset_s = 0;
  if (!time.empty() && time.back() == 'Z') {
    time.remove_suffix(1);
  } else if (const size_t sign = time.find_last_of("+-"); sign != std::string_view::npos && sign >= 5) {
    const std::string_view zone = time.substr(sign + 1);
    std::string_view hh, mm;
    if (const size_t colon = zone.find(':'); colon != std::string_view::npos) {
      hh = zone.substr(0, colon);
      mm = zone.substr(colon + 1);
    } else {
      hh = zone.size() >= 2 ? zone.substr(0, 2) : "0";
      mm = zone.size() >= 4 ? zone.substr(2, 2) : "0";
    }
    const std::optional<int64_t> h = mark_whole(hh), m = mark_whole(mm);
    if (!h || !m) return std::nullopt;
    const int64_t off = *h * 3600 + *m * 60;
    offset_s = time[sign] == '+' ? -off : off;
    time = time.substr(0, sign);
  }
  const size_t c1 = time.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  const size_t c2 = time.find(':', c1 + 1);
  const std::optional<int64_t> h = mark_whole(time.substr(0, c1));
  const std::optional<int64_t> m = mark_whole(time.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1));
  if (!h || !m) return std::nullopt;
  double secs = 0;
  if (c2 != std::string_view::npos) {
    const std::optional<double> s = parse_float_text(time.substr(c2 + 1));
    if (!s) return std::nullopt;
    secs = *s;
  }
  const double whole = static_cast<double>(*day) * 86400.0 + static_cast<double>(*h) * 3600.0 +
                       static_cast<double>(*m) * 60.0 + static_cast<double>(offset_s);
  return saturating_int64(whole * 1000.0 + secs * 1000.0);
}

std::optional<int64_t> mark_time_ms(const boost::json::value* value) {
  if (!value) return std::nullopt;
  if (const std::optional<double> x = mark_json_number(*value)) return mark_scaled(*x);
  if (const boost::json::string* s = value->if_string()) return mark_time_text_ms(std::string_view(*s));
  return std::nullopt;
}

std::string level_mark_name(std::string_view name) {
  struct Pair {
    std::string_view from, to;
  };
  static constexpr Pair kNames[] = {{"gf", "GF"},   {"gamma_flip", "GF"},     {"zg", "ZG"},     {"zero_gamma", "ZG"},
                                    {"cw", "CW"},   {"call_wall", "CW"},      {"pw", "PW"},     {"put_wall", "PW"},
                                    {"vgf", "VGF"}, {"vol_gamma_flip", "VGF"}, {"vmax", "VMAX"}, {"vol_max", "VMAX"},
                                    {"vmin", "VMIN"}, {"vol_min", "VMIN"},    {"peak", "Peak"}, {"max_gamma", "MaxG"},
                                    {"min_gamma", "MinG"}};
  for (const Pair& p : kNames)
    if (p.from == name) return std::string(p.to);
  return to_upper_text(name);
}

std::string ny_clock_text(int64_t t_ms) {
  const int64_t s = t_ms / 1000;
  const int64_t n = s + ny_utc_offset(s);
  const int64_t day_s = ((n % 86400) + 86400) % 86400;
  const int64_t hour_s = ((n % 3600) + 3600) % 3600;
  return fmt::format("{:02}:{:02}", day_s / 3600, hour_s / 60);
}

std::optional<LevelMark> read_level_marks(std::span<const boost::json::value> items, size_t* pos) {
  while (*pos < items.size()) {
    const boost::json::value& item = items[(*pos)++];
    const boost::json::object* o = item.if_object();
    if (!o) continue;
    const std::optional<int64_t> t = mark_time_ms(o->if_contains("t"));
    if (!t) continue;
    const boost::json::value* level = o->if_contains("level");
    const std::string name =
        level && level->is_string() ? level_mark_name(std::string_view(level->get_string())) : std::string();
    const boost::json::value* from = o->if_contains("from");
    const boost::json::value* to = o->if_contains("to");
    const std::optional<double> f = from ? mark_json_number(*from) : std::nullopt;
    const std::optional<double> g = to ? mark_json_number(*to) : std::nullopt;
    std::string label = ny_clock_text(*t) + " " + name;
    if (f && g)
      label += fmt::format(" {:.0f} \u2192 {:.0f}", *f, *g);
    else
      label += " moved";
    return LevelMark{*t, std::move(label)};
  }
  return std::nullopt;
}

}  // namespace kova::charts
