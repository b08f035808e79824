#include "core/levels/platform_levels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <boost/json.hpp>

#include "core/levels/gamma_walls_rule.h"

namespace kova {

namespace platform_levels_detail {

namespace bj = boost::json;

const bj::object empty_object;

const bj::object& object_or_empty(const bj::value* v) {
  if (v) {
    if (const bj::object* o = v->if_object()) return *o;
  }
  return empty_object;
}

const bj::value* member(const bj::object& o, std::string_view key) { return o.if_contains(key); }

const bj::array* array_at(const bj::object& o, std::string_view key) {
  const bj::value* v = member(o, key);
  return v ? v->if_array() : nullptr;
}

const bj::object* object_at(const bj::object& o, std::string_view key) {
  const bj::value* v = member(o, key);
  return v ? v->if_object() : nullptr;
}

std::optional<double> number_at(const bj::object& o, std::string_view key) {
  const bj::value* v = member(o, key);
  return v ? read_level_number(*v) : std::nullopt;
}

std::optional<std::string> text_at(const bj::object& o, std::string_view key) {
  const bj::value* v = member(o, key);
  if (!v) return std::nullopt;
  const bj::string* s = v->if_string();
  if (!s || s->empty()) return std::nullopt;
  return std::string(s->data(), s->size());
}

std::string plain_text_at(const bj::object& o, std::string_view key) {
  return text_at(o, key).value_or("");
}

bool bool_at(const bj::object& o, std::string_view key) {
  const bj::value* v = member(o, key);
  const bool* b = v ? v->if_bool() : nullptr;
  return b && *b;
}

std::optional<double> parse_number_text(std::string_view t) {
  if (t.empty()) return std::nullopt;
  size_t start = 0;
  if (t[0] == '+') {
    start = 1;
    if (t.size() == 1 || t[1] == '+' || t[1] == '-') return std::nullopt;
  }
  const char* first = t.data() + start;
  const char* last = t.data() + t.size();
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity and is dropped below; underflow reads as the
    // tiny or zero value it rounds to.
    const std::string copy(first, last);
    value = std::strtod(copy.c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}

// Shortest round-trip decimal form without exponent, always with a decimal
// point and a digit after it (7.0, 7.5).
std::string decimal_text(double d) {
  char buf[400];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string out = ec == std::errc() ? std::string(buf, ptr) : std::to_string(d);
  if (out.find('.') == std::string::npos && std::isfinite(d)) out += ".0";
  return out;
}

std::string dte_text(const bj::value* v) {
  if (!v) return "all";
  if (const auto* i = v->if_int64()) return std::to_string(*i);
  if (const auto* u = v->if_uint64()) return std::to_string(*u);
  if (const auto* d = v->if_double()) return decimal_text(*d);
  if (const bj::string* s = v->if_string()) return std::string(s->data(), s->size());
  return "all";
}

std::optional<double> paired_number(const bj::object& o, std::string_view short_key,
                                    std::string_view long_key) {
  if (std::optional<double> v = number_at(o, short_key)) return v;
  return number_at(o, long_key);
}

LevelGroup read_group(const bj::value& element) {
  LevelGroup g;
  const bj::object* o = element.if_object();
  if (!o) return g;
  g.dte = dte_text(member(*o, "dte"));
  g.expiry = text_at(*o, "expiry");
  if (const bj::object* found = object_at(*o, "levels")) {
    const bj::object& levels = *found;
    g.gamma_flip = number_at(levels, "gammaFlip");
    g.zero_gamma = number_at(levels, "zeroGamma");
    g.call_wall = number_at(levels, "callWall");
    g.put_wall = number_at(levels, "putWall");
    g.vol_gamma_flip = paired_number(levels, "vgf", "volGammaFlip");
    g.vol_max_gex = paired_number(levels, "vmax", "volMaxGex");
    g.vol_min_gex = paired_number(levels, "vmin", "volMinGex");
    g.net_gex = number_at(levels, "netGex");
    g.regime = plain_text_at(levels, "regime");
    g.call_wall_oi = number_at(levels, "callWallOI");
    g.put_wall_oi = number_at(levels, "putWallOI");
    g.call_oi_max = number_at(levels, "callOiMax");
    g.put_oi_max = number_at(levels, "putOiMax");
  }
  if (const bj::array* rows = array_at(*o, "profile")) {
    ProfileRowCursor cursor = profile_row_cursor(*rows);
    while (std::optional<ProfileRow> row = next_profile_row(cursor)) g.profile.push_back(*row);
  }
  return g;
}

LevelMember read_member(const bj::value& element) {
  LevelMember m;
  const bj::object* o = element.if_object();
  if (!o) return m;
  m.id = plain_text_at(*o, "id");
  m.kind = plain_text_at(*o, "kind");
  m.symbol = plain_text_at(*o, "symbol");
  m.price_of = plain_text_at(*o, "price_of");
  m.spot = number_at(*o, "spot");
  m.ratio_to_chart = number_at(*o, "ratio_to_chart");
  m.share = number_at(*o, "share");
  m.stale = bool_at(*o, "stale");
  m.built_on = text_at(*o, "built_on");
  m.close_date = text_at(*o, "close_date");
  m.mapped_on = text_at(*o, "mapped_on");
  if (const bj::value* rows = member(*o, "rows")) {
    if (const auto* i = rows->if_int64()) m.no_rows = *i == 0;
    if (const auto* u = rows->if_uint64()) m.no_rows = *u == 0;
  }
  return m;
}

std::string no_levels_text() { return levels_error_text(""); }

}  // namespace platform_levels_detail

std::optional<double> read_level_number(const boost::json::value& value) {
  std::optional<double> out;
  if (const auto* i = value.if_int64()) {
    out = static_cast<double>(*i);
  } else if (const auto* u = value.if_uint64()) {
    out = static_cast<double>(*u);
  } else if (const auto* d = value.if_double()) {
    out = *d;
  } else if (const boost::json::string* s = value.if_string()) {
    out = platform_levels_detail::parse_number_text(std::string_view(s->data(), s->size()));
  }
  if (out && !std::isfinite(*out)) return std::nullopt;
  return out;
}

ProfileRowCursor profile_row_cursor(const boost::json::array& rows) {
  return {rows.data(), rows.data() + rows.size()};
}

std::optional<ProfileRow> next_profile_row(ProfileRowCursor& cursor) {
  using namespace platform_levels_detail;
  while (cursor.next && cursor.next != cursor.end) {
    const bj::value& element = *cursor.next++;
    const bj::object* o = element.if_object();
    if (!o) continue;
    const std::optional<double> strike = number_at(*o, "strike");
    if (!strike || !(*strike > 0)) continue;
    ProfileRow row;
    row.strike = *strike;
    row.net_gex = number_at(*o, "netGex").value_or(0);
    row.call_gex = number_at(*o, "callGex").value_or(0);
    row.put_gex = number_at(*o, "putGex").value_or(0);
    row.call_oi = number_at(*o, "callOI").value_or(0);
    row.put_oi = number_at(*o, "putOI").value_or(0);
    row.call_vol = number_at(*o, "callVol").value_or(0);
    row.put_vol = number_at(*o, "putVol").value_or(0);
    row.net_spot_gamma = number_at(*o, "netSpotGamma").value_or(0);
    return row;
  }
  return std::nullopt;
}

LevelsResult parse_platform_levels(const boost::json::value& document) {
  using namespace platform_levels_detail;
  const bj::object& top = object_or_empty(&document);

  if (const bj::value* ok = member(top, "ok"); ok && ok->is_bool() && !ok->get_bool()) {
    const std::optional<std::string> code = text_at(top, "error");
    return fail(levels_error_text(code.value_or("")), ErrorKind::refused);
  }

  LevelsAnswer a;
  a.use_client_path = bool_at(top, "use_client_path");
  a.mode = plain_text_at(top, "mode");
  const bj::object& source = object_or_empty(member(top, "source"));
  const bj::object& basis = object_or_empty(member(top, "basis"));

  const bj::array* groups = array_at(top, "groups");
  if (groups) {
    a.groups.reserve(groups->size());
    for (const bj::value& element : *groups) a.groups.push_back(read_group(element));
  }
  if (const bj::array* members = array_at(top, "members"))
    for (const bj::value& element : *members) a.members.push_back(read_member(element));
  if (const bj::object* errors = object_at(top, "errors")) {
    for (const auto& kv : *errors) {
      const bj::string* s = kv.value().if_string();
      a.errors.push_back(
          {std::string(kv.key()), s ? std::string(s->data(), s->size()) : std::string()});
    }
    std::stable_sort(
        a.errors.begin(), a.errors.end(),
        [](const LevelsErrorEntry& x, const LevelsErrorEntry& y) { return x.key < y.key; });
  }

  a.source_symbol =
      a.mode == "consolidated" ? plain_text_at(basis, "symbol") : plain_text_at(source, "root");
  a.price_of = text_at(top, "price_of").value_or(plain_text_at(basis, "price_of"));
  if (std::optional<double> spot = number_at(top, "spot")) {
    a.spot = *spot;
  } else {
    a.spot = number_at(basis, "spot").value_or(0);
  }

  a.as_of = text_at(top, "as_of");
  a.stale = bool_at(top, "stale");
  a.age_sec = number_at(top, "age_sec");
  a.volume_date = text_at(top, "volume_date");
  a.contract_size = number_at(top, "contract_size");
  a.built_on = text_at(basis, "built_on");
  a.close_date = text_at(basis, "close_date");
  a.next_switch_at = text_at(top, "next_switch_at");
  a.next_mode = text_at(top, "next_mode");
  a.walls_rule = text_at(top, "walls_rule");
  if (!a.walls_rule && groups && !groups->empty()) {
    if (const bj::object* first = (*groups)[0].if_object()) {
      if (const bj::object* levels = object_at(*first, "levels"))
        a.walls_rule = text_at(*levels, "wallsRule");
    }
  }

  if (!a.use_client_path && !(a.spot > 0 && !a.groups.empty()))
    return fail(no_levels_text(), ErrorKind::not_found);
  if (a.walls_rule && *a.walls_rule == "gamma") apply_gamma_walls_rule(a);
  return a;
}

}  // namespace kova
