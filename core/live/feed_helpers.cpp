#include "core/live/feed_helpers.h"

#include <boost/json.hpp>

#include <charconv>
#include <cmath>

#include "core/json/fields.h"
#include "core/json/json.h"
#include "core/live/ws_client.h"
#include "core/text/white_space.h"
#include "core/time/date_text.h"

namespace kova::live {

void send_json_text(WsConnection& ws, const boost::json::value& value) { (void)ws.send_text(json::write(value)); }

std::optional<double> parse_f64_or_none(std::string_view t) { return parse_float_text(t); }

std::optional<int64_t> parse_i64_text(std::string_view t) {
  if (t.empty()) return std::nullopt;
  std::string_view digits = t;
  if (t[0] == '+' || t[0] == '-') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  int64_t v = 0;
  const char* begin = t[0] == '+' ? t.data() + 1 : t.data();
  auto [p, ec] = std::from_chars(begin, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

double status_field_mb(std::string_view status, std::string_view prefix) {
  size_t at = 0;
  while (at <= status.size()) {
    const size_t end = std::min(status.find('\n', at), status.size());
    std::string_view line = status.substr(at, end - at);
    if (line.substr(0, prefix.size()) == prefix) {
      std::string_view rest = trim_white_space(line.substr(prefix.size()));
      // The first word after the white space.
      size_t w = 0;
      while (w < rest.size() && rest[w] != ' ' && rest[w] != '\t') ++w;
      auto v = parse_f64_or_none(rest.substr(0, w));
      if (!v || rest.empty()) return -1;
      return *v / 1024.0;
    }
    if (end >= status.size()) break;
    at = end + 1;
  }
  return -1;
}

std::optional<double> finite_nonneg_at(const boost::json::value& v, std::string_view key) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  auto it = o->find(key);
  if (it == o->end() || !it->value().is_number()) return std::nullopt;
  const double d = it->value().to_number<double>();
  if (!std::isfinite(d) || d < 0) return std::nullopt;
  return d;
}

bool has_print_age(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return false;
  auto it = o->find("last_print_age_ms");
  return it != o->end() && it->value().is_number() && std::isfinite(it->value().to_number<double>());
}

const boost::json::value* skipped_member(const boost::json::object& o) { return o.if_contains("skipped"); }

std::atomic<uint64_t>& live_connection_number() {
  static std::atomic<uint64_t> n{0};
  return n;
}

std::shared_ptr<const boost::json::value> frame_facts_object(const boost::json::object& message) {
  boost::json::object facts;
  for (const char* k : {"snapshot", "since", "complete", "gone"})
    if (const auto* v = message.if_contains(k)) facts[k] = *v;
  if (facts.empty()) return nullptr;
  facts["conn"] = live_connection_number().load();
  boost::json::object wrapper;
  wrapper["_frame"] = std::move(facts);
  return std::make_shared<const boost::json::value>(std::move(wrapper));
}

void drop_frame_objects(std::vector<std::shared_ptr<const boost::json::value>>& values) {
  std::erase_if(values, [](const auto& v) { return v && v->is_object() && v->as_object().contains("_frame"); });
}

std::optional<PushDocHeader> read_push_id_key(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  const auto* id = o->if_contains("id");
  const auto* key = o->if_contains("key");
  if (!id || !key || !id->is_string() || !key->is_string()) return std::nullopt;
  PushDocHeader h{std::string(id->get_string()), std::string(key->get_string())};
  if (const auto* ver = o->if_contains("v")) {
    if (ver->is_uint64()) h.v = ver->get_uint64();
    else if (ver->is_int64() && ver->get_int64() >= 0) h.v = static_cast<uint64_t>(ver->get_int64());
  }
  if (const auto* t = o->if_contains("t")) {
    if (t->is_int64()) h.t = t->get_int64();
    else if (t->is_uint64() && t->get_uint64() <= static_cast<uint64_t>(INT64_MAX))
      h.t = static_cast<int64_t>(t->get_uint64());
  }
  return h;
}

std::vector<int64_t> read_checked_list(const boost::json::value& v) {
  std::vector<int64_t> out;
  const auto* o = v.if_object();
  const auto* c = o ? o->if_contains("checked") : nullptr;
  if (!c || !c->is_array()) return out;
  for (const auto& e : c->get_array()) {
    if (e.is_int64()) {
      out.push_back(e.get_int64());
    } else if (e.is_uint64() && e.get_uint64() <= static_cast<uint64_t>(INT64_MAX)) {
      out.push_back(static_cast<int64_t>(e.get_uint64()));
    } else {
      return {};
    }
  }
  return out;
}

std::optional<int64_t> row_expiry_day(const boost::json::value& row) {
  const auto* o = row.if_object();
  const auto* e = o ? o->if_contains("Expiry Date") : nullptr;
  if (!e || !e->is_string()) return std::nullopt;
  const std::string_view text = trim_white_space(std::string_view(e->get_string()));
  if (text.size() >= 10)
    if (auto d = parse_date_epoch_day(text.substr(0, 10))) return d;
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (;;) {
    const size_t slash = text.find('/', at);
    parts.push_back(text.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  if (parts.size() != 3) return std::nullopt;
  auto m = parse_i64_text(parts[0]);
  auto d = parse_i64_text(parts[1]);
  auto y = parse_i64_text(parts[2]);
  if (!m || !d || !y) return std::nullopt;
  int64_t year = *y < 100 ? *y + 2000 : *y;
  if (year < 0 || year > 9999 || *m < 0 || *m > 99 || *d < 0 || *d > 99) return std::nullopt;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(*m), static_cast<long long>(*d));
  return parse_date_epoch_day(buf);
}

}  // namespace kova::live
