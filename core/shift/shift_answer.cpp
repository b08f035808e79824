#include "core/shift/shift_answer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "core/time/ny_minute.h"

namespace kova {

namespace shift_answer_detail {

constexpr std::string_view kKeyNames[kShiftLevelKeys] = {"spot",      "gamma_flip", "vmax",       "max_gamma",
                                                         "vmin",      "vgf",        "call_wall",  "put_wall",
                                                         "min_gamma", "net_gex",    "gamma_peak", "zero_gamma",
                                                         "cw_oi",     "pw_oi"};

const boost::json::value* field(const boost::json::value* v, std::string_view key) {
  const boost::json::object* o = v ? v->if_object() : nullptr;
  return o ? o->if_contains(key) : nullptr;
}

std::string text_field(const boost::json::value& v, std::string_view key) {
  return v.is_object() ? json_field_text(v, key) : std::string();
}

ShiftLevelSet level_set(const boost::json::value* v) {
  ShiftLevelSet out;
  if (!v || !v->is_object()) return out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = shift_number(field(v, kKeyNames[i]));
  return out;
}

uint64_t whole_count(std::optional<double> v) {
  if (!v || *v <= 0) return 0;
  if (*v >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(std::trunc(*v));
}

}  // namespace shift_answer_detail

std::string_view shift_level_key_name(size_t n) {
  return n < kShiftLevelKeys ? shift_answer_detail::kKeyNames[n] : std::string_view();
}

std::optional<double> shift_number(const boost::json::value* v) {
  if (!v) return std::nullopt;
  double d = 0;
  if (v->is_double()) d = v->get_double();
  else if (v->is_int64()) d = static_cast<double>(v->get_int64());
  else if (v->is_uint64()) d = static_cast<double>(v->get_uint64());
  else if (v->is_string()) {
    const boost::json::string& s = v->get_string();
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    const auto [ptr, ec] = std::from_chars(b, e, d);
    if (b == e || ec != std::errc() || ptr != e) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

ShiftCursor shift_cursor(const boost::json::value* array) {
  if (!array || !array->is_array()) return {};
  const boost::json::array& a = array->get_array();
  return {a.data(), a.data() + a.size()};
}

std::optional<GammaShiftPoint> read_shift_point(ShiftCursor& c) {
  namespace d = shift_answer_detail;
  while (c.next && c.next != c.end) {
    const boost::json::value& e = *c.next++;
    const std::optional<int> minute = ny_minute_from_iso(d::text_field(e, "ts"));
    if (!minute) continue;
    GammaShiftPoint p;
    for (size_t i = 0; i < kShiftPointLevels; ++i) p.levels[i] = shift_number(d::field(&e, d::kKeyNames[i]));
    p.time = minute_of_day_text(*minute);
    p.x = std::clamp((*minute - 570) / 400.0, 0.0, 1.0);
    return p;
  }
  return std::nullopt;
}

std::optional<GammaLevelMove> read_level_move(ShiftCursor& c) {
  namespace d = shift_answer_detail;
  while (c.next && c.next != c.end) {
    const boost::json::value& e = *c.next++;
    const std::string level = d::text_field(e, "level");
    size_t n = 1;
    while (n <= 8 && d::kKeyNames[n] != level) ++n;
    if (n > 8) continue;
    GammaLevelMove m;
    m.level = static_cast<ShiftLevelKey>(n);
    const std::optional<int> minute = ny_minute_from_iso(d::text_field(e, "ts"));
    m.time = minute ? minute_of_day_text(*minute) : std::string("\u2013");
    m.from = shift_number(d::field(&e, "from"));
    m.to = shift_number(d::field(&e, "to"));
    m.change = shift_number(d::field(&e, "change"));
    return m;
  }
  return std::nullopt;
}

std::vector<GammaShiftPoint> read_level_points(const boost::json::value& value) {
  std::vector<GammaShiftPoint> out;
  ShiftCursor c = shift_cursor(shift_answer_detail::field(&value, "points"));
  while (std::optional<GammaShiftPoint> p = read_shift_point(c)) out.push_back(std::move(*p));
  return out;
}

Result<GammaShiftAnswer> parse_gamma_shift_answer(const boost::json::value& root) {
  namespace d = shift_answer_detail;
  GammaShiftAnswer a;
  if (!root.is_object()) return a;
  if (const boost::json::value* ok = d::field(&root, "ok"); ok && ok->is_bool() && !ok->get_bool()) {
    const std::string err = json_field_text(root, "error");
    if (err == "unknown_symbol") return tl::unexpected(Error{ErrorKind::generic, "This symbol is not tracked yet.", {}});
    if (err.empty()) return tl::unexpected(Error{ErrorKind::generic, "The levels could not be read.", {}});
    return tl::unexpected(Error{ErrorKind::generic, err, {}});
  }
  const boost::json::value* summary = d::field(&root, "summary");
  for (size_t n = 0; n < kShiftLevelKeys; ++n) {
    const boost::json::value* m = d::field(summary, d::kKeyNames[n]);
    if (!m || !m->is_object()) continue;
    ShiftRow& r = a.rows[n];
    r.open = shift_number(d::field(m, "open"));
    r.now = shift_number(d::field(m, "now"));
    r.change = shift_number(d::field(m, "change"));
    r.high = shift_number(d::field(m, "high"));
    r.low = shift_number(d::field(m, "low"));
    r.moves = shift_number(d::field(m, "moves"));
    r.last_move = ny_time_text_from_iso(json_field_text(*m, "last_move_ts"));
  }
  ShiftCursor events = shift_cursor(d::field(&root, "events"));
  while (std::optional<GammaLevelMove> m = read_level_move(events)) a.moves.push_back(std::move(*m));
  if (const boost::json::value* by = d::field(&root, "by_session"); by && by->is_array())
    for (const boost::json::value& e : by->get_array()) {
      SessionClose s;
      s.session = d::text_field(e, "session");
      s.points = d::whole_count(shift_number(d::field(&e, "n_points")));
      s.close = d::level_set(d::field(&e, "close"));
      s.change = d::level_set(d::field(&e, "d_prev_close"));
      a.by_session.push_back(std::move(s));
    }
  if (const boost::json::value* h = d::field(&root, "history"); h && h->is_array())
    for (const boost::json::value& e : h->get_array())
      a.history.push_back({d::text_field(e, "session"), read_level_points(e)});
  a.session = json_field_text(root, "session");
  std::vector<GammaShiftPoint> own = read_level_points(root);
  a.point_count = own.size();
  a.has_volume_levels =
      std::any_of(own.begin(), own.end(), [](const GammaShiftPoint& p) { return p.levels[2].has_value(); });
  if (a.history.empty() && !own.empty()) a.history.push_back({a.session, std::move(own)});
  if (const boost::json::value* s = d::field(&root, "sessions"); s && s->is_array())
    for (const boost::json::value& e : s->get_array())
      if (e.is_string()) a.sessions.emplace_back(e.get_string());
  a.last_point = ny_time_text_from_iso(json_field_text(root, "last_point"));
  if (const boost::json::value* src = d::field(&root, "sources"); src && src->is_array())
    for (const boost::json::value& e : src->get_array())
      if (e.is_string() && e.get_string() == "hist_chain") a.narrow_history = true;
  return a;
}

}  // namespace kova
