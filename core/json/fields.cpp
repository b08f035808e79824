#include "core/json/fields.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include "core/json/json.h"
#include "core/text/white_space.h"

namespace kova {
namespace json_fields_detail {

const boost::json::value* field(const boost::json::value& value, std::string_view key) {
  const boost::json::object* o = value.if_object();
  if (o == nullptr) return nullptr;
  return o->if_contains(boost::json::string_view(key.data(), key.size()));
}

std::string_view as_view(const boost::json::string& s) { return {s.data(), s.size()}; }

std::optional<double> number_of(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::int64:
      return static_cast<double>(v.get_int64());
    case boost::json::kind::uint64:
      return static_cast<double>(v.get_uint64());
    case boost::json::kind::double_:
      return v.get_double();
    default:
      return std::nullopt;
  }
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace json_fields_detail

std::string json_field_text(const boost::json::value& value, std::string_view key) {
  const boost::json::value* f = json_fields_detail::field(value, key);
  if (f == nullptr) return {};
  std::string out;
  switch (f->kind()) {
    case boost::json::kind::string:
      return std::string(json_fields_detail::as_view(f->get_string()));
    case boost::json::kind::bool_:
      return f->get_bool() ? "true" : "false";
    case boost::json::kind::int64:
      json::append_int(out, f->get_int64());
      return out;
    case boost::json::kind::uint64:
      json::append_uint(out, f->get_uint64());
      return out;
    case boost::json::kind::double_:
      return json::format_double(f->get_double());
    default:
      return {};
  }
}

bool json_field_is_number(const boost::json::value& value, std::string_view key) {
  const boost::json::value* f = json_fields_detail::field(value, key);
  if (f == nullptr) return false;
  if (f->is_number()) return true;
  if (!f->is_string()) return false;
  const std::optional<double> d = parse_float_text(json_fields_detail::as_view(f->get_string()));
  return d && std::isfinite(*d);
}

std::span<const boost::json::value> json_field_array(const boost::json::value& value,
                                                     std::string_view key) {
  const boost::json::value* f = json_fields_detail::field(value, key);
  if (f == nullptr || !f->is_array()) return {};
  const boost::json::array& a = f->get_array();
  return {a.data(), a.size()};
}

std::vector<std::string> json_field_string_list(const boost::json::value& value,
                                                std::string_view key) {
  std::vector<std::string> out;
  for (const boost::json::value& item : json_field_array(value, key))
    if (item.is_string()) out.emplace_back(json_fields_detail::as_view(item.get_string()));
  return out;
}

std::vector<std::optional<double>> json_field_number_list(const boost::json::value& value,
                                                          std::string_view key) {
  std::vector<std::optional<double>> out;
  for (const boost::json::value& item : json_field_array(value, key))
    out.push_back(json_fields_detail::number_of(item));
  return out;
}

JsonFlag json_flag_value(const boost::json::value* value) {
  if (value == nullptr) return JsonFlag::unknown;
  if (value->is_bool()) return value->get_bool() ? JsonFlag::yes : JsonFlag::no;
  if (const std::optional<double> d = json_fields_detail::number_of(*value)) {
    if (*d == 1) return JsonFlag::yes;
    if (*d == 0) return JsonFlag::no;
    return JsonFlag::unknown;
  }
  if (value->is_string()) {
    const std::string_view s = json_fields_detail::as_view(value->get_string());
    if (s == "1" || s == "true") return JsonFlag::yes;
    if (s == "0" || s == "false") return JsonFlag::no;
  }
  return JsonFlag::unknown;
}

double json_first_number(const boost::json::value& value,
                         std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    const boost::json::value* f = json_fields_detail::field(value, key);
    if (f == nullptr) continue;
    if (const std::optional<double> d = json_fields_detail::number_of(*f)) return *d;
    if (!f->is_string()) continue;
    std::string cleaned;
    for (char c : json_fields_detail::as_view(f->get_string()))
      if (c != ',') cleaned.push_back(c);
    const std::optional<double> d = parse_float_text(trim_white_space(cleaned));
    if (d && std::isfinite(*d)) return *d;
  }
  return 0;
}

std::optional<double> parse_float_text(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (json_fields_detail::equals_ignoring_case(body, "inf") ||
      json_fields_detail::equals_ignoring_case(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  if (json_fields_detail::equals_ignoring_case(body, "nan"))
    return std::numeric_limits<double>::quiet_NaN();

  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t exp_start = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    if (i == exp_start) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;

  double d = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone here: decide between overflow and
    // underflow from a wider reading.
    long double ld = 0;
    const auto rl = std::from_chars(body.data(), body.data() + body.size(), ld);
    bool tiny;
    if (rl.ec == std::errc()) {
      tiny = std::fabs(ld) < 1.0L;
    } else {
      const std::size_t e = body.find_first_of("eE");
      tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
    }
    d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -d : d;
}

}  // namespace kova
